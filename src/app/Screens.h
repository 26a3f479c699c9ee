// The game's screens in one table: one row per screen state, with the screen's menu and its
// file, how the frame shows it (render/Scene.h's ScreenLook) and its step, the screen's part
// of the message handling. GameShell walks the rows for each message and draws the active
// row; a new screen is a row here and its menu file.
//
// The steps see a narrow context (the options, the sound, the scores, the frame, the game
// and what the screens keep), never the shell itself: what only the shell can do (the game's
// recording, the replays, the scene's meshes) they ask through ScreenHooks.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/AppFrame.h"
#include "app/AppSound.h"
#include "files/Options.h"
#include "game/GameState.h"
#include "game/KeyBindings.h"
#include "render/Scene.h"
#include "system/WinMessage.h"

namespace lumora {

class CMenu;
class CScores;
class CSpriteManager;
struct MenuPointer;

// What the screens keep between messages besides their menus.
struct ScreenMemory {
    bool noMainMenu = false;     // no main menu at all: Escape on its screen ends the game
    bool askingClear = false;    // the high-score screen asks "Clear all tables?"
    int controlsWaiting = -1;    // the Controls row waiting for a key, or -1
    int controlsMovedFrom = -1;  // the row whose key the last binding took, or -1
    int lastPlayed = -1;         // gameIndex of the game last started, -1 before the first
};

// What a step asks of the shell.
class ScreenHooks {
public:
    virtual ~ScreenHooks() = default;
    // Starts the game of the game state's gameIndex, recorded.
    virtual void StartGame() = 0;
    virtual void PauseGame() = 0;
    virtual void ResumeGame() = 0;
    // Ends the game under way and offers its score to its table; true when the table took
    // it (the name entry has begun, the game's replay waits for the row).
    virtual bool EndGame() = 0;
    // Empties every table and every replay.
    virtual void ClearScores() = 0;
    // The high-score screen's ways into a replay (outside name entry): the action pressed,
    // Page Up and Page Down, a click on a row; true when the message was taken.
    virtual bool ReplayChoice(const WinMessage& msg, int x, int y, const char* action) = 0;
    // The scene's cell meshes of a block type.
    virtual void SelectCellMeshes(int blocksType) = 0;
};

// One message's handling as the steps share it.
struct MessageTurn {
    bool keyTaken = false;  // the message's key was taken by a menu
    bool padKey = false;    // the message's key stands for a pad button
};

class ScreenMenus;

// The narrow context of the steps.
struct ScreenContext {
    OptionValues& options;  // the game's one set (files/Options.h)
    AppSound& sound;
    CScores& scores;
    AppFrame& frame;
    GameState& game;
    ScreenState& screen;
    KeyBindings& keys;
    CSpriteManager& sprites;
    ScreenMenus& menus;
    ScreenMemory& memory;
    MessageTurn& turn;
    ScreenHooks& hooks;

    // A menu asked with a message: the pointer and typing as the menu handles them; a key of
    // the menu's own (arrows, Enter, Space, or a key bound to a movement) once per message, so
    // a key that changes the screen is not handed on to the next screen's menu. A menu that
    // takes no keys (the in-game one: they play) is asked with the pointer only.
    const char* Ask(CMenu& menu, const WinMessage& msg, int x, int y);
    // Presses a menu's button by its action for a key (Escape as Back, the pause keys as
    // Resume); the key is then taken. "" when the key is not that one.
    const char* AskByKey(CMenu& menu, const WinMessage& msg, bool taken, const char* action);
    // The pointer at (x, y) with the left button as it is held now.
    MenuPointer Pointer(int x, int y);
};

// A screen's step: a message in, with the pointer at (x, y) client pixels, and the action it
// brings carried out; true when the message is finished there (no later screen's step, and
// not the player's controls, sees it).
using ScreenStep = bool (*)(ScreenContext& context, const WinMessage& msg, int x, int y);

struct ScreenRow {
    ScreenState state;
    const char* menuFile;  // null: the screen has no menu
    ScreenLook look;
    ScreenStep step;       // null: the screen takes no messages
    // The menu takes keys; the in-game menu does not (the keys play).
    bool menuTakesKeys;
    // The step takes only a message that began on the screen: the button that brings it and
    // its own Back are not pressed twice.
    bool onlyBegunHere;
    // Where its menu's load comes among the menus' loads, lowest first (the log shows them
    // in this order; rows of one number load in the table's order).
    int loadOrder;
};

// The rows in the order the message handling offers a message to them: a step that does
// not finish hands the same message to the next row whose screen is shown by then.
std::span<const ScreenRow> ScreenRows();
// The question before Clear loads after How to Play and before the Controls screen.
inline constexpr int kQuestionLoadOrder = 8;

// The row of a screen state (every state has one).
const ScreenRow& RowOf(ScreenState state);

// Each row's menu, and the question the high-score screen asks over its own.
class ScreenMenus {
public:
    ScreenMenus();
    ~ScreenMenus();
    ScreenMenus(const ScreenMenus&) = delete;
    ScreenMenus& operator=(const ScreenMenus&) = delete;

    // The menu of a screen; null for a screen without one.
    CMenu* Of(ScreenState state);
    const CMenu* Of(ScreenState state) const { return const_cast<ScreenMenus*>(this)->Of(state); }
    CMenu& Row(size_t row) { return *menus_[row]; }
    CMenu& Question() { return *question_; }
    // False for the menu of a row that takes no keys.
    bool TakesKeys(const CMenu& menu) const;

private:
    std::vector<std::unique_ptr<CMenu>> menus_;  // by row
    std::unique_ptr<CMenu> question_;
};

// The message handling of the screens: each row's step in the table's order, as long as no
// step finishes, for the screen shown when the row's turn comes (begun: the screen the
// message began on). True when a step finished the message.
bool WalkScreens(ScreenContext& context, const WinMessage& msg, int x, int y, ScreenState begun,
                 std::span<const ScreenRow> rows = ScreenRows());

// Plays the menus' refusal sound.
void PlayMenuRefusal(AppSound& sound);
// All six [KEYS] lines of config.ini written from the bindings.
void SaveKeyBindings(const KeyBindings& keys);

}  // namespace lumora
