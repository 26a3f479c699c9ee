// The application logic: start-up and shutdown in their order, the screens, the menus'
// actions and the options.
#include "app/GameShell.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/PlayUrl.h"
#include "files/Config.h"
#include "files/GamePath.h"
#include "files/Ini.h"
#include "files/Language.h"
#include "files/Log.h"
#include "files/Scores.h"
#include "game/Controls.h"
#include "game/Random.h"
#include "game/Rules.h"
#include "render/Scene.h"
#include "render/SceneObjects.h"
#include "ui/Menu.h"
#include "ui/SpriteManager.h"

namespace lumora {

// What the rules call out to, answered from the application.
class GameShell::RulesServices : public GameServices {
public:
    explicit RulesServices(GameShell& shell) : shell_(shell) {}

    bool SoundOn() const override { return shell_.options_.soundOn; }
    bool MusicOn() const override { return shell_.options_.musicOn; }
    void PlayEffect(int effect) override { shell_.sound_.PlayEffect(effect); }
    ScreenState GetScreenState() const override { return shell_.screen_; }
    void SetScreenState(ScreenState state) override { shell_.screen_ = state; }
    void SetTable(unsigned table) override { shell_.scores_.SetTable(table); }
    bool AddScore(uint32_t score) override { return shell_.scores_.AddScore(score); }
    bool IsMusicPlaying() const override { return shell_.sound_.IsMusicPlaying(); }
    void PlayNextTune() override { shell_.sound_.PlayNextTune(shell_.options_.musicOn); }
    bool IsKeyDown(uint32_t virtualKey) const override {
        return shell_.frame_.Platform().IsKeyDown(virtualKey);
    }
    uint32_t TimeMs() const override { return shell_.frame_.Platform().TimeMs(); }

private:
    GameShell& shell_;
};

GameShell::GameShell(AppMenus menus, CScores& scores, CSpriteManager& sprites, AppFrame& frame,
                     AppSound& sound, MeshFileLoader meshLoader)
    : menus_(menus),
      scores_(scores),
      sprites_(sprites),
      frame_(frame),
      sound_(sound),
      services_(std::make_unique<RulesServices>(*this)),
      scene_(std::make_unique<SceneRenderer>(std::move(meshLoader))) {}

GameShell::~GameShell() = default;

GameServices& GameShell::Services() { return *services_; }

void GameShell::LoadMenus() {
    CMenu* const order[6] = {&menus_.main,       &menus_.options, &menus_.selectGame,
                             &menus_.highScores, &menus_.pause,   &menus_.inGame};
    for (int i = 0; i < 6; ++i) order[i]->Load(kMenuFiles[i]);
}

bool GameShell::StartsWindowed() const { return !menus_.options.IsChecked("btnFullScreen"); }

// ---- Start-up and shutdown ------------------------------------------------------------

HRESULT_T GameShell::OneTimeSceneInit() {
    WriteLog("*** SESSION STARTED ***", LogNewFile | LogFramed);
    SeedRandom(frame_.Platform().TimeMs() * 10u);

    game_.gameIndex = 1;
    game_.backgroundIndex = RandomInt(0, 2);
    sound_.ClearPlaylist();
    screen_ = ScreenState::MainMenu;

    InitLanguageFromConfig();
    frame_.SetTypingCodePage(LanguageCodePage());

    if (!scores_.LoadScores()) scores_.SaveScores();

    options_.musicOn = menus_.options.IsChecked("btnMusic");
    options_.soundOn = menus_.options.IsChecked("btnSound");
    options_.dynamicBack = menus_.options.IsChecked("btnDynamicBack");
    int blocksType = 0;
    if (ReadConfigInt("OPTIONS", "btnBlocksType", blocksType)) options_.blocksType = blocksType;

    scene_->LoadMeshFolder(kGraphicsFolder);
    return kOk;
}

HRESULT_T GameShell::InitDeviceObjects() {
    RenderDevice* device = frame_.FrameDevice();
    if (device == nullptr) return kFail;
    sprites_.Initialize(&frame_.Platform(), device);

    device->SetRenderState(RenderState::ZEnable, 1);
    device->SetRenderState(RenderState::ZFunc, CmpLessEqual);
    device->SetRenderState(RenderState::Lighting, 1);
    device->SetRenderState(RenderState::DitherEnable, 1);
    device->SetRenderState(RenderState::ColorVertex, 0);
    device->SetRenderState(RenderState::SrcBlend, BlendOne);
    device->SetRenderState(RenderState::DestBlend, BlendInvSrcColor);
    device->SetTextureStageState(TextureStageState::MipFilter, MipNone);
    device->SetTextureStageState(TextureStageState::MagFilter, TexLinear);
    device->SetTextureStageState(TextureStageState::MinFilter, TexLinear);

    HRESULT_T result = device->SetTransform(TransformType::View, SceneView());
    if (result < 0) return result;
    result = device->SetTransform(TransformType::Projection, SceneProjection());
    if (result < 0) return result;
    result = device->Clear();
    if (result < 0) return result;

    ShowLoadingScreen(*device);

    if (!soundStarted_) {
        soundStarted_ = true;
        StartSoundSystems();
    }

    scene_->LoadMeshTextures(*device, kGraphicsFolder);
    sprites_.LoadFont(kFontFile);
    scene_->SelectCellMeshes(options_.blocksType);

    frame_.Platform().SleepMs(kLoadingWaitMs);
    return result;
}

void GameShell::StartSoundSystems() {
    sound_.InitSampleManager();
    sound_.InitEffects();
    for (const char* file : kEffectFileNames) sound_.LoadEffect(file);
    sound_.InitMidi();
    for (const char* file : kTuneFileNames) sound_.AddTune(file);
}

namespace {

// The loading text on one line of the game's font, centred at x with its top at y, the
// characters exactly as written: no translation is looked up, so a language's own text
// for "Loading..." never stands in for the fixed words.
void DrawLiteralLine(CSpriteManager& sprites, float x, float top, float size, uint32_t colour,
                     const std::string& text) {
    const TextureHandle font = sprites.FontTexture();
    uint32_t tw = 0, th = 0;
    sprites.GetTextureSize(font, tw, th);
    int cw = 0, ch = 0;
    sprites.GetClientSize(cw, ch);
    if (font == 0 || tw == 0 || th == 0 || cw <= 0 || ch <= 0) return;

    const float columns = static_cast<float>(sprites.FontColumns());
    const float rows = static_cast<float>(sprites.FontRows());
    // A cell's width in client fractions, so that it keeps its pixel proportions.
    const float cellW = size * (static_cast<float>(tw) / columns / static_cast<float>(cw)) /
                        (static_cast<float>(th) / rows / static_cast<float>(ch));
    std::vector<int> glyph(text.size());
    std::vector<float> advance(text.size());
    float total = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        glyph[i] = sprites.GetGlyphIndex(text[i]);
        advance[i] = glyph[i] >= 0 ? cellW * sprites.GlyphWidth(glyph[i]) : cellW / 2;
        total += advance[i];
    }
    float pen = x - total / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        if (glyph[i] >= 0) {
            const float c = static_cast<float>(glyph[i] % sprites.FontColumns());
            const float r = static_cast<float>(glyph[i] / sprites.FontColumns());
            // The font's cells keep a hidden strip: 6 % at the right, 8 % at the top.
            sprites.DrawSprite(font, pen + advance[i] / 2, top + size / 2, cellW, size,
                               c / columns, (r + 0.08f) / rows, (c + 1 - 0.06f) / columns,
                               (r + 1) / rows, colour, CSpriteManager::AlphaBlend);
        }
        pen += advance[i];
    }
}

}  // namespace

// The loading screen: the picture the language's "Loading..." text names (a ".bmp" or
// ".tga" file) stretched over the whole area, or else the fixed words "Loading..." in the
// middle.
void GameShell::ShowLoadingScreen(RenderDevice& device) {
    const std::string text = LanguageString("Loading...");
    const bool picture =
        text.find(".bmp") != std::string::npos || text.find(".tga") != std::string::npos;

    if (device.BeginScene() < 0) return;
    device.Clear();
    // The game's device settings stay as they were made: drawing the text changes the
    // blend factors, and the sprites need depth test and lighting off.
    static constexpr RenderState kKept[4] = {RenderState::ZEnable, RenderState::Lighting,
                                             RenderState::SrcBlend, RenderState::DestBlend};
    uint32_t kept[4] = {};
    for (int i = 0; i < 4; ++i) device.GetRenderState(kKept[i], kept[i]);
    device.SetRenderState(RenderState::ZEnable, 0);
    device.SetRenderState(RenderState::Lighting, 0);
    if (picture) {
        const TextureHandle texture = sprites_.GetTexture(text.c_str());
        if (texture != 0)
            sprites_.DrawSprite(texture, 0.5f, 0.5f, 1.0f, 1.0f, 0, 0, 1, 1, 0xFFFFFFFF, 0);
    } else {
        // Centred at half the width, the top at half the height.
        sprites_.LoadFont(kFontFile);
        DrawLiteralLine(sprites_, 0.5f, 0.5f, 0.04f, kLoadingTextColour, "Loading...");
    }
    device.EndScene();
    for (int i = 0; i < 4; ++i) device.SetRenderState(kKept[i], kept[i]);
    frame_.PresentNow();
}

HRESULT_T GameShell::DeleteDeviceObjects() {
    scene_->UnloadMeshTextures();
    sprites_.DeleteAllTextures();
    return kOk;
}

HRESULT_T GameShell::FinalCleanup() {
    scene_->FreeMeshes();
    sound_.CloseMidi();
    sound_.FreeEffects();
    sound_.FreeSampleManager();
    OpenPlayUrl(ResolveGamePath(kPlayUrlFile));
    return kOk;
}

// ---- Frames --------------------------------------------------------------------------

HRESULT_T GameShell::FrameMove(float time) {
    UpdateGame(game_, *services_, time);
    return kOk;
}

HRESULT_T GameShell::Render() {
    RenderDevice* device = frame_.FrameDevice();
    if (device == nullptr) return kFail;
    SceneFrame frame;
    frame.device = device;
    frame.sprites = &sprites_;
    frame.platform = &frame_.Platform();
    frame.game = &game_;
    frame.screen = screen_;
    frame.dynamicBack = options_.dynamicBack;
    frame.blocksType = options_.blocksType;
    frame.menus = SceneMenus{&menus_.main,       &menus_.options, &menus_.selectGame,
                             &menus_.highScores, &menus_.pause,   &menus_.inGame};
    frame.scores = &scores_;
    return scene_->Render(frame);
}

// ---- Messages ------------------------------------------------------------------------

const char* GameShell::Ask(CMenu& menu, const WinMessage& msg, int x, int y) {
    return menu.HandleMessage(msg, x, y, sprites_, sound_.Menus());
}

static bool Is(const char* action, const char* name) { return std::strcmp(action, name) == 0; }

intptr_t GameShell::MsgProc(const WinMessage& msg) {
    // 1. The pointer as it is now; menus and the mouse rules use this, not the message's.
    int x = 0, y = 0;
    frame_.Platform().GetCursorPos(x, y);

    // 2. No context menu.
    if (msg.message == WM_CONTEXTMENU) return 0;

    // 3. Focus lost: the music stops and a running game pauses.
    if (msg.message == WM_KILLFOCUS || (msg.message == WM_ACTIVATEAPP && msg.wParam == 0)) {
        sound_.StopMusic();
        if (screen_ == ScreenState::Playing) {
            screen_ = ScreenState::Paused;
            game_.pauseTime = game_.now;
        }
    }

    // 4. The full-screen toggle: the button follows the mode the frame is about to enter.
    if (msg.message == WM_COMMAND && (msg.wParam & 0xFFFF) == IDM_TOGGLEFULLSCREEN)
        menus_.options.SetChecked("btnFullScreen", frame_.FrameWindowed() ? 1 : 0);

    // 5-10. The menu of the screen each step begins on; a screen changed without
    // finishing hands the same message to the next screen's menu at once.
    bool finished = false;
    if (screen_ == ScreenState::MainMenu) finished = MainMenuStep(msg, x, y);
    if (!finished) {
        if (screen_ == ScreenState::Options) OptionsStep(msg, x, y);
        if (screen_ == ScreenState::SelectGame) SelectGameStep(msg, x, y);
        if (screen_ == ScreenState::HighScores) HighScoresStep(msg, x, y);
        if (screen_ == ScreenState::Paused) finished = PausedStep(msg, x, y);
        if (!finished && screen_ == ScreenState::Playing) finished = PlayingStep(msg, x, y);
        // 11. The player's keys and mouse, each rule with its own condition.
        if (!finished) HandlePlayerControls(game_, *services_, msg, x);
    }

    // 12. The frame's own handling.
    return frame_.FrameMsgProc(msg);
}

bool GameShell::MainMenuStep(const WinMessage& msg, int x, int y) {
    const char* action = Ask(menus_.main, msg, x, y);
    if (Is(action, "procNewGame")) {
        screen_ = ScreenState::SelectGame;
        game_.gameIndex = 1;
        return true;
    }
    if (Is(action, "procOptions")) screen_ = ScreenState::Options;
    if (Is(action, "procHighScores")) screen_ = ScreenState::HighScores;
    if (Is(action, "procExit")) frame_.CloseWindow();
    return false;
}

void GameShell::OptionsStep(const WinMessage& msg, int x, int y) {
    CMenu& options = menus_.options;
    const char* action = Ask(options, msg, x, y);
    if (Is(action, "procSoundMode")) {
        options_.soundOn = options.IsChecked("btnSound");
        sound_.SetEffectsVolume(options_.soundOn ? 1.0f : 0.0f);
    } else if (Is(action, "procMusicMode")) {
        options_.musicOn = options.IsChecked("btnMusic");
        if (options_.musicOn) {
            sound_.SetMusicVolume(1.0f);
        } else {
            sound_.SetMusicVolume(0.0f);
            sound_.StopMusic();
        }
    } else if (Is(action, "procFullScreenMode")) {
        // Only when the button and the mode disagree; the command's own handling
        // (step 4) then sets the button to the new mode.
        if (options.IsChecked("btnFullScreen") == frame_.FrameWindowed())
            frame_.SendCommand(IDM_TOGGLEFULLSCREEN);
    } else if (Is(action, "procDynamicBack")) {
        options_.dynamicBack = options.IsChecked("btnDynamicBack");
    } else if (Is(action, "procBlocksType")) {
        NextBlocksType();
    } else if (Is(action, "procLanguage")) {
        NextLanguage();
    } else if (Is(action, "procClose")) {
        screen_ = ScreenState::MainMenu;
    }
}

void GameShell::NextBlocksType() {
    // Taken as unsigned: a negative setting read from config.ini also starts over at 0.
    options_.blocksType =
        static_cast<unsigned>(options_.blocksType) >= 4u ? 0 : options_.blocksType + 1;
    scene_->SelectCellMeshes(options_.blocksType);
    char text[16];
    std::snprintf(text, sizeof text, "%d", options_.blocksType);
    WriteConfigString("OPTIONS", "btnBlocksType", text);
}

// The next section of language.ini after the current language (the first one when the
// current language has none), shown from the next frame on: texts are looked up as they are
// drawn, the glyph table is read again, and names are typed in the new language's letters.
void GameShell::NextLanguage() {
    const std::vector<std::string> languages = IniSectionNames("language.ini");
    if (languages.empty()) return;
    const std::string current = ini::FoldCase(GetLanguageName());
    size_t next = 0;
    for (size_t i = 0; i < languages.size(); ++i)
        if (ini::FoldCase(languages[i]) == current) {
            next = (i + 1) % languages.size();
            break;
        }
    SetLanguageName(languages[next].c_str());
    WriteConfigString("LANGUAGE", "Name", GetLanguageName());
    sprites_.ReloadFontMetrics();
    frame_.SetTypingCodePage(LanguageCodePage());
}

void GameShell::SelectGameStep(const WinMessage& msg, int x, int y) {
    const char* action = Ask(menus_.selectGame, msg, x, y);
    static constexpr const char* kStarts[6] = {"procStart1", "procStart2", "procStart3",
                                               "procStart4", "procStart5", "procStart6"};
    for (int i = 0; i < 6; ++i) {
        if (Is(action, kStarts[i])) {
            game_.gameIndex = i;
            StartGame(game_, *services_);
            return;
        }
    }
    if (Is(action, "procClose")) screen_ = ScreenState::MainMenu;
}

void GameShell::HighScoresStep(const WinMessage& msg, int x, int y) {
    scores_.HandleNameInput(msg);
    const char* action = Ask(menus_.highScores, msg, x, y);
    if (Is(action, "procClear")) {
        scores_.EndNameEntry();
        scores_.ClearAll();
    } else if (Is(action, "procClose")) {
        scores_.EndNameEntry();
        screen_ = ScreenState::MainMenu;
    } else if (Is(action, "procPrevious")) {
        if (game_.gameIndex > 1) game_.gameIndex -= 2;
        scores_.EndNameEntry();
    } else if (Is(action, "procNext")) {
        if (game_.gameIndex < 4) game_.gameIndex += 2;
        scores_.EndNameEntry();
    }
}

bool GameShell::PausedStep(const WinMessage& msg, int x, int y) {
    const char* action = Ask(menus_.pause, msg, x, y);
    if (Is(action, "procResume")) {
        screen_ = ScreenState::Playing;
        game_.startTime += game_.now - game_.pauseTime;
        return true;
    }
    if (Is(action, "procEnd")) {
        scores_.SetTable(static_cast<unsigned>(game_.gameIndex));
        const bool taken = scores_.AddScore(static_cast<uint32_t>(game_.score));
        screen_ = taken ? ScreenState::HighScores : ScreenState::MainMenu;
        return true;
    }
    return false;
}

bool GameShell::PlayingStep(const WinMessage& msg, int x, int y) {
    const char* action = Ask(menus_.inGame, msg, x, y);
    if (Is(action, "procPause")) {
        screen_ = ScreenState::Paused;
        game_.pauseTime = game_.now;
        return true;
    }
    return false;
}

}  // namespace lumora
