// The Controls screen and the keys of the player's choice in the application: binding by
// keyboard, a key moved between rows, Defaults, [KEYS] in config.ini and the menus.
#include "AppTestKit.h"

namespace lumoratest {
namespace {

class ControlsScreenTest : public ShellFixture {
protected:
    void ToControls() {
        shell_->SetScreen(ScreenState::Options);
        Click(spot::Controls);
        ASSERT_EQ(Screen(), ScreenState::Controls);
    }
    const std::vector<uint32_t>& Keys(KeyAction a) const { return shell_->Keys().Keys(a); }
};

TEST_F(ControlsScreenTest, EnterOnARowWaitsForTheNextKeyAndBindsIt) {
    Start();
    ToControls();
    // The screen came by a click: Defaults under the pointer is lit; Left lights the
    // Pause row beside it, Enter presses it.
    ASSERT_EQ(shell_->ControlsMenu().HighlightedButton(), spot::Defaults);
    Key(VK_LEFT);
    ASSERT_EQ(shell_->ControlsMenu().HighlightedButton(), spot::BindPause);
    Key(VK_RETURN);
    EXPECT_EQ(shell_->ControlsWaiting(), static_cast<int>(KeyAction::Pause));
    Send(WM_CHAR, 13);                          // the Enter's own character
    Send(WM_KEYDOWN, VK_RETURN, 1 << 30);       // and its repeat bind nothing
    EXPECT_EQ(shell_->ControlsWaiting(), static_cast<int>(KeyAction::Pause));
    Send(WM_KEYDOWN, VK_MENU);                  // Alt is no key to bind: still waiting
    EXPECT_EQ(shell_->ControlsWaiting(), static_cast<int>(KeyAction::Pause));
    Key('A');
    EXPECT_EQ(shell_->ControlsWaiting(), -1);
    EXPECT_EQ(Keys(KeyAction::Pause), std::vector<uint32_t>{'A'});
    EXPECT_EQ(Config("KEYS", "Pause"), "A");
    EXPECT_EQ(Config("KEYS", "Turn"), "Up, Clear, Num 5");
    EXPECT_EQ(Screen(), ScreenState::Controls);
    // Escape while waiting cancels, and only then leaves for Options.
    Click(spot::BindTurn);
    EXPECT_EQ(shell_->ControlsWaiting(), static_cast<int>(KeyAction::Turn));
    Key(VK_ESCAPE);
    EXPECT_EQ(shell_->ControlsWaiting(), -1);
    EXPECT_EQ(Keys(KeyAction::Turn), (std::vector<uint32_t>{VK_UP, VK_CLEAR, VK_NUMPAD0 + 5}));
    EXPECT_EQ(Screen(), ScreenState::Controls);
    Key(VK_ESCAPE);
    EXPECT_EQ(Screen(), ScreenState::Options);
}

TEST_F(ControlsScreenTest, AKeyBoundElsewhereMovesAndItsOldRowSaysSo) {
    Start();
    ToControls();
    Click(spot::BindTurn);
    Key('P');
    EXPECT_EQ(Keys(KeyAction::Turn), std::vector<uint32_t>{'P'});
    EXPECT_EQ(Keys(KeyAction::Pause), (std::vector<uint32_t>{VK_ESCAPE, VK_BACK, VK_PAUSE}));
    EXPECT_EQ(shell_->ControlsMovedFrom(), static_cast<int>(KeyAction::Pause));
    EXPECT_EQ(Config("KEYS", "Pause"), "Escape, Backspace, Pause");
    // Defaults puts the game's keys back, in the file too.
    Click(spot::Defaults);
    EXPECT_EQ(shell_->Keys(), KeyBindings::Defaults());
    EXPECT_EQ(shell_->ControlsMovedFrom(), -1);
    EXPECT_EQ(Config("KEYS", "Turn"), "Up, Clear, Num 5");
    EXPECT_EQ(Config("KEYS", "Pause"), "Escape, Backspace, P, Pause");
    // A click while a row waits cancels the wait and presses nothing.
    Click(spot::BindPause);
    Click(spot::CloseControls);
    EXPECT_EQ(shell_->ControlsWaiting(), -1);
    EXPECT_EQ(Screen(), ScreenState::Controls);
    Click(spot::CloseControls);
    EXPECT_EQ(Screen(), ScreenState::Options);
}

TEST_F(ControlsScreenTest, ConfigKeysAtStartWithUnknownNamesLogged) {
    Put("config.ini", "[KEYS]\nMoveLeft=A\nHardDrop=Space, Warp\n");
    Start();
    EXPECT_EQ(Keys(KeyAction::MoveLeft), std::vector<uint32_t>{'A'});
    EXPECT_EQ(Keys(KeyAction::HardDrop), std::vector<uint32_t>{VK_SPACE});
    EXPECT_EQ(Keys(KeyAction::MoveRight), std::vector<uint32_t>{VK_RIGHT});
    EXPECT_NE(Get("applog.htm").find("unknown key name 'Warp' ignored"), std::string::npos);
}

TEST_F(ControlsScreenTest, BoundKeysPlayPauseAndMoveInMenus) {
    Put("config.ini", "[KEYS]\nSoftDrop=S\nPause=Q\nTurn=W\nMoveRight=D\n");
    Start();
    // The main menu came by no key: S lights the first button as Down would; along the
    // test menu's one row of buttons D steps right as Right does, and W (Up) finds no button
    // above, as Up would not.
    Key('S');
    EXPECT_EQ(mainMenu().HighlightedButton(), 0);
    Key('D');
    EXPECT_EQ(mainMenu().HighlightedButton(), 1);
    Key('W');
    EXPECT_EQ(mainMenu().HighlightedButton(), 1);
    Key('D');
    EXPECT_EQ(mainMenu().HighlightedButton(), 2);
    // D steps the high-score tables as Right does.
    shell_->SetScreen(ScreenState::HighScores);
    Game().gameIndex = 1;
    Key('D');
    EXPECT_EQ(Game().gameIndex, 2);
    Key(VK_RIGHT);
    EXPECT_EQ(Game().gameIndex, 3);
    // In play Q pauses and resumes; P no longer does.
    shell_->SetScreen(ScreenState::SelectGame);
    Click(spot::Start1);
    ASSERT_EQ(Screen(), ScreenState::Playing);
    Key('P');
    EXPECT_EQ(Screen(), ScreenState::Playing);
    Key('Q');
    EXPECT_EQ(Screen(), ScreenState::Paused);
    Key('P');
    EXPECT_EQ(Screen(), ScreenState::Paused);
    Key('Q');
    EXPECT_EQ(Screen(), ScreenState::Playing);
    // Escape stays the menus' key: it still pauses and resumes.
    Key(VK_ESCAPE);
    EXPECT_EQ(Screen(), ScreenState::Paused);
    Key(VK_ESCAPE);
    EXPECT_EQ(Screen(), ScreenState::Playing);
}

// The option "Colour marks": off unless config.ini says so, on by its box, kept there.
TEST_F(ControlsScreenTest, ColourMarksFollowTheirBoxAndAreKept) {
    Start();
    EXPECT_FALSE(shell_->Options().IsOn(Option::ColourMarks));
    shell_->SetScreen(ScreenState::Options);
    Click(spot::ColourMarks);
    EXPECT_TRUE(shell_->Options().IsOn(Option::ColourMarks));
    EXPECT_EQ(Config("OPTIONS", "btnColourMarks"), "1");
    shell_.reset();  // a new shell with menus of its own, as at the next start
    Start();
    EXPECT_TRUE(shell_->Options().IsOn(Option::ColourMarks));
    shell_->SetScreen(ScreenState::Options);
    Click(spot::ColourMarks);
    EXPECT_FALSE(shell_->Options().IsOn(Option::ColourMarks));
}

}  // namespace
}  // namespace lumoratest
