// What a player does by accident costs nothing: the second half of a double-click that
// changed the screen, a way out of the name entry, keys still held from the game, Clear.
#include "AppTestKit.h"

#include "files/Language.h"
#include "game/Rules.h"

namespace lumoratest {
namespace {

class AccidentTest : public ShellFixture {};

// High Scores' Back and then, a moment later, a press where the main menu has Exit.
TEST_F(AccidentTest, TheSecondPressOfADoubleClickOnANewScreenDoesNothing) {
    struct Case {
        uint32_t afterMs;
        bool exits;
    } cases[] = {{0, false}, {150, false}, {499, false}, {500, true}, {900, true}};
    for (const auto& c : cases) {
        frame_.closes = 0;
        Start();
        shell_->SetScreen(ScreenState::HighScores);
        Click(spot::CloseScores);
        ASSERT_EQ(Screen(), ScreenState::MainMenu);
        frame_.platform.timeMs += c.afterMs;
        QuickClick(spot::Exit);
        EXPECT_EQ(frame_.closes, c.exits ? 1 : 0) << c.afterMs << " ms after the first click";
        // The guarded press still reaches the frame.
        EXPECT_EQ(frame_.frameMessages.back(), WM_LBUTTONDOWN);
    }
}

TEST_F(AccidentTest, OnlyAClickThatChangedTheScreenGuardsTheNext) {
    Start();
    // A screen shown by a key takes a click at once.
    shell_->SetScreen(ScreenState::HighScores);
    Key(VK_ESCAPE);
    ASSERT_EQ(Screen(), ScreenState::MainMenu);
    frame_.platform.timeMs += 10;
    QuickClick(spot::Exit);
    EXPECT_EQ(frame_.closes, 1);
    // A click that changes nothing leaves the next click free: two quick clicks on Sound
    // effects tick and untick it.
    shell_->SetScreen(ScreenState::Options);
    Click(spot::Sound);
    frame_.platform.timeMs += 100;
    QuickClick(spot::Sound);
    EXPECT_FALSE(optionsMenu().IsChecked("btnSound"));
    // The click that opens a screen still reaches its menu (the same message).
    shell_->SetScreen(ScreenState::MainMenu);
    Click(spot::Options);
    ASSERT_EQ(Screen(), ScreenState::Options);
    EXPECT_TRUE(optionsMenu().IsChecked("btnSound"));
    // A game started by a click: a quick second click is no Pause, a later one is.
    shell_->SetScreen(ScreenState::SelectGame);
    Click(spot::Start1);
    ASSERT_EQ(Screen(), ScreenState::Playing);
    frame_.platform.timeMs += 200;
    QuickClick(spot::Pause);
    EXPECT_EQ(Screen(), ScreenState::Playing);
    frame_.platform.timeMs += 400;
    QuickClick(spot::Pause);
    EXPECT_EQ(Screen(), ScreenState::Paused);
}

}  // namespace
}  // namespace lumoratest
