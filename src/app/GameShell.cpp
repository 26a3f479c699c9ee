// The application logic: start-up and shutdown in their order, the screens, the menus'
// actions and the options.
#include "app/GameShell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/PlayUrl.h"
#include "app/ShippedMenus.h"
#include "files/Config.h"
#include "files/GamePath.h"
#include "files/Ini.h"
#include "files/Language.h"
#include "files/Log.h"
#include "files/Scores.h"
#include "game/Controls.h"
#include "game/KeyBindings.h"
#include "game/Random.h"
#include "game/Rules.h"
#include "render/Scene.h"
#include "render/SceneObjects.h"
#include "ui/Menu.h"
#include "ui/MenuSounds.h"
#include "ui/ScoreTableView.h"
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
    bool AddScore(uint32_t score) override { return shell_.OfferScore(score); }
    bool IsMusicPlaying() const override { return shell_.sound_.IsMusicPlaying(); }
    void PlayNextTune() override { shell_.sound_.PlayNextTune(shell_.options_.musicOn, shell_.playlistRandom_); }
    bool IsKeyDown(uint32_t virtualKey) const override {
        return shell_.frame_.Platform().IsKeyDown(virtualKey);
    }
    uint32_t TimeMs() const override { return shell_.frame_.Platform().TimeMs(); }
    const KeyBindings& Keys() const override { return shell_.keys_; }

private:
    GameShell& shell_;
};

GameShell::GameShell(AppMenus menus, CScores& scores, CSpriteManager& sprites, AppFrame& frame,
                     AppSound& sound, MeshFileLoader meshLoader)
    : menus_(menus),
      help_(std::make_unique<CMenu>()),
      confirm_(std::make_unique<CMenu>()),
      controls_(std::make_unique<CMenu>()),
      scores_(scores),
      sprites_(sprites),
      frame_(frame),
      sound_(sound),
      shippedMainMenu_(ShippedMainMenu()),
      services_(std::make_unique<RulesServices>(*this)),
      recorder_(*services_),
      player_(*services_),
      scene_(std::make_unique<SceneRenderer>(std::move(meshLoader))) {}

GameShell::~GameShell() = default;


GameServices& GameShell::Services() { return *services_; }

// A main menu the player can use: read whole, with buttons to press.
static bool UsableMainMenu(const CMenu& menu, bool loaded) {
    return loaded && !menu.DroppedItems() && menu.ButtonCount() > 0;
}

void GameShell::LoadMenus() {
    CMenu* const order[kMenuFileCount] = {&menus_.main,       &menus_.options, &menus_.selectGame,
                             &menus_.highScores, &menus_.pause,   &menus_.inGame};
    bool mainLoaded = false;
    for (int i = 0; i < kMenuFileCount; ++i) {
        const bool loaded = order[i]->Load(kMenuFiles[i]);
        if (order[i] == &menus_.main) mainLoaded = loaded;
    }
    help_->Load(kHelpMenuFile);
    confirm_->Load(kConfirmMenuFile);
    controls_->Load(kControlsMenuFile);

    noMainMenu_ = false;
    if (UsableMainMenu(menus_.main, mainLoaded)) return;
    char line[200];
    std::snprintf(line, sizeof line, "WARNING: '%s' is not a usable main menu; the game's own copy is shown",
                  kMenuFiles[0]);
    WriteLog(line);
    const std::string name = std::string(kMenuFiles[0]) + " (the game's own copy)";
    if (UsableMainMenu(menus_.main, menus_.main.LoadText(name.c_str(), shippedMainMenu_.data(),
                                                         shippedMainMenu_.size())))
        return;
    noMainMenu_ = true;
    WriteLog("WARNING: no main menu can be shown; Escape ends the game");
}

bool GameShell::StartsWindowed() const { return !menus_.options.IsChecked("btnFullScreen"); }

// ---- Start-up and shutdown ------------------------------------------------------------

HRESULT_T GameShell::OneTimeSceneInit() {
    WriteLog("*** SESSION STARTED ***", LogNewFile | LogFramed);
    // The menus load here, not before the log file is begun, so their lines are this
    // session's.
    LoadMenus();
    game_.random.Seed(frame_.Platform().TimeMs() * 10u);
    playlistRandom_.Seed(frame_.Platform().TimeMs() * 10u + 1u);

    game_.gameIndex = 1;
    game_.backgroundIndex = game_.random.Int(0, 2);
    sound_.ClearPlaylist();
    screen_ = ScreenState::MainMenu;

    InitLanguageFromConfig();
    frame_.SetTypingCodePage(LanguageCodePage());

    if (!scores_.LoadScores()) scores_.SaveScores();
    replays_.Refresh(scores_);

    options_.musicOn = menus_.options.IsChecked("btnMusic");
    options_.soundOn = menus_.options.IsChecked("btnSound");
    options_.dynamicBack = menus_.options.IsChecked("btnDynamicBack");
    options_.colourMarks = menus_.options.IsChecked("btnColourMarks");
    int blocksType = 0;
    if (ReadConfigInt("OPTIONS", "btnBlocksType", blocksType)) options_.blocksType = blocksType;
    LoadKeyBindings();

    scene_->LoadMeshFolder(kGraphicsFolder);
    return kOk;
}

// The device settings the game's drawing starts from.
static HRESULT_T ApplyDeviceSettings(RenderDevice& device) {
    device.SetRenderState(RenderState::ZEnable, 1);
    device.SetRenderState(RenderState::ZFunc, CmpLessEqual);
    device.SetRenderState(RenderState::Lighting, 1);
    device.SetRenderState(RenderState::DitherEnable, 1);
    device.SetRenderState(RenderState::ColorVertex, 0);
    device.SetRenderState(RenderState::SrcBlend, BlendOne);
    device.SetRenderState(RenderState::DestBlend, BlendInvSrcColor);
    device.SetTextureStageState(TextureStageState::MipFilter, MipNone);
    device.SetTextureStageState(TextureStageState::MagFilter, TexLinear);
    device.SetTextureStageState(TextureStageState::MinFilter, TexLinear);

    HRESULT_T result = device.SetTransform(TransformType::View, SceneView());
    if (result < 0) return result;
    return device.SetTransform(TransformType::Projection, SceneProjection());
}

HRESULT_T GameShell::InitDeviceObjects() {
    RenderDevice* device = frame_.FrameDevice();
    if (device == nullptr) return kFail;
    sprites_.Initialize(&frame_.Platform(), device);

    HRESULT_T result = ApplyDeviceSettings(*device);
    if (result < 0) return result;
    result = device->Clear();
    if (result < 0) return result;

    ShowLoadingScreen(*device);
    // The loading picture stays two seconds from now; the loading happens within them.
    const uint32_t waitStart = frame_.Platform().TimeMs();

    const bool first = !soundStarted_;
    if (first) {
        soundStarted_ = true;
        StartSoundSystems();
    }

    scene_->LoadMeshTextures(*device, kGraphicsFolder);
    sprites_.LoadFont(kFontFile);
    scene_->SelectCellMeshes(options_.blocksType);

    uint32_t spent = frame_.Platform().TimeMs() - waitStart;
    if (spent < kLoadingWaitMs) {
        // The wait has time left: the first frame is drawn unseen now, so that the pictures
        // it shows are loaded and the renderer has made ready what it draws with, and the
        // frame shown after the wait comes at once.
        DrawFirstFrameUnseen();
        if (result = ApplyDeviceSettings(*device); result < 0) return result;
        spent = frame_.Platform().TimeMs() - waitStart;
    }
    frame_.Platform().SleepMs(spent < kLoadingWaitMs ? kLoadingWaitMs - spent : 0);
    // The first menu is lit with the first frame, once the window's events (the pointer
    // entering it) have been taken.
    if (first) firstMenuPending_ = true;
    return result;
}

void GameShell::DrawFirstFrameUnseen() {
    // The buttons' pictures of the screen's menu, the lit ones too: the pointer may rest on
    // a button when the menu comes.
    if (CMenu* menu = MenuOf(screen_)) menu->LoadPictures(sprites_);
    // What the frame picks as it draws (the menu decorations' looks from the game's
    // generator) is put back, so the frames shown pick exactly as they would have.
    const GameState game = game_;
    MenuDecoration decorations[2];
    std::copy(std::begin(scene_->Decorations()), std::end(scene_->Decorations()), decorations);
    Render();
    game_ = game;
    std::copy(std::begin(decorations), std::end(decorations), scene_->Decorations());
}

float GameShell::ConfiguredEffectsVolume() {
    float volume = 0.75f;
    ReadConfigFloat("OPTIONS", "SfxVolume", volume);
    return volume;
}

float GameShell::ConfiguredMusicVolume() {
    float volume = 0.8f;
    ReadConfigFloat("OPTIONS", "MusicVolume", volume);
    return volume;
}

void GameShell::StartSoundSystems() {
    sound_.InitSampleManager();
    // The sample manager starts at the configured volumes; with sound effects off no menu
    // sound plays from the first frame on.
    if (!options_.soundOn) sound_.SetEffectsVolume(0.0f);
    sound_.InitEffects();
    for (const char* file : kEffectFiles) sound_.LoadEffect(file);
    sound_.InitMidi();
    for (const char* file : kTuneFiles) sound_.AddTune(file);
}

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
        sprites_.DrawLiteralLine(0.5f, 0.5f, 0.04f, kLoadingTextColour, "Loading...");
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
    // A window closed during the name entry keeps the score.
    scores_.EndNameEntry();
    scene_->FreeMeshes();
    sound_.CloseMidi();
    sound_.FreeEffects();
    sound_.FreeSampleManager();
    OpenPlayUrl(ResolveGamePath(kPlayUrlFile), frame_.Platform());
    return kOk;
}

// ---- Frames --------------------------------------------------------------------------

// A screen the message brought: a click's screen takes no press for the double-click time,
// and its menu lights as the kind of message has it.
void GameShell::ShowMenuShownBy(const WinMessage& msg) {
    shownByClick_ = msg.message == WM_LBUTTONDOWN;
    shownByClickAt_ = frame_.Platform().TimeMs();
    ShowMenuAnew(msg.message == WM_KEYDOWN       ? ShownBy::Key
                 : msg.message == WM_LBUTTONDOWN ? ShownBy::Pointer
                                                 : ShownBy::Game);
}

HRESULT_T GameShell::FrameMove(float time) {
    if (firstMenuPending_) {
        // Lit under the pointer, or for Enter when the pointer is elsewhere.
        firstMenuPending_ = false;
        ShowMenuAnew(ShownBy::Pointer);
    }
    if (watching_) {
        PlayReplayFrames();
        return kOk;
    }
    const ScreenState before = screen_;
    const bool recording = recorder_.Recording();
    recorder_.Frame(game_, time);
    if (recording && !recorder_.Recording() && screen_ == ScreenState::HighScores) HoldReplayOfEnteredScore();
    // The end of a game brings the high-score or main menu under the pointer.
    if (screen_ != before) {
        shownByClick_ = false;
        ShowMenuAnew(ShownBy::Game);
    }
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
    frame.colourMarks = options_.colourMarks;
    frame.menus = SceneMenus{&menus_.main,       &menus_.options, &menus_.selectGame,
                             &menus_.highScores, &menus_.pause,   &menus_.inGame, help_.get(),
                             controls_.get(),
                             screen_ == ScreenState::HighScores && askingClear_ ? confirm_.get() : nullptr};
    frame.controls = ControlsView{&keys_, controlsWaiting_, controlsMovedFrom_};
    frame.noMainMenu = noMainMenu_;
    // The high-score screen shows the table of the game chosen there.
    if (screen_ == ScreenState::HighScores) {
        scores_.SetTable(static_cast<unsigned>(game_.gameIndex));
        for (int r = 0; r < ReplayShelf::kRows; ++r) frame.replayRows[r] = replays_.Has(game_.gameIndex, r);
        frame.chosenReplayRow = scores_.IsNameEntryActive() ? -1 : ChosenReplayRow();
    }
    frame.scores = &scores_;
    if (watching_) frame.replayCaption = watchCaption_.c_str();
    if (!watching_ || !stillFrame_) return scene_->Render(frame);
    // A frame in which the replay stood still is drawn without the drawing's animation step.
    const GameState kept = game_;
    const HRESULT_T result = scene_->Render(frame);
    game_ = kept;
    return result;
}

// ---- Messages ------------------------------------------------------------------------

namespace {

bool IsRepeat(const WinMessage& msg) { return (msg.lParam & (intptr_t{1} << 30)) != 0; }

bool IsMenuKey(uint32_t vk) {
    return vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT || vk == VK_RETURN ||
           vk == VK_SPACE;
}

// The menus' arrow for a key bound to a movement (move left and right, turn as Up, soft drop
// as Down); the menus' own keys stay theirs.
uint32_t MenuKeyOf(uint32_t vk, const KeyBindings& keys) {
    if (IsMenuKey(vk) || vk == VK_ESCAPE) return vk;
    const std::optional<KeyAction> action = keys.ActionOf(vk);
    if (!action) return vk;
    switch (*action) {
        case KeyAction::MoveLeft: return VK_LEFT;
        case KeyAction::MoveRight: return VK_RIGHT;
        case KeyAction::Turn: return VK_UP;
        case KeyAction::SoftDrop: return VK_DOWN;
        default: return vk;
    }
}

}  // namespace

// A menu asked with a message: the pointer and typing as the menu handles them; a key of
// the menu's own (arrows, Enter, Space) once per message, so a key that changes the screen
// is not handed on to the next screen's menu. The in-game menu takes no keys: they play.
const char* GameShell::Ask(CMenu& menu, const WinMessage& msg, int x, int y) {
    const char* action = menu.HandleMessage(msg, x, y, sprites_, sound_.Menus());
    const uint32_t menuKey = MenuKeyOf(static_cast<uint32_t>(msg.wParam), keys_);
    if (msg.message == WM_KEYDOWN && !keyTaken_ && &menu != &menus_.inGame && IsMenuKey(menuKey)) {
        keyTaken_ = true;
        const char* pressed = menu.HandleKey(menuKey, IsRepeat(msg), sound_.Menus());
        if (pressed[0] != '\0') action = pressed;
    }
    return action;
}

const char* GameShell::AskByKey(CMenu& menu, const WinMessage& msg, bool taken,
                                const char* action) {
    if (!taken || keyTaken_ || IsRepeat(msg)) return "";
    keyTaken_ = true;
    return menu.PressAction(action, sound_.Menus());
}

CMenu* GameShell::MenuOf(ScreenState screen) {
    switch (screen) {
        case ScreenState::MainMenu: return &menus_.main;
        case ScreenState::SelectGame: return &menus_.selectGame;
        case ScreenState::Playing: return &menus_.inGame;
        case ScreenState::Paused: return &menus_.pause;
        case ScreenState::HighScores: return &menus_.highScores;
        case ScreenState::Options: return &menus_.options;
        case ScreenState::Help: return help_.get();
        case ScreenState::Controls: return controls_.get();
        default: return nullptr;
    }
}

void GameShell::ShowMenuAnew(ShownBy by) {
    CMenu* menu = MenuOf(screen_);
    if (menu == nullptr) return;
    // The in-game menu takes no keys: only the pointer lights its buttons.
    const bool keys = menu != &menus_.inGame;
    if (by == ShownBy::Key && keys) {
        menu->HighlightLastPressed();
        return;
    }
    int x = 0, y = 0, cw = 0, ch = 0;
    frame_.Platform().GetCursorPos(x, y);
    sprites_.GetClientSize(cw, ch);
    // A pointer over another window lies over none of the menu's buttons.
    const bool over = frame_.Platform().IsPointerOverWindow();
    menu->FollowPointer(over ? x : -1, over ? y : -1, cw, ch);
    const bool inside = over && x >= 0 && y >= 0 && x < cw && y < ch;
    if (keys && menu->HighlightedButton() < 0 && (!inside || by == ShownBy::Game))
        menu->HighlightLastPressed();
}

static bool Is(const char* action, const char* name) { return std::strcmp(action, name) == 0; }

static bool IsKey(const WinMessage& msg, uint32_t vk) {
    return msg.message == WM_KEYDOWN && msg.wParam == vk;
}

// A game pad's A, B and Start as the keys they stand for on the screen shown: in play A
// turns (Clear), B drops (Space) and Start pauses; in the menus A and Start press (Enter),
// B goes back (Escape), and Start on the pause menu resumes.
static WinMessage PadAsKey(const WinMessage& msg, ScreenState screen) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP) return msg;
    const bool play = screen == ScreenState::Playing || screen == ScreenState::GameOver;
    WinMessage key = msg;
    if (msg.wParam == VK_GAMEPAD_A)
        key.wParam = play ? VK_CLEAR : VK_RETURN;
    else if (msg.wParam == VK_GAMEPAD_B)
        key.wParam = play ? VK_SPACE : VK_ESCAPE;
    else if (msg.wParam == VK_GAMEPAD_MENU)
        key.wParam = (play || screen == ScreenState::Paused) ? VK_PAUSE : VK_RETURN;
    return key;
}

intptr_t GameShell::MsgProc(const WinMessage& padOrKey) {
    const WinMessage msg = PadAsKey(padOrKey, screen_);
    // A pad's button is no key to bind (its B still cancels as Escape).
    padKey_ = msg.wParam != padOrKey.wParam;
    const ScreenState before = screen_;
    // 1. The pointer as it is now; menus and the mouse rules use this, not the message's.
    int x = 0, y = 0;
    frame_.Platform().GetCursorPos(x, y);

    // 2. No context menu.
    if (msg.message == WM_CONTEXTMENU) return 0;

    // A replay being watched takes the keys and clicks; the frame still handles the rest.
    if (watching_) {
        WatchStep(msg);
        if (msg.message == WM_COMMAND && (msg.wParam & 0xFFFF) == IDM_TOGGLEFULLSCREEN)
            menus_.options.SetChecked("btnFullScreen", frame_.FrameWindowed() ? 1 : 0);
        if (screen_ != before) ShowMenuShownBy(msg);
        return frame_.FrameMsgProc(msg);
    }

    // 3. Focus lost: the music stops and a running game pauses.
    if (msg.message == WM_KILLFOCUS || (msg.message == WM_ACTIVATEAPP && msg.wParam == 0)) {
        sound_.StopMusic();
        if (screen_ == ScreenState::Playing) recorder_.Pause(game_);
    }

    // A pad pulled out during play pauses the game, as a lost focus does.
    if (msg.message == WM_DEVICECHANGE && msg.wParam == DBT_DEVICEREMOVECOMPLETE &&
        screen_ == ScreenState::Playing) {
        recorder_.Pause(game_);
    }

    // 4. The full-screen toggle: the button follows the mode the frame is about to enter.
    if (msg.message == WM_COMMAND && (msg.wParam & 0xFFFF) == IDM_TOGGLEFULLSCREEN)
        menus_.options.SetChecked("btnFullScreen", frame_.FrameWindowed() ? 1 : 0);

    // 5-10. The menu of the screen each step begins on; a screen changed without
    // finishing hands the same message to the next screen's menu at once (a key only to
    // the first menu that takes it). The second press of a double-click that changed the
    // screen with its first one reaches no menu: it would land on what lies under the
    // pointer on the new screen (Exit under High Scores' Back).
    keyTaken_ = false;
    bool finished = SecondHalfOfADoubleClick(msg);
    // Keys held from the game since the name entry began type nothing.
    if (scores_.IsNameEntryActive() && carried_.Swallow(msg)) finished = true;
    if (!finished && screen_ == ScreenState::MainMenu) finished = MainMenuStep(msg, x, y);
    if (!finished) {
        if (screen_ == ScreenState::Options) OptionsStep(msg, x, y);
        if (screen_ == ScreenState::SelectGame) SelectGameStep(msg, x, y);
        if (screen_ == ScreenState::HighScores) HighScoresStep(msg, x, y);
        if (screen_ == ScreenState::Help) HelpStep(msg, x, y);
        // Only a message that began on it: the Options button that brings it and its own
        // Back that leaves it are not pressed twice.
        if (screen_ == ScreenState::Controls && before == ScreenState::Controls) ControlsStep(msg, x, y);
        if (screen_ == ScreenState::Paused) finished = PausedStep(msg, x, y);
        if (!finished && screen_ == ScreenState::Playing) finished = PlayingStep(msg, x, y);
        // 11. The player's keys and mouse, each rule with its own condition.
        if (!finished && !keyTaken_) recorder_.Controls(game_, msg, x);
    }
    ShelveHeldReplay();
    if (screen_ != before) ShowMenuShownBy(msg);

    // 12. The frame's own handling.
    const intptr_t result = frame_.FrameMsgProc(msg);
    // After a change of the window's mode the pointer lies somewhere else on the picture:
    // the menu keeps a lit button.
    if (msg.message == WM_COMMAND && (msg.wParam & 0xFFFF) == IDM_TOGGLEFULLSCREEN)
        ShowMenuAnew(ShownBy::Game);
    return result;
}

bool GameShell::SecondHalfOfADoubleClick(const WinMessage& msg) {
    if (msg.message != WM_LBUTTONDOWN || !shownByClick_) return false;
    return frame_.Platform().TimeMs() - shownByClickAt_ < kDoubleClickMs;
}

bool GameShell::MainMenuStep(const WinMessage& msg, int x, int y) {
    // Without a main menu, the one way on is out.
    if (noMainMenu_ && IsKey(msg, VK_ESCAPE) && !IsRepeat(msg)) {
        frame_.CloseWindow();
        return true;
    }
    const char* action = Ask(menus_.main, msg, x, y);
    if (Is(action, "procNewGame")) {
        screen_ = ScreenState::SelectGame;
        game_.gameIndex = 1;
        return true;
    }
    if (Is(action, "procHelp")) {
        screen_ = ScreenState::Help;
        return true;
    }
    if (Is(action, "procOptions")) screen_ = ScreenState::Options;
    if (Is(action, "procHighScores")) {
        // The table of the game last played, the first one when none was.
        screen_ = ScreenState::HighScores;
        game_.gameIndex = lastPlayed_ >= 0 ? lastPlayed_ : 0;
    }
    if (Is(action, "procExit")) frame_.CloseWindow();
    return false;
}

void GameShell::OptionsStep(const WinMessage& msg, int x, int y) {
    CMenu& options = menus_.options;
    const char* action = Ask(options, msg, x, y);
    if (action[0] == '\0') action = AskByKey(options, msg, IsKey(msg, VK_ESCAPE), "procClose");
    if (Is(action, "procSoundMode")) {
        options_.soundOn = options.IsChecked("btnSound");
        // Back on, at the volume the player set, not louder.
        sound_.SetEffectsVolume(options_.soundOn ? ConfiguredEffectsVolume() : 0.0f);
    } else if (Is(action, "procMusicMode")) {
        options_.musicOn = options.IsChecked("btnMusic");
        if (options_.musicOn) {
            sound_.SetMusicVolume(ConfiguredMusicVolume());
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
    } else if (Is(action, "procColourMarks")) {
        options_.colourMarks = options.IsChecked("btnColourMarks");
    } else if (Is(action, "procBlocksType")) {
        NextBlocksType();
    } else if (Is(action, "procLanguage")) {
        NextLanguage();
    } else if (Is(action, "procControls")) {
        screen_ = ScreenState::Controls;
        controlsWaiting_ = -1;
        controlsMovedFrom_ = -1;
    } else if (Is(action, "procClose")) {
        screen_ = ScreenState::MainMenu;
    }
}

bool GameShell::OfferScore(uint32_t score) {
    if (!scores_.AddScore(score)) return false;
    carried_.Start(frame_.Platform());
    return true;
}

void GameShell::LoadKeyBindings() {
    std::vector<std::string> warnings;
    keys_ = KeyBindings::FromLines(
        [](const char* key) -> std::optional<std::string> {
            char value[kIniMaxValue + 1];
            if (!ReadConfigString(kKeysSection, key, value)) return std::nullopt;
            return std::string(value);
        },
        warnings);
    for (const std::string& w : warnings) WriteLog(("WARNING: config.ini [KEYS] " + w).c_str());
}

void GameShell::SaveKeyBindings() const {
    for (int a = 0; a < kKeyActionCount; ++a) {
        const KeyAction action = static_cast<KeyAction>(a);
        WriteConfigString(kKeysSection, KeyActionConfigName(action), keys_.Line(action).c_str());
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
    const std::vector<std::string> languages = LanguageNames();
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
    if (action[0] == '\0')
        action = AskByKey(menus_.selectGame, msg, IsKey(msg, VK_ESCAPE), "procClose");
    static constexpr const char* kStarts[6] = {"procStart1", "procStart2", "procStart3",
                                               "procStart4", "procStart5", "procStart6"};
    for (int i = 0; i < 6; ++i) {
        if (Is(action, kStarts[i])) {
            game_.gameIndex = i;
            lastPlayed_ = i;
            recorder_.Start(game_, options_.blocksType);
            return;
        }
    }
    if (Is(action, "procClose")) screen_ = ScreenState::MainMenu;
}

void GameShell::HighScoresStep(const WinMessage& msg, int x, int y) {
    if (askingClear_) {
        // Only Yes clears; No, Escape and leaving the question any other way keep them.
        const char* answer = Ask(*confirm_, msg, x, y);
        if (answer[0] == '\0') answer = AskByKey(*confirm_, msg, IsKey(msg, VK_ESCAPE), "procNo");
        if (Is(answer, "procYes")) {
            scores_.ClearAll();
            held_.active = false;
            replays_.RemoveAll();
        }
        if (Is(answer, "procYes") || Is(answer, "procNo")) {
            askingClear_ = false;
            menus_.highScores.HighlightAction("procClear");
        }
        return;
    }
    // While a name is typed the keys are the name's (Enter and Escape end it, keeping the
    // score); every way out of the screen keeps the score too.
    const bool typing = scores_.IsNameEntryActive();
    const bool taken = scores_.HandleNameInput(msg);
    if (typing && msg.message == WM_KEYDOWN) keyTaken_ = true;
    // A typed character the name cannot take (the name is full, or the letter has no byte in
    // the language's code page) is refused aloud rather than lost without a sign; the control
    // characters of Enter, Escape and Backspace are no typing.
    if (typing && !taken && msg.message == WM_CHAR && msg.wParam >= 0x20 && msg.wParam != 0x7F)
        PlayMenuRefusal();
    const char* action = "";
    if (!typing) {
        // Left and Right (or the keys bound to moving so) step the tables as the arrows
        // below them do.
        const bool keyDown = msg.message == WM_KEYDOWN;
        const uint32_t menuKey = MenuKeyOf(static_cast<uint32_t>(msg.wParam), keys_);
        action = AskByKey(menus_.highScores, msg, keyDown && menuKey == VK_LEFT, "procPrevious");
        if (action[0] == '\0')
            action = AskByKey(menus_.highScores, msg, keyDown && menuKey == VK_RIGHT, "procNext");
        if (action[0] == '\0')
            action = AskByKey(menus_.highScores, msg, IsKey(msg, VK_ESCAPE), "procClose");
    }
    if (action[0] == '\0') action = Ask(menus_.highScores, msg, x, y);
    else menus_.highScores.HandleMessage(msg, x, y, sprites_, sound_.Menus());
    if (!typing && ReplayChoiceStep(msg, x, y, action)) return;
    if (Is(action, "procClear")) {
        // The name being typed is kept first; then the question, with No lit.
        scores_.EndNameEntry();
        askingClear_ = true;
        confirm_->HighlightAction("procNo");
        menus_.highScores.HighlightAction("");
    } else if (Is(action, "procClose")) {
        scores_.EndNameEntry();
        screen_ = ScreenState::MainMenu;
    } else if (Is(action, "procPrevious")) {
        // Every table in the order of the game selection, round at either end; the name
        // is kept in its own.
        scores_.EndNameEntry();
        game_.gameIndex = (game_.gameIndex + 5) % 6;
    } else if (Is(action, "procNext")) {
        scores_.EndNameEntry();
        game_.gameIndex = (game_.gameIndex + 1) % 6;
    }
}

void GameShell::PlayMenuRefusal() {
    MenuSounds& sounds = sound_.Menus();
    const int sample = sounds.FindOrLoadSample(kMenuRefuseSound);
    if (sample >= 0) sounds.PlaySample(sample, 1.0f);
}

void GameShell::ControlsStep(const WinMessage& msg, int x, int y) {
    if (controlsWaiting_ >= 0) {
        // Waiting for a key: the next key down is the row's (repeats of the key that
        // started the wait are not). Escape or a pointer button ends the wait with the row
        // as it was; a key the game cannot bind (Alt, a pad button) is passed over.
        if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN) {
            controlsWaiting_ = -1;
            return;
        }
        if (msg.message != WM_KEYDOWN || IsRepeat(msg)) return;
        keyTaken_ = true;
        const uint32_t vk = static_cast<uint32_t>(msg.wParam);
        const KeyAction row = static_cast<KeyAction>(controlsWaiting_);
        if (vk == VK_ESCAPE || padKey_) {
            if (vk == VK_ESCAPE) controlsWaiting_ = -1;
            return;
        }
        std::optional<KeyAction> movedFrom;
        if (!keys_.Bind(row, vk, &movedFrom)) return;
        controlsWaiting_ = -1;
        controlsMovedFrom_ = movedFrom ? static_cast<int>(*movedFrom) : -1;
        SaveKeyBindings();
        return;
    }
    const char* action = Ask(*controls_, msg, x, y);
    if (action[0] == '\0') action = AskByKey(*controls_, msg, IsKey(msg, VK_ESCAPE), "procClose");
    for (int a = 0; a < kKeyActionCount; ++a) {
        const std::string bind = std::string("procBind") + KeyActionConfigName(static_cast<KeyAction>(a));
        if (Is(action, bind.c_str())) {
            controlsWaiting_ = a;
            controlsMovedFrom_ = -1;
        }
    }
    if (Is(action, "procDefaults")) {
        keys_ = KeyBindings::Defaults();
        controlsMovedFrom_ = -1;
        SaveKeyBindings();
    } else if (Is(action, "procClose")) {
        controlsMovedFrom_ = -1;
        screen_ = ScreenState::Options;
    }
}

void GameShell::HelpStep(const WinMessage& msg, int x, int y) {
    const char* action = Ask(*help_, msg, x, y);
    if (action[0] == '\0') action = AskByKey(*help_, msg, IsKey(msg, VK_ESCAPE), "procClose");
    if (Is(action, "procClose")) screen_ = ScreenState::MainMenu;
}

bool GameShell::PausedStep(const WinMessage& msg, int x, int y) {
    const char* action = Ask(menus_.pause, msg, x, y);
    // Escape and the pause keys resume, so each of them toggles the pause.
    if (action[0] == '\0') {
        const bool pauseKey = IsKey(msg, VK_ESCAPE) ||
                              (msg.message == WM_KEYDOWN && keys_.Does(static_cast<uint32_t>(msg.wParam), KeyAction::Pause));
        action = AskByKey(menus_.pause, msg, pauseKey, "procResume");
    }
    if (Is(action, "procResume")) {
        recorder_.Resume(game_);
        return true;
    }
    if (Is(action, "procEnd")) {
        recorder_.End(game_);
        scores_.SetTable(static_cast<unsigned>(game_.gameIndex));
        const bool taken = OfferScore(static_cast<uint32_t>(game_.score));
        screen_ = taken ? ScreenState::HighScores : ScreenState::MainMenu;
        if (taken) HoldReplayOfEnteredScore();
        return true;
    }
    return false;
}

bool GameShell::PlayingStep(const WinMessage& msg, int x, int y) {
    const char* action = Ask(menus_.inGame, msg, x, y);
    if (Is(action, "procPause")) {
        recorder_.Pause(game_);
        return true;
    }
    return false;
}

// ---- Replays -------------------------------------------------------------------------

void GameShell::HoldReplayOfEnteredScore() {
    held_.active = true;
    held_.table = scores_.GetCurrentTable();
    held_.row = scores_.GetNewRow();
    held_.score = scores_.GetEntry(held_.table, held_.row).score;
    held_.record = recorder_.Record();
    // A game too long to keep has no frames: the row is then kept without a replay.
    if (held_.record.frames.empty()) held_.record = ReplayRecord{};
    ShelveHeldReplay();
}

void GameShell::ShelveHeldReplay() {
    if (!held_.active || scores_.IsNameEntryActive()) return;
    held_.active = false;
    // Kept when the row still holds the entered score; a name entry given up put the table
    // back as it was, with a lower score on that row (an equal one would stand above).
    if (held_.row >= ReplayShelf::kRows || scores_.GetEntry(held_.table, held_.row).score != held_.score) return;
    replays_.Insert(held_.table, held_.row, held_.record.frames.empty() ? nullptr : &held_.record);
    held_.record = ReplayRecord{};
}

// ---- Watching replays -----------------------------------------------------------------

// A text in the language shown, or as it stands where the language has none for it.
static std::string Translated(const char* key) {
    const char* text = LanguageString(key);
    return text[0] != '\0' ? text : key;
}

int GameShell::ChosenReplayRow() {
    const int table = game_.gameIndex;
    if (table < 0 || table >= ReplayShelf::kTables) return -1;
    int& chosen = chosenRow_[table];
    if (chosen > 0 && replays_.Has(table, chosen - 1)) return chosen - 1;
    // None chosen yet, or its replay is gone: the best row that has one.
    for (int r = 0; r < ReplayShelf::kRows; ++r)
        if (replays_.Has(table, r)) {
            chosen = r + 1;
            return r;
        }
    chosen = 0;
    return -1;
}

bool GameShell::ReplayChoiceStep(const WinMessage& msg, int x, int y, const char* action) {
    const int table = game_.gameIndex;
    if (Is(action, "procWatch")) {
        const int row = ChosenReplayRow();
        if (row < 0 || !WatchReplay(table, row)) PlayMenuRefusal();
        return true;
    }
    // Page Up and Page Down choose among the rows with a replay (the arrows stay the menu's).
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_PRIOR || msg.wParam == VK_NEXT) && !keyTaken_) {
        keyTaken_ = true;
        const int step = msg.wParam == VK_PRIOR ? -1 : 1;
        const int from = ChosenReplayRow();
        if (from < 0) return true;
        for (int r = from + step; r >= 0 && r < ReplayShelf::kRows; r += step)
            if (replays_.Has(table, r)) {
                chosenRow_[table] = r + 1;
                break;
            }
        return true;
    }
    // A click on a row with a replay plays it.
    if (msg.message == WM_LBUTTONDOWN && action[0] == '\0') {
        int cw = 0, ch = 0;
        sprites_.GetClientSize(cw, ch);
        if (cw <= 0 || ch <= 0) return false;
        const float fx = static_cast<float>(x) / static_cast<float>(cw);
        const float fy = static_cast<float>(y) / static_cast<float>(ch);
        const int row = TableRowAt(kScoreTableTopY, kScoreTableTextSize, fy);
        if (row < 0 || fx < kReplayMarkX - 0.02f || fx > 0.82f || !replays_.Has(table, row)) return false;
        chosenRow_[table] = row + 1;
        if (!WatchReplay(table, row)) PlayMenuRefusal();
        return true;
    }
    return false;
}

bool GameShell::WatchReplay(int table, int row) {
    ReplayRecord record;
    if (!replays_.Load(table, row, record)) return false;
    const ScoreEntry& entry = scores_.GetEntry(table, row);
    char score[16];
    std::snprintf(score, sizeof score, "%u", static_cast<unsigned>(entry.score));
    watchCaptionBase_ = Translated("Replay") + ": " +
                    std::string(entry.name, strnlen(entry.name, sizeof entry.name - 1)) + "  " + score;
    gameBeforeWatch_ = std::make_unique<GameState>(game_);
    watchTable_ = table;
    watchRow_ = row;
    watching_ = true;
    watchPaused_ = false;
    watchSpeedStep_ = 0;
    watchCredit_ = 0;
    stillFrame_ = false;
    char line[160];
    std::snprintf(line, sizeof line, "Watching the replay of table %d, row %d (%zu frames)", table, row + 1,
                  record.frames.size());
    WriteLog(line);
    watchCaption_ = watchCaptionBase_;
    // In the cells' look it was played with.
    scene_->SelectCellMeshes(record.blocksType);
    player_.Start(game_, std::move(record));
    ShowMenuAnew(ShownBy::Game);
    return true;
}

void GameShell::StopWatching() {
    if (!watching_) return;
    watching_ = false;
    stillFrame_ = false;
    if (gameBeforeWatch_) game_ = *gameBeforeWatch_;
    gameBeforeWatch_.reset();
    game_.gameIndex = watchTable_;
    scene_->SelectCellMeshes(options_.blocksType);
    screen_ = ScreenState::HighScores;
    ShowMenuAnew(ShownBy::Game);
}

void GameShell::WatchStep(const WinMessage& msg) {
    if (msg.message == WM_KILLFOCUS || (msg.message == WM_ACTIVATEAPP && msg.wParam == 0)) {
        sound_.StopMusic();
        watchPaused_ = true;
    }
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN) {
        StopWatching();
        return;
    }
    if (msg.message != WM_KEYDOWN) return;
    switch (msg.wParam) {
        case VK_ESCAPE: StopWatching(); break;
        case VK_SPACE:
            if (!IsRepeat(msg)) watchPaused_ = !watchPaused_;
            break;
        case VK_RIGHT:
            if (watchSpeedStep_ < 3) ++watchSpeedStep_;
            break;
        case VK_LEFT:
            if (watchSpeedStep_ > -2) --watchSpeedStep_;
            break;
        default: break;
    }
}

void GameShell::PlayReplayFrames() {
    if (!watchPaused_) watchCredit_ += std::ldexp(1.0f, watchSpeedStep_);
    const int due = static_cast<int>(watchCredit_);
    watchCredit_ -= static_cast<float>(due);
    stillFrame_ = due == 0;
    for (int i = 0; i < due; ++i) {
        if (!player_.Frame(game_) || !GameUnderWay(screen_)) {
            // Played to its end: the log says whether it ended as the game did.
            const ReplayRecord& r = player_.Record();
            char line[200];
            std::snprintf(line, sizeof line, "Replay ended with score %d, lines %d, level %d (the game: %d, %d, %d)",
                          game_.score, game_.lines, game_.level, r.score, r.lines, r.level);
            WriteLog(line);
            StopWatching();
            return;
        }
        // The drawing steps the animations once for the frame it shows; the frames played
        // in between step them here, as an undrawn frame of the game would.
        if (i + 1 < due) AdvanceAnimations(game_, game_.frameRate, screen_ == ScreenState::Paused);
    }
    // The caption shows the speed and the pause.
    char state[64] = "";
    if (watchPaused_)
        std::snprintf(state, sizeof state, "  [%s]", Translated("Paused").c_str());
    else if (watchSpeedStep_ != 0)
        std::snprintf(state, sizeof state, watchSpeedStep_ > 0 ? "  [x%d]" : "  [x1/%d]",
                      1 << (watchSpeedStep_ > 0 ? watchSpeedStep_ : -watchSpeedStep_));
    watchCaption_ = watchCaptionBase_ + state;
}

}  // namespace lumora
