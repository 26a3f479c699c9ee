// The game's application logic: the screens and what the menus' actions do, the options
// of the options screen, the loading and release of every resource in the hooks' order,
// and the services the rules call out to. Game_Application hands the frame's hooks to it;
// tests drive it with a scripted frame, a recording device and scripted messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/AppFrame.h"
#include "app/AppSound.h"
#include "app/CarriedKeys.h"
#include "app/ReplayShelf.h"
#include "app/Screens.h"
#include "game/GameServices.h"
#include "game/GameState.h"
#include "game/KeyBindings.h"
#include "game/Replay.h"
#include "system/GameFiles.h"  // the files the start-up names
#include "system/WinMessage.h"
#include "render/MeshRegistry.h"
#include "device/RenderDevice.h"

namespace lumora {

class CScores;

class CMenu;
class CSpriteManager;
class SceneRenderer;

// The loading screen stays up at least this long.
constexpr uint32_t kLoadingWaitMs = 2000;
// Colour of the loading text: red 200, green 255, blue 255.
constexpr uint32_t kLoadingTextColour = 0xFFC8FFFF;

// A press this soon after a click showed another screen is the second half of a
// double-click (the desktop's double-click time, SDL's default): it does nothing.
constexpr uint32_t kDoubleClickMs = 500;

class GameShell {
public:
    // meshLoader reads the .x files of the scene (the game passes LoadMeshFile).
    GameShell(CScores& scores, CSpriteManager& sprites, AppFrame& frame, AppSound& sound,
              MeshFileLoader meshLoader);
    ~GameShell();
    GameShell(const GameShell&) = delete;
    GameShell& operator=(const GameShell&) = delete;

    // Loads the screens' menus in their order (each restores its checked states from
    // config.ini), each load with its result in the log. A main menu that cannot serve (the
    // file unreadable or broken, more items than a menu holds, no button) is replaced by the
    // game's own copy of the shipped one; should that fail too, the main menu screen shows
    // one line saying Escape ends the game. OneTimeSceneInit calls it once the session's log
    // has begun. The program starts windowed unless "btnFullScreen" is checked.
    void LoadMenus();
    bool StartsWindowed() const;
    // No main menu could be loaded, not even the game's own copy.
    bool NoMainMenu() const { return memory_.noMainMenu; }
    // The text of the main menu's fallback copy (the shipped file built into the game
    // unless a test gives another).
    void SetShippedMainMenu(std::string_view text) { shippedMainMenu_ = text; }

    // The frame's hooks, in the order the frame calls them; results negative on failure.
    // OneTimeSceneInit starts the session's log, then loads the menus.
    HRESULT_T OneTimeSceneInit();
    HRESULT_T InitDeviceObjects();
    HRESULT_T DeleteDeviceObjects();
    HRESULT_T FinalCleanup();
    HRESULT_T FrameMove(float time);
    HRESULT_T Render();

    // Every window message, before the frame's own handling; returns the frame's result,
    // or 0 for the context-menu message.
    intptr_t MsgProc(const WinMessage& msg);

    // ---- state, for the frame composition and for tests ----
    GameState& Game() { return game_; }
    const GameState& Game() const { return game_; }
    ScreenState Screen() const { return screen_; }
    // The menu of a screen (null for one without).
    CMenu* MenuOfScreen(ScreenState state) { return menus_.Of(state); }
    CMenu& HelpMenu() { return *menus_.Of(ScreenState::Help); }
    CMenu& ConfirmMenu() { return menus_.Question(); }
    // The high-score screen asks "Clear all tables?".
    bool AskingClear() const { return memory_.askingClear; }
    CMenu& ControlsMenu() { return *menus_.Of(ScreenState::Controls); }
    int ControlsWaiting() const { return memory_.controlsWaiting; }
    int ControlsMovedFrom() const { return memory_.controlsMovedFrom; }
    void SetScreen(ScreenState state) { screen_ = state; }
    // The game's options, which the options menu's check boxes show and change.
    OptionValues& Options() { return options_; }
    const KeyBindings& Keys() const { return keys_; }
    const OptionValues& Options() const { return options_; }
    // The services the rules call out to (effects, score table, music, keys, clock).
    GameServices& Services();
    // The sound systems were started (the first InitDeviceObjects has run).
    bool SoundStarted() const { return soundStarted_; }
    SceneRenderer& Scene() { return *scene_; }
    // The replays of the tables' rows.
    ReplayShelf& Replays() { return replays_; }
    // The game under way is being recorded.
    bool RecordingGame() const { return recorder_.Recording(); }

    // Watching a replay: the table's row played in the game's own screens until its end,
    // Escape or a click. False (and the refusal sound) when the row has none that reads.
    bool WatchReplay(int table, int row);
    bool Watching() const { return watching_; }
    // The speed of the replay as a power of two (-2 = a quarter, 3 = eight times).
    int WatchSpeedStep() const { return watchSpeedStep_; }
    bool WatchPaused() const { return watchPaused_; }
    // The line shown above the glass while a replay plays.
    const std::string& WatchCaption() const { return watchCaption_; }
    // The row of the shown table the Watch button plays (-1 when the table has no replay).
    int ChosenReplayRow();
    // The recorded frames played so far in the replay being watched.
    uint32_t WatchedFrames() const { return player_.FramesPlayed(); }

private:
    class RulesServices;
    class ScreenServices;

    void ShowLoadingScreen(RenderDevice& device);
    // Draws the frame of the screen shown into the back buffer, not presented, and loads
    // the pictures of that screen's menu; the game state stays as it was.
    void DrawFirstFrameUnseen();
    void StartSoundSystems();
    // True for a left press on a screen that a click showed less than kDoubleClickMs ago.
    bool SecondHalfOfADoubleClick(const WinMessage& msg);
    // What brought a menu on screen, which decides its lit button.
    enum class ShownBy {
        Pointer,  // a click (or the start): the button under the pointer, if any
        Key,      // a key: the button that last led away from the menu (else the first)
        Game,     // the game itself (a game's end, the pause on focus loss, a change of
                  // the window's mode): the button under the pointer, else as for a key
    };
    // A menu shown anew. Whatever brought it, with the pointer outside the picture a button
    // is lit for Enter, as for a key.
    void ShowMenuAnew(ShownBy by);
    // The menu of a screen a message brought, shown anew as the kind of message has it.
    void ShowMenuShownBy(const WinMessage& msg);
    // Offers the game's score to the current table; taken, the name entry starts and the
    // keys held now type nothing into it.
    bool OfferScore(uint32_t score);
    // A score entered a table at the end of the recorded game: its replay waits for the row
    // to be kept (the name entered) and is then shelved.
    void HoldReplayOfEnteredScore();
    void ShelveHeldReplay();
    // The keys and clicks of a replay being watched.
    void WatchStep(const WinMessage& msg);
    void StopWatching();
    // The frames of the replay due in this frame of the application.
    void PlayReplayFrames();
    // The high-score screen's ways into a replay (outside name entry); true when the message
    // was taken.
    bool ReplayChoiceStep(const WinMessage& msg, int x, int y, const char* action);
    // The keys of the player's choice from config.ini [KEYS] (the game's keys where a line
    // is missing, unknown names logged).
    void LoadKeyBindings();
    // The steps' context for the message being handled.
    ScreenContext Context();

    ScreenMenus menus_;
    ScreenMemory memory_;
    MessageTurn turn_;
    CScores& scores_;
    CSpriteManager& sprites_;
    AppFrame& frame_;
    AppSound& sound_;

    GameState game_;
    ScreenState screen_ = ScreenState::MainMenu;
    OptionValues options_;
    // The block type as stored (shown as OptionInRange has it).
    int BlocksType() const { return static_cast<int>(options_.Get(Option::BlocksType)); }
    KeyBindings keys_ = KeyBindings::Defaults();
    std::string_view shippedMainMenu_;
    bool soundStarted_ = false;  // the window is remembered: sound systems started once
    bool firstMenuPending_ = false;  // the first menu is lit at the first frame
    // When a click last showed a new screen; a press on it within kDoubleClickMs is ignored.
    CarriedKeys carried_;  // keys held from the game when the name entry began
    bool shownByClick_ = false;
    uint32_t shownByClickAt_ = 0;

    std::unique_ptr<RulesServices> services_;
    std::unique_ptr<ScreenServices> screenServices_;
    // Every game is played through the recorder.
    ReplayRecorder recorder_;
    ReplayShelf replays_;
    struct HeldReplay {
        bool active = false;
        int table = 0;
        int row = 0;
        uint32_t score = 0;
        ReplayRecord record;
    } held_;
    // The tune playlist draws from its own generator, so a tune's end never shifts the
    // draws of the game being recorded.
    RandomSource playlistRandom_;

    // The replay being watched and the game state it stands in for.
    ReplayPlayer player_;
    bool watching_ = false;
    bool watchPaused_ = false;
    int watchSpeedStep_ = 0;
    float watchCredit_ = 0;      // frames of the replay due, carried between frames
    bool stillFrame_ = false;    // no replay frame ran: the picture is drawn without moving on
    int watchTable_ = 0;
    int watchRow_ = 0;
    std::string watchCaptionBase_;  // "Replay: <name>  <score>"
    std::string watchCaption_;      // ... with the speed or the pause
    std::unique_ptr<GameState> gameBeforeWatch_;
    int chosenRow_[ReplayShelf::kTables] = {};  // per table; -1 none chosen yet
    std::unique_ptr<SceneRenderer> scene_;
};

}  // namespace lumora
