// The screen table and the screens' steps: what each screen's menu actions do.
#include "app/Screens.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "files/Config.h"
#include "files/Ini.h"
#include "files/Language.h"
#include "files/Options.h"
#include "files/Scores.h"
#include "system/GameFiles.h"
#include "ui/Menu.h"
#include "ui/MenuSounds.h"
#include "ui/SpriteManager.h"

namespace lumora {

namespace {

bool Is(const char* action, const char* name) { return std::strcmp(action, name) == 0; }

bool IsKey(const WinMessage& msg, uint32_t vk) { return msg.message == WM_KEYDOWN && msg.wParam == vk; }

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

// The effects and the music volume the player set.
float ConfiguredVolume(Option volume) { return static_cast<float>(ReadOption(volume)); }

// ---- The steps ------------------------------------------------------------------------

bool MainMenuStep(ScreenContext& c, const WinMessage& msg, int x, int y) {
    // Without a main menu, the one way on is out.
    if (c.memory.noMainMenu && IsKey(msg, VK_ESCAPE) && !IsRepeat(msg)) {
        c.frame.CloseWindow();
        return true;
    }
    const char* action = c.Ask(*c.menus.Of(ScreenState::MainMenu), msg, x, y);
    if (Is(action, "procNewGame")) {
        c.screen = ScreenState::SelectGame;
        c.game.gameIndex = 1;
        return true;
    }
    if (Is(action, "procHelp")) {
        c.screen = ScreenState::Help;
        return true;
    }
    if (Is(action, "procOptions")) c.screen = ScreenState::Options;
    if (Is(action, "procHighScores")) {
        // The table of the game last played, the first one when none was.
        c.screen = ScreenState::HighScores;
        c.game.gameIndex = c.memory.lastPlayed >= 0 ? c.memory.lastPlayed : 0;
    }
    if (Is(action, "procExit")) c.frame.CloseWindow();
    return false;
}

void NextBlocksType(ScreenContext& c) {
    // Taken as unsigned: a negative setting read from config.ini also starts over at 0.
    int type = static_cast<int>(c.options.Get(Option::BlocksType));
    type = static_cast<unsigned>(type) >= 4u ? 0 : type + 1;
    c.hooks.SelectCellMeshes(type);
    c.options.Set(Option::BlocksType, type);
}

// The next section of language.ini after the current language (the first one when the
// current language has none), shown from the next frame on: texts are looked up as they are
// drawn, the glyph table is read again, and names are typed in the new language's letters.
void NextLanguage(ScreenContext& c) {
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
    c.sprites.ReloadFontMetrics();
    c.frame.SetTypingCodePage(LanguageCodePage());
}

bool OptionsStep(ScreenContext& c, const WinMessage& msg, int x, int y) {
    CMenu& options = *c.menus.Of(ScreenState::Options);
    const char* action = c.Ask(options, msg, x, y);
    if (action[0] == '\0') action = c.AskByKey(options, msg, IsKey(msg, VK_ESCAPE), "procClose");
    if (Is(action, "procSoundMode")) {
        // The box has set the option. Back on, at the volume the player set, not louder.
        c.sound.SetEffectsVolume(c.options.IsOn(Option::Sound) ? ConfiguredVolume(Option::EffectsVolume) : 0.0f);
    } else if (Is(action, "procMusicMode")) {
        if (c.options.IsOn(Option::Music)) {
            c.sound.SetMusicVolume(ConfiguredVolume(Option::MusicVolume));
        } else {
            c.sound.SetMusicVolume(0.0f);
            c.sound.StopMusic();
        }
    } else if (Is(action, "procFullScreenMode")) {
        // Only when the button and the mode disagree; the command's own handling then sets
        // the button to the new mode.
        if (options.IsChecked(OptionButton(Option::FullScreen)) == c.frame.FrameWindowed()) c.frame.SendCommand(IDM_TOGGLEFULLSCREEN);
    } else if (Is(action, "procBlocksType")) {
        NextBlocksType(c);
    } else if (Is(action, "procLanguage")) {
        NextLanguage(c);
    } else if (Is(action, "procControls")) {
        c.screen = ScreenState::Controls;
        c.memory.controlsWaiting = -1;
        c.memory.controlsMovedFrom = -1;
    } else if (Is(action, "procClose")) {
        c.screen = ScreenState::MainMenu;
    }
    return false;
}

bool SelectGameStep(ScreenContext& c, const WinMessage& msg, int x, int y) {
    CMenu& menu = *c.menus.Of(ScreenState::SelectGame);
    const char* action = c.Ask(menu, msg, x, y);
    if (action[0] == '\0') action = c.AskByKey(menu, msg, IsKey(msg, VK_ESCAPE), "procClose");
    static constexpr const char* kStarts[6] = {"procStart1", "procStart2", "procStart3",
                                               "procStart4", "procStart5", "procStart6"};
    for (int i = 0; i < 6; ++i) {
        if (Is(action, kStarts[i])) {
            c.game.gameIndex = i;
            c.memory.lastPlayed = i;
            c.hooks.StartGame();
            return false;
        }
    }
    if (Is(action, "procClose")) c.screen = ScreenState::MainMenu;
    return false;
}

bool HighScoresStep(ScreenContext& c, const WinMessage& msg, int x, int y) {
    CMenu& menu = *c.menus.Of(ScreenState::HighScores);
    if (c.memory.askingClear) {
        // Only Yes clears; No, Escape and leaving the question any other way keep them.
        CMenu& question = c.menus.Question();
        const char* answer = c.Ask(question, msg, x, y);
        if (answer[0] == '\0') answer = c.AskByKey(question, msg, IsKey(msg, VK_ESCAPE), "procNo");
        if (Is(answer, "procYes")) c.hooks.ClearScores();
        if (Is(answer, "procYes") || Is(answer, "procNo")) {
            c.memory.askingClear = false;
            menu.HighlightAction("procClear");
        }
        return false;
    }
    // While a name is typed the keys are the name's (Enter and Escape end it, keeping the
    // score); every way out of the screen keeps the score too.
    const bool typing = c.scores.IsNameEntryActive();
    const bool taken = c.scores.HandleNameInput(msg);
    if (typing && msg.message == WM_KEYDOWN) c.turn.keyTaken = true;
    // A typed character the name cannot take (the name is full, or the letter has no byte in
    // the language's code page) is refused aloud rather than lost without a sign; the control
    // characters of Enter, Escape and Backspace are no typing.
    if (typing && !taken && msg.message == WM_CHAR && msg.wParam >= 0x20 && msg.wParam != 0x7F)
        PlayMenuRefusal(c.sound);
    const char* action = "";
    if (!typing) {
        // Left and Right (or the keys bound to moving so) step the tables as the arrows
        // below them do.
        const bool keyDown = msg.message == WM_KEYDOWN;
        const uint32_t menuKey = MenuKeyOf(static_cast<uint32_t>(msg.wParam), c.keys);
        action = c.AskByKey(menu, msg, keyDown && menuKey == VK_LEFT, "procPrevious");
        if (action[0] == '\0') action = c.AskByKey(menu, msg, keyDown && menuKey == VK_RIGHT, "procNext");
        if (action[0] == '\0') action = c.AskByKey(menu, msg, IsKey(msg, VK_ESCAPE), "procClose");
    }
    if (action[0] == '\0') action = c.Ask(menu, msg, x, y);
    else menu.HandleMessage(msg, c.Pointer(x, y), c.sprites, c.sound.Menus());
    if (!typing && c.hooks.ReplayChoice(msg, x, y, action)) return false;
    if (Is(action, "procClear")) {
        // The name being typed is kept first; then the question, with No lit.
        c.scores.EndNameEntry();
        c.memory.askingClear = true;
        c.menus.Question().HighlightAction("procNo");
        menu.HighlightAction("");
    } else if (Is(action, "procClose")) {
        c.scores.EndNameEntry();
        c.screen = ScreenState::MainMenu;
    } else if (Is(action, "procPrevious")) {
        // Every table in the order of the game selection, round at either end; the name
        // is kept in its own.
        c.scores.EndNameEntry();
        c.game.gameIndex = (c.game.gameIndex + 5) % 6;
    } else if (Is(action, "procNext")) {
        c.scores.EndNameEntry();
        c.game.gameIndex = (c.game.gameIndex + 1) % 6;
    }
    return false;
}

bool HelpStep(ScreenContext& c, const WinMessage& msg, int x, int y) {
    CMenu& menu = *c.menus.Of(ScreenState::Help);
    const char* action = c.Ask(menu, msg, x, y);
    if (action[0] == '\0') action = c.AskByKey(menu, msg, IsKey(msg, VK_ESCAPE), "procClose");
    if (Is(action, "procClose")) c.screen = ScreenState::MainMenu;
    return false;
}

// The Controls screen: a row's button waits for the next key and binds it (Escape or a
// click cancels); Defaults puts the game's keys back; Back and Escape return to Options.
bool ControlsStep(ScreenContext& c, const WinMessage& msg, int x, int y) {
    ScreenMemory& m = c.memory;
    if (m.controlsWaiting >= 0) {
        // Waiting for a key: the next key down is the row's (repeats of the key that
        // started the wait are not). Escape or a pointer button ends the wait with the row
        // as it was; a key the game cannot bind (Alt, a pad button) is passed over.
        if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN) {
            m.controlsWaiting = -1;
            return false;
        }
        if (msg.message != WM_KEYDOWN || IsRepeat(msg)) return false;
        c.turn.keyTaken = true;
        const uint32_t vk = static_cast<uint32_t>(msg.wParam);
        const KeyAction row = static_cast<KeyAction>(m.controlsWaiting);
        if (vk == VK_ESCAPE || c.turn.padKey) {
            if (vk == VK_ESCAPE) m.controlsWaiting = -1;
            return false;
        }
        std::optional<KeyAction> movedFrom;
        if (!c.keys.Bind(row, vk, &movedFrom)) return false;
        m.controlsWaiting = -1;
        m.controlsMovedFrom = movedFrom ? static_cast<int>(*movedFrom) : -1;
        SaveKeyBindings(c.keys);
        return false;
    }
    CMenu& menu = *c.menus.Of(ScreenState::Controls);
    const char* action = c.Ask(menu, msg, x, y);
    if (action[0] == '\0') action = c.AskByKey(menu, msg, IsKey(msg, VK_ESCAPE), "procClose");
    for (int a = 0; a < kKeyActionCount; ++a) {
        const std::string bind = std::string("procBind") + KeyActionConfigName(static_cast<KeyAction>(a));
        if (Is(action, bind.c_str())) {
            m.controlsWaiting = a;
            m.controlsMovedFrom = -1;
        }
    }
    if (Is(action, "procDefaults")) {
        c.keys = KeyBindings::Defaults();
        m.controlsMovedFrom = -1;
        SaveKeyBindings(c.keys);
    } else if (Is(action, "procClose")) {
        m.controlsMovedFrom = -1;
        c.screen = ScreenState::Options;
    }
    return false;
}

bool PausedStep(ScreenContext& c, const WinMessage& msg, int x, int y) {
    CMenu& menu = *c.menus.Of(ScreenState::Paused);
    const char* action = c.Ask(menu, msg, x, y);
    // Escape and the pause keys resume, so each of them toggles the pause: on a press, not on
    // the repeats of the key that paused and is still held.
    if (action[0] == '\0') {
        const bool pauseKey = msg.message == WM_KEYDOWN && !IsRepeat(msg) &&
                              c.keys.Pauses(static_cast<uint32_t>(msg.wParam));
        action = c.AskByKey(menu, msg, pauseKey, "procResume");
    }
    if (Is(action, "procResume")) {
        c.hooks.ResumeGame();
        return true;
    }
    if (Is(action, "procEnd")) {
        c.screen = c.hooks.EndGame() ? ScreenState::HighScores : ScreenState::MainMenu;
        return true;
    }
    return false;
}

bool PlayingStep(ScreenContext& c, const WinMessage& msg, int x, int y) {
    const char* action = c.Ask(*c.menus.Of(ScreenState::Playing), msg, x, y);
    if (Is(action, "procPause")) {
        c.hooks.PauseGame();
        return true;
    }
    return false;
}

// The design's six screens first, in the order their steps have always run, then the
// screens added since. Help and Controls are reached only from the main menu and from
// Options, and lead back only there, so no message passes between them and the game's
// screens: their place after Playing changes no handling.
const ScreenRow kScreens[] = {
    // state, menu file, {glass, decorations, menu, overlay}, step, menu takes keys,
    // only a message begun here, load order
    {ScreenState::MainMenu, kMenuFiles[0], {false, true, MenuPlace::OverScene, DrawNoMainMenuNotice},
     MainMenuStep, true, false, 1},
    {ScreenState::Options, kMenuFiles[1], {false, true, MenuPlace::OverScene, DrawOptionsValues},
     OptionsStep, true, false, 2},
    {ScreenState::SelectGame, kMenuFiles[2], {false, true, MenuPlace::OverScene, nullptr},
     SelectGameStep, true, false, 3},
    {ScreenState::HighScores, kMenuFiles[3], {false, false, MenuPlace::OverScene, DrawHighScoreTable},
     HighScoresStep, true, false, 4},
    {ScreenState::Paused, kMenuFiles[4], {true, false, MenuPlace::OverScene, nullptr},
     PausedStep, true, false, 5},
    {ScreenState::Playing, kMenuFiles[5], {true, false, MenuPlace::UnderScene, nullptr},
     PlayingStep, false, false, 6},
    {ScreenState::Help, kHelpMenuFile, {false, true, MenuPlace::OverScene, nullptr},
     HelpStep, true, false, 7},
    {ScreenState::Controls, kControlsMenuFile, {false, true, MenuPlace::OverScene, DrawControlsRows},
     ControlsStep, true, true, 9},
    {ScreenState::GameOver, nullptr, {true, false, MenuPlace::None, DrawGameOverBanner},
     nullptr, false, false, 0},
};

}  // namespace

std::span<const ScreenRow> ScreenRows() { return kScreens; }

const ScreenRow& RowOf(ScreenState state) {
    for (const ScreenRow& row : kScreens)
        if (row.state == state) return row;
    return kScreens[0];
}

ScreenMenus::ScreenMenus() : question_(std::make_unique<CMenu>()) {
    for (size_t i = 0; i < std::size(kScreens); ++i) menus_.push_back(std::make_unique<CMenu>());
}

ScreenMenus::~ScreenMenus() = default;

CMenu* ScreenMenus::Of(ScreenState state) {
    for (size_t i = 0; i < std::size(kScreens); ++i)
        if (kScreens[i].state == state) return kScreens[i].menuFile ? menus_[i].get() : nullptr;
    return nullptr;
}

bool ScreenMenus::TakesKeys(const CMenu& menu) const {
    for (size_t i = 0; i < std::size(kScreens); ++i)
        if (menus_[i].get() == &menu) return kScreens[i].menuTakesKeys;
    return true;
}

bool WalkScreens(ScreenContext& context, const WinMessage& msg, int x, int y, ScreenState begun,
                 std::span<const ScreenRow> rows) {
    for (const ScreenRow& row : rows) {
        // The screen shown now: a step before may have changed it.
        if (row.step == nullptr || context.screen != row.state) continue;
        if (row.onlyBegunHere && begun != row.state) continue;
        if (row.step(context, msg, x, y)) return true;
    }
    return false;
}

MenuPointer ScreenContext::Pointer(int x, int y) {
    return MenuPointer{x, y, frame.Platform().IsLeftButtonDownNow()};
}

const char* ScreenContext::Ask(CMenu& menu, const WinMessage& msg, int x, int y) {
    const char* action = menu.HandleMessage(msg, Pointer(x, y), sprites, sound.Menus());
    const uint32_t menuKey = MenuKeyOf(static_cast<uint32_t>(msg.wParam), keys);
    if (msg.message == WM_KEYDOWN && !turn.keyTaken && menus.TakesKeys(menu) && IsMenuKey(menuKey)) {
        turn.keyTaken = true;
        const char* pressed = menu.HandleKey(menuKey, IsRepeat(msg), sound.Menus());
        if (pressed[0] != '\0') action = pressed;
    }
    return action;
}

const char* ScreenContext::AskByKey(CMenu& menu, const WinMessage& msg, bool taken, const char* action) {
    if (!taken || turn.keyTaken || IsRepeat(msg)) return "";
    turn.keyTaken = true;
    return menu.PressAction(action, sound.Menus());
}

void PlayMenuRefusal(AppSound& sound) {
    MenuSounds& sounds = sound.Menus();
    const int sample = sounds.FindOrLoadSample(kMenuRefuseSound);
    if (sample >= 0) sounds.PlaySample(sample, 1.0f);
}

void SaveKeyBindings(const KeyBindings& keys) {
    // One write for all six: a game closed (or the file read) in between never finds only
    // some of the player's keys.
    std::vector<std::string> texts;
    std::vector<IniLine> lines;
    for (int a = 0; a < kKeyActionCount; ++a) texts.push_back(keys.Line(static_cast<KeyAction>(a)));
    for (int a = 0; a < kKeyActionCount; ++a)
        lines.push_back({KeyActionConfigName(static_cast<KeyAction>(a)), texts[a].c_str()});
    WriteConfigStrings(kKeysSection, lines);
}

}  // namespace lumora
