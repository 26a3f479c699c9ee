// The application logic: start-up and shutdown in their order, the screens, the menus'
// actions and the options.
#include "app/GameShell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <numeric>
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
#include "files/Options.h"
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

    bool SoundOn() const override { return shell_.options_.IsOn(Option::Sound); }
    bool MusicOn() const override { return shell_.options_.IsOn(Option::Music); }
    void PlayEffect(int effect) override { shell_.sound_.PlayEffect(effect); }
    ScreenState GetScreenState() const override { return shell_.screen_; }
    void SetScreenState(ScreenState state) override { shell_.screen_ = state; }
    void SetTable(unsigned table) override { shell_.scores_.SetTable(table); }
    bool AddScore(uint32_t score) override { return shell_.OfferScore(score); }
    bool IsMusicPlaying() const override { return shell_.sound_.IsMusicPlaying(); }
    void PlayNextTune() override { shell_.sound_.PlayNextTune(shell_.options_.IsOn(Option::Music), shell_.playlistRandom_); }
    bool IsKeyDown(uint32_t virtualKey) const override {
        return shell_.frame_.Platform().IsKeyDown(virtualKey);
    }
    uint32_t TimeMs() const override { return shell_.frame_.Platform().TimeMs(); }
    const KeyBindings& Keys() const override { return shell_.keys_; }

private:
    GameShell& shell_;
};

// What the screens' steps ask of the shell.
class GameShell::ScreenServices : public ScreenHooks {
public:
    explicit ScreenServices(GameShell& shell) : shell_(shell) {}

    void StartGame() override { shell_.recorder_.Start(shell_.game_, shell_.BlocksType()); }
    void PauseGame() override { shell_.recorder_.Pause(shell_.game_); }
    void ResumeGame() override { shell_.recorder_.Resume(shell_.game_); }
    bool EndGame() override {
        shell_.recorder_.End(shell_.game_);
        shell_.scores_.SetTable(static_cast<unsigned>(shell_.game_.gameIndex));
        const bool taken = shell_.OfferScore(static_cast<uint32_t>(shell_.game_.score));
        if (taken) shell_.HoldReplayOfEnteredScore();
        return taken;
    }
    void ClearScores() override {
        shell_.scores_.ClearAll();
        shell_.held_.active = false;
        shell_.replays_.RemoveAll();
    }
    bool ReplayChoice(const WinMessage& msg, int x, int y, const char* action) override {
        return shell_.ReplayChoiceStep(msg, x, y, action);
    }
    void SelectCellMeshes(int blocksType) override { shell_.scene_->SelectCellMeshes(blocksType); }

private:
    GameShell& shell_;
};

GameShell::GameShell(CScores& scores, CSpriteManager& sprites, AppFrame& frame, AppSound& sound,
                     MeshFileLoader meshLoader)
    : scores_(scores),
      sprites_(sprites),
      frame_(frame),
      sound_(sound),
      shippedMainMenu_(ShippedMainMenu()),
      services_(std::make_unique<RulesServices>(*this)),
      screenServices_(std::make_unique<ScreenServices>(*this)),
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
    // The options as config.ini holds them, which every menu's option check boxes show.
    options_.Read();
    for (size_t i = 0; i < ScreenRows().size(); ++i) menus_.Row(i).UseOptions(options_);
    menus_.Question().UseOptions(options_);
    // In their load order: the rows' menus, with the high-score screen's question in its turn.
    const char* mainFile = RowOf(ScreenState::MainMenu).menuFile;
    bool mainLoaded = false;
    const std::span<const ScreenRow> rows = ScreenRows();
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return rows[a].loadOrder < rows[b].loadOrder; });
    bool questionLoaded = false;
    for (const size_t i : order) {
        const ScreenRow& row = rows[i];
        if (!questionLoaded && row.loadOrder > kQuestionLoadOrder) {
            menus_.Question().Load(kConfirmMenuFile);
            questionLoaded = true;
        }
        if (row.menuFile == nullptr) continue;
        const bool loaded = menus_.Row(i).Load(row.menuFile);
        if (row.state == ScreenState::MainMenu) mainLoaded = loaded;
    }
    if (!questionLoaded) menus_.Question().Load(kConfirmMenuFile);

    CMenu& main = *menus_.Of(ScreenState::MainMenu);
    memory_.noMainMenu = false;
    if (UsableMainMenu(main, mainLoaded)) return;
    char line[200];
    std::snprintf(line, sizeof line, "WARNING: '%s' is not a usable main menu; the game's own copy is shown",
                  mainFile);
    WriteLog(line);
    const std::string name = std::string(mainFile) + " (the game's own copy)";
    if (UsableMainMenu(main, main.LoadText(name.c_str(), shippedMainMenu_.data(), shippedMainMenu_.size())))
        return;
    memory_.noMainMenu = true;
    WriteLog("WARNING: no main menu can be shown; Escape ends the game");
}

bool GameShell::StartsWindowed() const {
    return !menus_.Of(ScreenState::Options)->IsChecked(OptionButton(Option::FullScreen));
}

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
    scene_->SelectCellMeshes(BlocksType());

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
    if (CMenu* menu = menus_.Of(screen_)) menu->LoadPictures(sprites_);
    // What the frame picks as it draws (the menu decorations' looks from the game's
    // generator) is put back, so the frames shown pick exactly as they would have.
    const GameState game = game_;
    MenuDecoration decorations[2];
    std::copy(std::begin(scene_->Decorations()), std::end(scene_->Decorations()), decorations);
    Render();
    game_ = game;
    std::copy(std::begin(decorations), std::end(decorations), scene_->Decorations());
}

void GameShell::StartSoundSystems() {
    sound_.InitSampleManager();
    // The sample manager starts at the configured volumes; with sound effects off no menu
    // sound plays from the first frame on.
    if (!options_.IsOn(Option::Sound)) sound_.SetEffectsVolume(0.0f);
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
    frame.dynamicBack = options_.IsOn(Option::DynamicBack);
    frame.blocksType = BlocksType();
    frame.colourMarks = options_.IsOn(Option::ColourMarks);
    frame.look = RowOf(screen_).look;
    frame.menu = menus_.Of(screen_);
    frame.hudMenu = menus_.Of(ScreenState::Playing);
    frame.confirm = screen_ == ScreenState::HighScores && memory_.askingClear ? &menus_.Question() : nullptr;
    frame.controls = ControlsView{&keys_, memory_.controlsWaiting, memory_.controlsMovedFrom};
    frame.noMainMenu = memory_.noMainMenu;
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

}  // namespace

void GameShell::ShowMenuAnew(ShownBy by) {
    CMenu* menu = menus_.Of(screen_);
    if (menu == nullptr) return;
    // A menu that takes no keys (the in-game one) is lit only by the pointer.
    const bool keys = RowOf(screen_).menuTakesKeys;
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
    turn_ = MessageTurn{};
    turn_.padKey = msg.wParam != padOrKey.wParam;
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
            menus_.Of(ScreenState::Options)->SetChecked(OptionButton(Option::FullScreen), frame_.FrameWindowed() ? 1 : 0);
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
        menus_.Of(ScreenState::Options)->SetChecked(OptionButton(Option::FullScreen), frame_.FrameWindowed() ? 1 : 0);

    // 5-10. The menu of the screen each step begins on; a screen changed without
    // finishing hands the same message to the next screen's menu at once (a key only to
    // the first menu that takes it). The second press of a double-click that changed the
    // screen with its first one reaches no menu: it would land on what lies under the
    // pointer on the new screen (Exit under High Scores' Back).
    bool finished = SecondHalfOfADoubleClick(msg);
    // Keys held from the game since the name entry began type nothing.
    if (scores_.IsNameEntryActive() && carried_.Swallow(msg)) finished = true;
    if (!finished) {
        ScreenContext context = Context();
        finished = WalkScreens(context, msg, x, y, before);
        // 11. The player's keys and mouse, each rule with its own condition.
        if (!finished && !turn_.keyTaken) recorder_.Controls(game_, msg, x);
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

ScreenContext GameShell::Context() {
    return ScreenContext{options_, sound_,  scores_, frame_, game_,  screen_,          keys_,
                         sprites_, menus_,  memory_, turn_,  *screenServices_};
}

bool GameShell::SecondHalfOfADoubleClick(const WinMessage& msg) {
    if (msg.message != WM_LBUTTONDOWN || !shownByClick_) return false;
    return frame_.Platform().TimeMs() - shownByClickAt_ < kDoubleClickMs;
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
        if (row < 0 || !WatchReplay(table, row)) PlayMenuRefusal(sound_);
        return true;
    }
    // Page Up and Page Down choose among the rows with a replay (the arrows stay the menu's).
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_PRIOR || msg.wParam == VK_NEXT) && !turn_.keyTaken) {
        turn_.keyTaken = true;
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
        if (!WatchReplay(table, row)) PlayMenuRefusal(sound_);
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
    scene_->SelectCellMeshes(BlocksType());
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
