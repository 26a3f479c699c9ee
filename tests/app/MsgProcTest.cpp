// The message handler: screens and their actions, the "finish" rule, options, the
// high-score screen, pause and resume, focus loss and the player's keys.
#include <algorithm>
#include <cstring>

#include "AppTestKit.h"

#include "game/Rules.h"

namespace lumoratest {
namespace {

class MsgProcTest : public ShellFixture {};

struct Transition {
    ScreenState from;
    int spot;
    ScreenState to;
};

// Each click of the screen table, from a screen set directly.
TEST_F(MsgProcTest, MenuActionsMoveBetweenScreens) {
    const Transition table[] = {
        {ScreenState::MainMenu, spot::NewGame, ScreenState::SelectGame},
        {ScreenState::MainMenu, spot::HighScores, ScreenState::HighScores},
        {ScreenState::Options, spot::CloseOptions, ScreenState::MainMenu},
        {ScreenState::SelectGame, spot::CloseSelect, ScreenState::MainMenu},
        {ScreenState::HighScores, spot::CloseScores, ScreenState::MainMenu},
        {ScreenState::Paused, spot::Resume, ScreenState::Playing},
        {ScreenState::Playing, spot::Pause, ScreenState::Paused},
        // No menu takes input while the game-over pause lasts.
        {ScreenState::GameOver, spot::Pause, ScreenState::GameOver},
        {ScreenState::GameOver, spot::Resume, ScreenState::GameOver},
    };
    Start();
    for (const auto& t : table) {
        shell_->SetScreen(t.from);
        Click(t.spot);
        EXPECT_EQ(Screen(), t.to) << "from screen " << static_cast<int>(t.from) << " spot " << t.spot;
    }
}

TEST_F(MsgProcTest, EverySelectGameActionStartsItsGame) {
    Start();
    for (int i = 0; i < 6; ++i) {
        shell_->SetScreen(ScreenState::SelectGame);
        Game().score = 77;
        Click(spot::Start1 + i);
        EXPECT_EQ(Screen(), ScreenState::Playing);
        EXPECT_EQ(Game().gameIndex, i);
        EXPECT_EQ(Game().kind, KindOfGame(i));
        EXPECT_EQ(Game().score, 0) << "the game was started afresh";
    }
}

TEST_F(MsgProcTest, NewGameResetsTheIndexAndFinishes) {
    Start();
    Game().gameIndex = 4;
    Click(spot::NewGame);
    // Finished: the select-game menu did not see the click (its spot 0 starts game 1),
    // but the frame still did.
    EXPECT_EQ(Screen(), ScreenState::SelectGame);
    EXPECT_EQ(Game().gameIndex, 1);
    EXPECT_EQ(frame_.frameMessages.back(), WM_LBUTTONDOWN);
}

TEST_F(MsgProcTest, ClickThatOpensOptionsIsAlsoHandedToTheOptionsMenu) {
    Start();
    ASSERT_FALSE(optionsMenu().IsChecked("btnSound"));
    Click(spot::Options);  // the same spot holds "btnSound" in the options menu
    EXPECT_EQ(Screen(), ScreenState::Options);
    EXPECT_TRUE(optionsMenu().IsChecked("btnSound"));
    EXPECT_TRUE(shell_->Options().IsOn(Option::Sound));
    EXPECT_EQ(sound_.calls, std::vector<std::string>{"EffectsVolume 0.75"});
}

TEST_F(MsgProcTest, ClickThatStartsAGameIsAlsoHandedToTheInGameMenu) {
    Start();
    shell_->SetScreen(ScreenState::SelectGame);
    Click(spot::Probe);  // "procStart3" here, the in-game probe button there
    EXPECT_EQ(Screen(), ScreenState::Playing);
    EXPECT_EQ(Game().gameIndex, 2);
    EXPECT_TRUE(inGameMenu().IsChecked("btnProbe"));
}

TEST_F(MsgProcTest, ExitClosesTheWindow) {
    Start();
    Click(spot::Exit);
    EXPECT_EQ(frame_.closes, 1);
}

TEST_F(MsgProcTest, ContextMenuIsSwallowedOtherMessagesReachTheFrame) {
    Start();
    EXPECT_EQ(Send(WM_CONTEXTMENU), 0);
    EXPECT_TRUE(frame_.frameMessages.empty());
    EXPECT_EQ(Send(WM_MOUSEMOVE), ScriptedFrame::kFrameResult);
    EXPECT_EQ(Send(WM_KEYDOWN, 'A'), ScriptedFrame::kFrameResult);
    EXPECT_EQ(frame_.frameMessages, (std::vector<uint32_t>{WM_MOUSEMOVE, WM_KEYDOWN}));
}

TEST_F(MsgProcTest, SoundAndMusicOptionsSetVolumesAndStopTheMusic) {
    Start();
    shell_->SetScreen(ScreenState::Options);
    Click(spot::Music);  // on
    EXPECT_TRUE(shell_->Options().IsOn(Option::Music));
    Click(spot::Music);  // off
    EXPECT_FALSE(shell_->Options().IsOn(Option::Music));
    Click(spot::Sound);  // on
    Click(spot::Sound);  // off
    EXPECT_FALSE(shell_->Options().IsOn(Option::Sound));
    EXPECT_EQ(sound_.calls,
              (std::vector<std::string>{"MusicVolume 0.8", "MusicVolume 0", "StopMusic",
                                        "EffectsVolume 0.75", "EffectsVolume 0"}));
    Click(spot::DynamicBack);
    EXPECT_TRUE(shell_->Options().IsOn(Option::DynamicBack));
    EXPECT_EQ(Config("OPTIONS", "btnDynamicBack"), "1");
}

// Ticked again, the options come back at the volumes the player set, not at full volume.
TEST_F(MsgProcTest, OptionsTickedAgainComeBackAtTheConfiguredVolumes) {
    Put("config.ini", "[OPTIONS]\nSfxVolume=0.5\nMusicVolume=0.25\n");
    Start();
    shell_->SetScreen(ScreenState::Options);
    for (int i = 0; i < 2; ++i) {
        Click(spot::Sound);  // on
        Click(spot::Sound);  // off
        Click(spot::Music);  // on
        Click(spot::Music);  // off
    }
    const std::vector<std::string> cycle = {"EffectsVolume 0.5", "EffectsVolume 0",
                                            "MusicVolume 0.25", "MusicVolume 0", "StopMusic"};
    std::vector<std::string> expected = cycle;
    expected.insert(expected.end(), cycle.begin(), cycle.end());
    EXPECT_EQ(sound_.calls, expected);
}

// Each Block style click steps the type round 0..4 and writes it; a stored type outside that
// range starts over at 0.
TEST_F(MsgProcTest, BlockTypeClicksGoRoundAndRewriteTheKey) {
    const struct {
        const char* stored;  // btnBlocksType in config.ini, null: none
        int start;
        std::vector<int> afterEachClick;
    } cases[] = {
        {nullptr, 2, {3, 4, 0, 1, 2}},
        {"4", 4, {0, 1}},
        {"7", 7, {0}},
        {"-3", -3, {0}},
    };
    for (const auto& c : cases) {
        const std::string name = c.stored ? c.stored : "none stored";
        Put("config.ini", std::string("[OPTIONS]\n") + (c.stored ? std::string("btnBlocksType=") + c.stored + "\n" : ""));
        Start();
        EXPECT_EQ(shell_->Options().Get(Option::BlocksType), c.start) << name;
        shell_->SetScreen(ScreenState::Options);
        for (int expected : c.afterEachClick) {
            Click(spot::BlocksType);
            EXPECT_EQ(shell_->Options().Get(Option::BlocksType), expected) << name;
            EXPECT_EQ(Config("OPTIONS", "btnBlocksType"), std::to_string(expected)) << name;
        }
    }
}

TEST_F(MsgProcTest, FullScreenOptionSendsTheToggleOnlyWhenButtonAndModeDisagree) {
    struct Case {
        bool windowed;
        bool checkedBefore;  // the click inverts it
        bool sends;
    } cases[] = {
        {true, false, true},   // checked now, windowed: go full screen
        {true, true, false},   // unchecked now, windowed: agrees
        {false, true, true},   // unchecked now, full screen: go windowed
        {false, false, false}, // checked now, full screen: agrees
    };
    for (const auto& c : cases) {
        Put("config.ini", std::string("[OPTIONS]\nbtnFullScreen=") + (c.checkedBefore ? "1" : "0") + "\n");
        frame_.commands.clear();
        frame_.windowed = c.windowed;
        Start();
        shell_->SetScreen(ScreenState::Options);
        Click(spot::FullScreen);
        EXPECT_EQ(frame_.commands.size(), c.sends ? 1u : 0u)
            << "windowed " << c.windowed << " checked before " << c.checkedBefore;
        if (c.sends) {
            EXPECT_EQ(frame_.commands[0], IDM_TOGGLEFULLSCREEN);
        }
    }
}

TEST_F(MsgProcTest, ToggleCommandSetsTheButtonToTheComingMode) {
    Start();
    frame_.windowed = true;  // about to go full screen
    Send(WM_COMMAND, IDM_TOGGLEFULLSCREEN);
    EXPECT_TRUE(optionsMenu().IsChecked("btnFullScreen"));
    EXPECT_EQ(Config("OPTIONS", "btnFullScreen"), "1");
    frame_.windowed = false;  // about to go back to a window
    Send(WM_COMMAND, IDM_TOGGLEFULLSCREEN);
    EXPECT_FALSE(optionsMenu().IsChecked("btnFullScreen"));
    EXPECT_EQ(Config("OPTIONS", "btnFullScreen"), "0");
    EXPECT_EQ(frame_.frameMessages.back(), WM_COMMAND) << "the frame toggles afterwards";
}

// An option's check box in another menu than Options changes the game's one value: the
// options menu's tick, the game and config.ini follow it at once.
TEST_F(MsgProcTest, AnOptionBoxInAnyMenuChangesTheOneOption) {
    constexpr int kMusicBox = 3;
    Put("menu-pause.xml", MenuXml({{spot::Resume, "btnResume", "procResume", false},
                                   {spot::End, "btnEnd", "procEnd", false},
                                   {kMusicBox, "btnMusic", "", true}}));
    Start();
    shell_->SetScreen(ScreenState::Paused);
    Click(kMusicBox);
    EXPECT_TRUE(shell_->MenuOfScreen(ScreenState::Paused)->IsChecked("btnMusic"));
    EXPECT_TRUE(optionsMenu().IsChecked("btnMusic"));
    EXPECT_TRUE(shell_->Options().IsOn(Option::Music));
    EXPECT_EQ(Config("OPTIONS", "btnMusic"), "1");
    shell_->SetScreen(ScreenState::Options);
    Click(spot::Music);
    EXPECT_FALSE(shell_->MenuOfScreen(ScreenState::Paused)->IsChecked("btnMusic"));
    EXPECT_FALSE(shell_->Options().IsOn(Option::Music));
    EXPECT_EQ(Config("OPTIONS", "btnMusic"), "0");
}

// The arrows reach all six tables, in the order of the game selection, round at the ends.
TEST_F(MsgProcTest, PreviousAndNextStepThroughEveryTable) {
    struct Case {
        int from;
        int spot;
        int to;
    } cases[] = {
        {0, spot::Previous, 5}, {1, spot::Previous, 0}, {2, spot::Previous, 1},
        {5, spot::Previous, 4}, {4, spot::Next, 5},     {5, spot::Next, 0},
        {0, spot::Next, 1},     {3, spot::Next, 4},
    };
    Start();
    shell_->SetScreen(ScreenState::HighScores);
    for (const auto& c : cases) {
        Game().gameIndex = c.from;
        Click(c.spot);
        EXPECT_EQ(Game().gameIndex, c.to) << "from " << c.from << " spot " << c.spot;
        EXPECT_EQ(Screen(), ScreenState::HighScores);
        // The next frame shows the table of the game browsed to.
        ASSERT_GE(shell_->Render(), 0);
        EXPECT_EQ(scores_.GetCurrentTable(), c.to) << "from " << c.from << " spot " << c.spot;
    }
    // After a restart (index 1): every table is one step away from the next.
    Game().gameIndex = 1;
    Click(spot::Previous);
    std::vector<int> seen = {Game().gameIndex};
    for (int i = 0; i < 5; ++i) {
        Click(spot::Next);
        seen.push_back(Game().gameIndex);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// The high-score screen opens on the table of the game last played, the first before any.
TEST_F(MsgProcTest, HighScoresOpenOnTheTableOfTheGameLastPlayed) {
    // By key: a click there would also reach the high-score menu's arrow on the same spot.
    const auto openHighScores = [this] {
        mainMenu().HighlightAction("procHighScores");
        Key(VK_RETURN);
    };
    Start();
    openHighScores();
    EXPECT_EQ(Game().gameIndex, 0) << "no game played yet";
    for (int game : {3, 4}) {
        shell_->SetScreen(ScreenState::SelectGame);
        Click(spot::Start1 + game);
        shell_->SetScreen(ScreenState::MainMenu);
        Click(spot::NewGame);  // looking at the games again changes nothing
        shell_->SetScreen(ScreenState::MainMenu);
        openHighScores();
        ASSERT_EQ(Screen(), ScreenState::HighScores);
        EXPECT_EQ(Game().gameIndex, game);
        ASSERT_GE(shell_->Render(), 0);
        EXPECT_EQ(scores_.GetCurrentTable(), game);
    }
}

// Starts a game at 5 s, gives it a score and pauses it.
void StartAndPause(GameShell& shell, int index, int score) {
    shell.FrameMove(5.0f);
    shell.Game().gameIndex = index;
    StartGame(shell.Game(), shell.Services());
    shell.Game().score = score;
    shell.SetScreen(ScreenState::Paused);
    shell.Game().pauseTime = shell.Game().now;
}

TEST_F(MsgProcTest, EndWithScoreZeroGoesToTheMainMenu) {
    Start();
    StartAndPause(*shell_, 3, 0);
    Click(spot::End);
    EXPECT_EQ(Screen(), ScreenState::MainMenu);
    EXPECT_FALSE(scores_.IsNameEntryActive());
}

TEST_F(MsgProcTest, EndWithAScoreEntersItsTableAndTakesTheName) {
    Start();
    StartAndPause(*shell_, 3, 1234);
    Click(spot::End);
    // Finished: the high-score menu did not take the click (its spot 1 is "procClose").
    ASSERT_EQ(Screen(), ScreenState::HighScores);
    EXPECT_EQ(scores_.GetCurrentTable(), 3);
    ASSERT_TRUE(scores_.IsNameEntryActive());
    EXPECT_EQ(scores_.GetRow(0).score, 1234u);
    Send(WM_CHAR, 'Z');
    Send(WM_CHAR, 'o');
    EXPECT_STREQ(scores_.GetRow(0).name, "Zo");
    Send(WM_KEYDOWN, VK_RETURN);
    Send(WM_CHAR, '\r');
    EXPECT_FALSE(scores_.IsNameEntryActive());
    CScores stored;
    ASSERT_TRUE(stored.LoadScores());
    EXPECT_STREQ(stored.GetEntry(3, 0).name, "Zo");
    EXPECT_EQ(stored.GetEntry(3, 0).score, 1234u);
}

// A typed character the name cannot take is refused aloud: a full name, or a letter the
// language's code page has no byte for. Taken characters and the control characters of
// Enter, Escape and Backspace are not.
TEST_F(MsgProcTest, ATypedCharacterTheNameCannotTakePlaysTheRefusal) {
    Start();
    StartAndPause(*shell_, 3, 1234);
    Click(spot::End);
    ASSERT_TRUE(scores_.IsNameEntryActive());
    auto refusals = [&] {
        return std::count(sound_.menus.played.begin(), sound_.menus.played.end(), std::string(kMenuRefuseSound));
    };
    const long before = refusals();
    Send(WM_CHAR, 'Z');
    Send(WM_CHAR, '\b');
    EXPECT_EQ(refusals(), before);
    Send(WM_CHAR, kUntypableCharacter);
    EXPECT_EQ(refusals(), before + 1);
    EXPECT_STREQ(scores_.GetRow(0).name, "Z");
    while (std::strlen(scores_.GetRow(0).name) < static_cast<size_t>(CScores::kMaxNameLength)) Send(WM_CHAR, 'a');
    EXPECT_EQ(refusals(), before + 1);
    Send(WM_CHAR, 'b');  // the name is full
    EXPECT_EQ(refusals(), before + 2);
}

TEST_F(MsgProcTest, HighScoreActionsEndNameEntryKeepingTheScore) {
    for (int action : {spot::CloseScores, spot::Previous, spot::Next}) {
        Start();
        scores_.ClearAll();
        StartAndPause(*shell_, 2, 500);
        Click(spot::End);
        ASSERT_TRUE(scores_.IsNameEntryActive());
        Send(WM_CHAR, 'Q');
        Click(action);
        EXPECT_FALSE(scores_.IsNameEntryActive()) << action;
        CScores stored;
        stored.LoadScores();
        EXPECT_EQ(stored.GetEntry(2, 0).score, 500u) << "saved by spot " << action;
        EXPECT_STREQ(stored.GetEntry(2, 0).name, "Q") << "saved by spot " << action;
    }
}

TEST_F(MsgProcTest, ClearEmptiesEveryTable) {
    Start();
    StartAndPause(*shell_, 4, 900);
    Click(spot::End);
    Send(WM_CHAR, 'A');
    Send(WM_CHAR, '\r');
    ASSERT_EQ(scores_.GetEntry(4, 0).score, 900u);
    Click(spot::Clear);
    Click(spot::Yes);
    EXPECT_EQ(scores_.GetEntry(4, 0).score, 0u);
    CScores stored;
    ASSERT_TRUE(stored.LoadScores());
    EXPECT_EQ(stored.GetEntry(4, 0).score, 0u);
}

TEST_F(MsgProcTest, ResumeAfterFortySecondsKeepsClockAndLevel) {
    Start();
    Frame(5.0f);
    shell_->SetScreen(ScreenState::SelectGame);
    Click(spot::Start1);
    ASSERT_EQ(Screen(), ScreenState::Playing);
    Frame(105.0f);  // 100 s of play
    ASSERT_EQ(Game().elapsedSeconds, 100);
    ASSERT_EQ(Game().level, 1);
    Click(spot::Pause);
    ASSERT_EQ(Screen(), ScreenState::Paused);
    EXPECT_FLOAT_EQ(Game().pauseTime, 105.0f);
    Frame(145.0f);  // 40 s paused
    Click(spot::Resume);
    ASSERT_EQ(Screen(), ScreenState::Playing);
    Frame(145.5f);
    EXPECT_EQ(Game().elapsedSeconds, 100);
    EXPECT_EQ(Game().level, 1) << "a 140 s clock would have crossed into level 2";
}

TEST_F(MsgProcTest, ResumeFinishesBeforeTheInGameMenu) {
    Start();
    StartAndPause(*shell_, 0, 0);
    Click(spot::Resume);  // the in-game menu has a probe button on the same spot
    EXPECT_EQ(Screen(), ScreenState::Playing);
    EXPECT_FALSE(inGameMenu().IsChecked("btnProbe0"));
}

TEST_F(MsgProcTest, FocusLossPausesAGameAndAlwaysStopsTheMusic) {
    struct Case {
        ScreenState before;
        ScreenState after;
    } cases[] = {
        {ScreenState::Playing, ScreenState::Paused},
        {ScreenState::Paused, ScreenState::Paused},
        {ScreenState::MainMenu, ScreenState::MainMenu},
        {ScreenState::GameOver, ScreenState::GameOver},
    };
    Start();
    Frame(12.5f);
    for (const auto& c : cases) {
        sound_.calls.clear();
        Game().pauseTime = -1.0f;
        shell_->SetScreen(c.before);
        Send(WM_ACTIVATEAPP, 0);
        EXPECT_EQ(Screen(), c.after);
        EXPECT_EQ(sound_.Count("StopMusic"), 1);
        EXPECT_FLOAT_EQ(Game().pauseTime, c.before == ScreenState::Playing ? 12.5f : -1.0f);
    }
    sound_.calls.clear();
    Send(WM_ACTIVATEAPP, 1);  // focus regained: nothing
    EXPECT_EQ(sound_.Count("StopMusic"), 0);
}

TEST_F(MsgProcTest, PlayerKeysActOnlyWhilePlaying) {
    Start();
    Frame(1.0f);
    shell_->SetScreen(ScreenState::SelectGame);
    Click(spot::Start1);
    // Let the first piece spawn and slide in.
    float t = 1.0f;
    while (!(Game().piece.active && !Game().piece.entering) && t < 5.0f) {
        t += 1.0f / 60;
        Frame(t);
        AdvanceAnimations(Game(), 60.0f, false);
    }
    ASSERT_TRUE(Game().piece.active);
    Key(VK_SPACE);
    EXPECT_TRUE(Game().piece.hardDrop);
    Game().piece.hardDrop = false;
    shell_->SetScreen(ScreenState::Options);
    Key(VK_SPACE);
    EXPECT_FALSE(Game().piece.hardDrop) << "keys act only while Playing";
    shell_->SetScreen(ScreenState::Playing);
    Key('P');
    EXPECT_EQ(Screen(), ScreenState::Paused);
}

TEST_F(MsgProcTest, MusicKeeperAsksForTunesOnlyWithMusicOn) {
    Start();
    Frame(1.0f);
    EXPECT_EQ(sound_.Count("PlayNextTune on") + sound_.Count("PlayNextTune off"), 0);
    shell_->SetScreen(ScreenState::Options);
    Click(spot::Music);
    Frame(2.0f);
    EXPECT_EQ(sound_.Count("PlayNextTune on"), 1);
}

// ---- Keyboard in the menus --------------------------------------------------------

int LitButton(const CMenu& menu) { return menu.HighlightedButton(); }

TEST_F(MsgProcTest, EscapeAndPToggleThePauseAndResumeKeepsTheClock) {
    Start();
    StartAndPause(*shell_, 0, 0);
    shell_->SetScreen(ScreenState::Playing);
    for (uint32_t key : {static_cast<uint32_t>(VK_ESCAPE), static_cast<uint32_t>('P'),
                         static_cast<uint32_t>(VK_PAUSE), static_cast<uint32_t>(VK_BACK)}) {
        Game().now = 20.0f;
        const float start = Game().startTime;
        Key(key);
        ASSERT_EQ(Screen(), ScreenState::Paused) << "key " << key;
        // Paused by a key: the pause menu's first button (Resume) is lit.
        EXPECT_EQ(LitButton(menus_[4]), 0);
        Game().now = 50.0f;
        Key(key);
        EXPECT_EQ(Screen(), ScreenState::Playing) << "key " << key;
        EXPECT_FLOAT_EQ(Game().startTime, start + 30.0f);
    }
    // A held key's repeats do not resume.
    Key(VK_ESCAPE);
    Send(WM_KEYDOWN, VK_ESCAPE, intptr_t{1} << 30);
    EXPECT_EQ(Screen(), ScreenState::Paused);
    // Enter on the lit Resume resumes too; Right (End Game is beside it here) then Enter
    // ends the game.
    Key(VK_RETURN);
    EXPECT_EQ(Screen(), ScreenState::Playing);
    Key(VK_ESCAPE);
    Key(VK_RIGHT);
    Key(VK_RETURN);
    EXPECT_EQ(Screen(), ScreenState::MainMenu);  // a score of 0 enters no table
}

TEST_F(MsgProcTest, KeysWalkTheMenusAndAKeyActsOnOneMenuOnly) {
    Start();
    frame_.platform.cursorX = frame_.platform.cursorY = 590;  // away from every button
    Key(VK_DOWN);   // lights New Game
    Key(VK_RIGHT);  // Options, beside it in the test's menu
    Key(VK_RETURN);
    ASSERT_EQ(Screen(), ScreenState::Options);
    // The Enter that opened the options did not also press their lit button.
    EXPECT_FALSE(optionsMenu().IsChecked("btnSound"));
    EXPECT_FALSE(optionsMenu().IsChecked("btnFullScreen"));
    // Entered by keyboard: the first button is lit; Right, Enter toggles "Sound effects".
    EXPECT_EQ(LitButton(optionsMenu()), 0);
    Key(VK_RIGHT);
    Key(VK_RETURN);
    EXPECT_TRUE(shell_->Options().IsOn(Option::Sound));
    EXPECT_EQ(Config("OPTIONS", "btnSound"), "1");
    Key(VK_ESCAPE);  // Back
    EXPECT_EQ(Screen(), ScreenState::MainMenu);
    EXPECT_EQ(LitButton(mainMenu()), 1) << "Options, the button that led away, is lit";
    Key(VK_LEFT);
    Key(VK_RETURN);  // New Game
    ASSERT_EQ(Screen(), ScreenState::SelectGame);
    Key(VK_ESCAPE);
    EXPECT_EQ(Screen(), ScreenState::MainMenu);
    Key(VK_RETURN);
    // Back, which led away last time, is lit; above it lies procStart2.
    EXPECT_EQ(LitButton(menus_[2]), 6);
    Key(VK_UP);
    Key(VK_SPACE);
    EXPECT_EQ(Screen(), ScreenState::Playing);
    EXPECT_EQ(Game().gameIndex, 1);
    // Escape on the main menu goes nowhere.
    shell_->SetScreen(ScreenState::MainMenu);
    Key(VK_ESCAPE);
    EXPECT_EQ(Screen(), ScreenState::MainMenu);
}

TEST_F(MsgProcTest, HighScoreKeysStepTheTablesUnlessANameIsTyped) {
    Start();
    shell_->SetScreen(ScreenState::HighScores);
    Game().gameIndex = 2;
    Key(VK_LEFT);
    EXPECT_EQ(Game().gameIndex, 1);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    EXPECT_EQ(Game().gameIndex, 3);
    // A name being typed takes the keys: Left is no step, Space no press, Enter saves.
    StartAndPause(*shell_, 3, 500);
    Click(spot::End);
    ASSERT_EQ(Screen(), ScreenState::HighScores);
    ASSERT_TRUE(scores_.IsNameEntryActive());
    Key(VK_LEFT);
    Key(VK_ESCAPE);  // Escape drops the name, the screen stays
    EXPECT_EQ(Game().gameIndex, 3);
    EXPECT_EQ(Screen(), ScreenState::HighScores);
    EXPECT_FALSE(scores_.IsNameEntryActive());
    Key(VK_ESCAPE);  // now Back
    EXPECT_EQ(Screen(), ScreenState::MainMenu);
}

TEST_F(MsgProcTest, AMenuShownAgainLightsOnlyTheButtonUnderThePointer) {
    Start();
    Click(spot::Options);  // main menu -> options; the click also ticks "Sound effects"
    ASSERT_EQ(Screen(), ScreenState::Options);
    Click(spot::CloseOptions);  // Back, with the pointer on the Back button
    ASSERT_EQ(Screen(), ScreenState::MainMenu);
    EXPECT_EQ(LitButton(mainMenu()), -1) << "no main-menu button lies under spot 5";
    // Into the options again with the pointer on "Options" (the options' "Sound" spot):
    // Back is not left lit from the last visit.
    Click(spot::Options);
    ASSERT_EQ(Screen(), ScreenState::Options);
    EXPECT_EQ(LitButton(optionsMenu()), 1);
    // The pause menu after a click on the in-game Pause button: nothing lit under it.
    shell_->SetScreen(ScreenState::Playing);
    menus_[4].HighlightFirst();
    Click(spot::Pause);
    ASSERT_EQ(Screen(), ScreenState::Paused);
    EXPECT_EQ(LitButton(menus_[4]), -1);
}

// ---- Game pad ---------------------------------------------------------------------

std::vector<int> PieceCells(const GameState& g) {
    std::vector<int> cells;
    for (int i = 0; i < g.piece.cellCount; ++i) {
        cells.push_back(g.piece.cells[i].x);
        cells.push_back(g.piece.cells[i].y);
        cells.push_back(g.piece.cells[i].colour);
    }
    return cells;
}

TEST_F(MsgProcTest, PadButtonsPlayAsTheirKeys) {
    Start();
    Frame(1.0f);
    for (int index : {0, 2}) {  // a classic game (A turns) and a colour game (A cycles)
        shell_->SetScreen(ScreenState::SelectGame);
        Click(spot::Start1 + index);
        float t = 1.0f;
        while (!(Game().piece.active && !Game().piece.entering) && t < 5.0f) {
            t += 1.0f / 60;
            Frame(t);
            AdvanceAnimations(Game(), 60.0f, false);
        }
        ASSERT_TRUE(Game().piece.active);
        // A does what the Up arrow does to the same piece.
        const GameState before = Game();
        Key(VK_GAMEPAD_A);
        const std::vector<int> byPad = PieceCells(Game());
        Game() = before;
        Key(VK_UP);
        EXPECT_EQ(byPad, PieceCells(Game())) << "game " << index;
        if (Game().piece.kind != kSquareKind || index != 0) {
            EXPECT_NE(byPad, PieceCells(before)) << "game " << index << ": A did nothing";
        }
        // B drops hard, Start pauses and resumes.
        Key(VK_GAMEPAD_B);
        EXPECT_TRUE(Game().piece.hardDrop);
        Key(VK_GAMEPAD_MENU);
        EXPECT_EQ(Screen(), ScreenState::Paused);
        Key(VK_GAMEPAD_MENU);
        EXPECT_EQ(Screen(), ScreenState::Playing);
    }
}

TEST_F(MsgProcTest, PadButtonsPressAndGoBackInTheMenus) {
    Start();
    frame_.platform.cursorX = frame_.platform.cursorY = 590;
    Key(VK_DOWN);         // the D-pad's Down: New Game lit
    Key(VK_GAMEPAD_A);    // pressed
    ASSERT_EQ(Screen(), ScreenState::SelectGame);
    Key(VK_GAMEPAD_B);    // back
    EXPECT_EQ(Screen(), ScreenState::MainMenu);
    Key(VK_RIGHT);
    Key(VK_GAMEPAD_MENU);  // Start presses too: Options
    EXPECT_EQ(Screen(), ScreenState::Options);
    Key(VK_GAMEPAD_A);     // ticks the first box, "Full screen" here: the toggle is asked for
    EXPECT_TRUE(optionsMenu().IsChecked("btnFullScreen"));
    Key(VK_GAMEPAD_B);
    EXPECT_EQ(Screen(), ScreenState::MainMenu);
}

TEST_F(MsgProcTest, APadPulledOutDuringPlayPausesTheGame) {
    struct Case {
        ScreenState before;
        uintptr_t change;
        ScreenState after;
    } cases[] = {
        {ScreenState::Playing, DBT_DEVICEREMOVECOMPLETE, ScreenState::Paused},
        {ScreenState::Playing, DBT_DEVICEARRIVAL, ScreenState::Playing},
        {ScreenState::MainMenu, DBT_DEVICEREMOVECOMPLETE, ScreenState::MainMenu},
        {ScreenState::Paused, DBT_DEVICEREMOVECOMPLETE, ScreenState::Paused},
    };
    Start();
    for (const auto& c : cases) {
        shell_->SetScreen(c.before);
        Game().now = 33.0f;
        Game().pauseTime = -1.0f;
        Send(WM_DEVICECHANGE, c.change);
        EXPECT_EQ(Screen(), c.after) << static_cast<int>(c.before) << " " << c.change;
        if (c.after != c.before) {
            EXPECT_FLOAT_EQ(Game().pauseTime, 33.0f);
        }
    }
}

TEST_F(MsgProcTest, HowToPlayOpensFromTheMainMenuAndGoesBack) {
    Start();
    Click(spot::Help);
    EXPECT_EQ(Screen(), ScreenState::Help);
    // The click that opened it was not also taken by its menu.
    EXPECT_EQ(LitButton(shell_->HelpMenu()), -1);
    Click(spot::CloseHelp);
    EXPECT_EQ(Screen(), ScreenState::MainMenu);
    // By keyboard: Left from New Game wraps to the row's last button, How to Play; Escape
    // goes back.
    frame_.platform.cursorX = frame_.platform.cursorY = 590;
    Key(VK_DOWN);
    Key(VK_LEFT);
    Key(VK_RETURN);
    ASSERT_EQ(Screen(), ScreenState::Help);
    EXPECT_EQ(LitButton(shell_->HelpMenu()), 0);  // its Back button, lit by the keyboard
    Key(VK_ESCAPE);
    EXPECT_EQ(Screen(), ScreenState::MainMenu);
    // Keys on the help screen play nothing.
    shell_->SetScreen(ScreenState::Help);
    Key('P');
    Key(VK_SPACE);  // presses Back
    EXPECT_EQ(Screen(), ScreenState::MainMenu);
}

}  // namespace
}  // namespace lumoratest
