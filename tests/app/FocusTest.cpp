// The keyboard always has a place: which button a menu lights when it comes on screen.
#include "AppTestKit.h"

#include "game/Rules.h"

namespace lumoratest {
namespace {

class FocusTest : public ShellFixture {
protected:
    void PointerAt(int x, int y) {
        frame_.platform.cursorX = x;
        frame_.platform.cursorY = y;
    }
    static int Lit(const CMenu& menu) { return menu.HighlightedButton(); }
};

constexpr int kOutside = -40;     // the pointer left of and above the window
constexpr int kOverNothing = 590;  // inside, over no button of the test menus

// The main menu at the start: the button under the pointer, none when the pointer is over
// the picture elsewhere (a mouse player's), the first for Enter when it is outside.
TEST_F(FocusTest, TheFirstMenuLightsAButtonForEnterWhenThePointerIsOutside) {
    struct Case {
        int x, y;
        int lit;
    } cases[] = {{kOutside, kOutside, 0}, {900, 300, 0}, {kOverNothing, kOverNothing, -1}};
    for (const auto& c : cases) {
        PointerAt(c.x, c.y);
        Start();
        Frame(0.1f);
        EXPECT_EQ(Lit(mainMenu()), c.lit) << c.x << "," << c.y;
    }
    int x = 0, y = 0;
    SpotPixel(spot::Options, x, y);
    PointerAt(x, y);
    Start();
    Frame(0.1f);
    EXPECT_EQ(Lit(mainMenu()), 1) << "the button under the pointer";
    // The pointer known to be over another window, whatever its place says.
    frame_.platform.pointerOverWindow = false;
    Start();
    Frame(0.1f);
    EXPECT_EQ(Lit(mainMenu()), 0) << "the pointer over another window";
    frame_.platform.pointerOverWindow = true;
    // Enter presses what the outside pointer left lit.
    PointerAt(kOutside, kOutside);
    Start();
    Frame(0.1f);
    Key(VK_RETURN);
    EXPECT_EQ(Screen(), ScreenState::SelectGame);
}

// Menus the game brings by itself keep a lit button: the pause on focus loss, the menu
// after a game's end, the menu after the window's mode changed (the pointer then lands
// somewhere else on the picture, and that does not take the light either).
TEST_F(FocusTest, MenusTheGameBringsLightAButtonUnlessThePointerIsOnOne) {
    struct Case {
        const char* what;
        int x, y;
        int lit;  // in the menu shown
    } cases[] = {
        {"pointer outside", kOutside, kOutside, 0},
        {"pointer over no button", kOverNothing, kOverNothing, 0},
        {"pointer over End Game", 0, 0, 1},
    };
    for (const auto& c : cases) {
        Start();
        int x = c.x, y = c.y;
        if (c.lit == 1) SpotPixel(spot::End, x, y);
        // Focus lost during play: the pause menu.
        shell_->SetScreen(ScreenState::SelectGame);
        Click(spot::Start1);
        PointerAt(x, y);
        Send(WM_ACTIVATEAPP, 0);
        ASSERT_EQ(Screen(), ScreenState::Paused) << c.what;
        EXPECT_EQ(Lit(menus_[4]), c.lit) << "pause on focus loss, " << c.what;
        // The game's end: the main menu (a score of 0) lights New Game, pressed last.
        Key(VK_ESCAPE);  // resumes
        ASSERT_EQ(Screen(), ScreenState::Playing);
        Game().now = 10.0f;
        Game().gameOverTime = 0.0f;
        shell_->SetScreen(ScreenState::GameOver);
        PointerAt(c.x < 0 ? c.x : kOverNothing, c.y < 0 ? c.y : kOverNothing);
        Frame(12.0f);
        ASSERT_EQ(Screen(), ScreenState::MainMenu) << c.what;
        EXPECT_EQ(Lit(mainMenu()), 0) << "after the game's end, " << c.what;
    }
    // The window's mode changed on the options screen, the pointer now over no button.
    Start();
    shell_->SetScreen(ScreenState::Options);
    Click(spot::Sound);
    PointerAt(kOverNothing, kOverNothing);
    Send(WM_MOUSEMOVE);
    ASSERT_EQ(Lit(optionsMenu()), -1);
    Send(WM_COMMAND, IDM_TOGGLEFULLSCREEN);
    EXPECT_EQ(Lit(optionsMenu()), 1) << "Sound effects, pressed last";
    PointerAt(kOverNothing + 3, kOverNothing + 2);
    Send(WM_MOUSEMOVE);
    EXPECT_EQ(Lit(optionsMenu()), 1) << "the pointer landing elsewhere keeps the light";
    Key(VK_RETURN);
    EXPECT_FALSE(optionsMenu().IsChecked("btnSound")) << "Enter pressed it";
}

// Back to a menu by key: the button that led away from it is lit, not the first.
TEST_F(FocusTest, ComingBackByKeyLightsTheButtonThatLedAway) {
    struct Case {
        ScreenState away;
        int pressedSpot;  // clicked on the main menu to get away
        int lit;
    } cases[] = {{ScreenState::Options, spot::Options, 1},
                 {ScreenState::HighScores, spot::HighScores, 2},
                 {ScreenState::Help, spot::Help, 4}};
    for (const auto& c : cases) {
        Start();
        Click(c.pressedSpot);
        ASSERT_EQ(Screen(), c.away);
        PointerAt(kOverNothing, kOverNothing);
        Key(VK_ESCAPE);
        ASSERT_EQ(Screen(), ScreenState::MainMenu);
        EXPECT_EQ(Lit(mainMenu()), c.lit) << static_cast<int>(c.away);
    }
}

}  // namespace
}  // namespace lumoratest
