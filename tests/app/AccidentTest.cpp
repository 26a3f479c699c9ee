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

// A game ended from the pause menu with a score, on the high-score screen with its name
// being entered.
void EndWithAScore(GameShell& shell, int index, int score) {
    shell.FrameMove(5.0f);
    shell.Game().gameIndex = index;
    StartGame(shell.Game(), shell.Services());
    shell.Game().score = score;
    PauseGame(shell.Game(), shell.Services());
}

TEST_F(AccidentTest, ClosingTheWindowDuringTheNameEntryKeepsTheScore) {
    Put("config.ini", "[OPTIONS]\nPlayerName=Ida\n");
    Start();
    EndWithAScore(*shell_, 4, 320);
    Click(spot::End);
    ASSERT_TRUE(scores_.IsNameEntryActive());
    EXPECT_STREQ(scores_.GetEntry(4, 0).name, "Ida") << "the entry starts with the last name";
    Send(WM_CLOSE);
    ASSERT_GE(shell_->DeleteDeviceObjects(), 0);
    ASSERT_GE(shell_->FinalCleanup(), 0);
    CScores stored;
    ASSERT_TRUE(stored.LoadScores());
    EXPECT_EQ(stored.GetEntry(4, 0).score, 320u);
    EXPECT_STREQ(stored.GetEntry(4, 0).name, "Ida");
}

// Space, the hard drop, held down through the end of the game and the table's arrival.
TEST_F(AccidentTest, SpaceHeldThroughTheGameOverTypesNothing) {
    Start();
    EndWithAScore(*shell_, 1, 90);
    frame_.platform.keys[VK_SPACE] = true;
    Key(VK_SPACE);  // the press that ends the game: End Game is not lit, it drops nothing
    Click(spot::End);
    ASSERT_TRUE(scores_.IsNameEntryActive());
    const auto spaceRepeats = [this] {
        for (int i = 0; i < 12; ++i) {
            Send(WM_KEYDOWN, VK_SPACE, intptr_t{1} << 30);
            Send(WM_CHAR, ' ');
        }
    };
    spaceRepeats();
    // A letter typed while Space is still held: the blanks after it are not typed either.
    Key('A');
    Send(WM_CHAR, 'A');
    spaceRepeats();
    EXPECT_STREQ(scores_.GetEntry(1, 0).name, "A");
    frame_.platform.keys[VK_SPACE] = false;
    Send(WM_KEYUP, VK_SPACE);
    // Pressed afresh, Space types.
    Key(VK_SPACE);
    Send(WM_CHAR, ' ');
    Send(WM_CHAR, 'b');
    EXPECT_STREQ(scores_.GetEntry(1, 0).name, "A b");
}

int LitButton(const CMenu& menu) { return menu.HighlightedButton(); }

// Clear asks first, No lit; every answer but Yes keeps the tables, also while a name was
// being typed (that name is kept as well).
TEST_F(AccidentTest, ClearAsksAndOnlyYesClears) {
    struct Case {
        const char* how;
        std::vector<uint32_t> keys;  // after the question came
        int click;                   // a spot clicked after the keys, -1 for none
        bool cleared;
    } cases[] = {
        {"Enter on the lit No", {VK_RETURN}, -1, false},
        {"Escape", {VK_ESCAPE}, -1, false},
        {"a click on No", {}, spot::No, false},
        {"a click where the screen's buttons lie", {}, spot::CloseScores, false},
        {"Left to Yes, Enter", {VK_LEFT, VK_RETURN}, -1, true},
        {"a click on Yes", {}, spot::Yes, true},
    };
    for (const auto& c : cases) {
        Start();
        EndWithAScore(*shell_, 3, 250);
        Click(spot::End);
        Send(WM_CHAR, 'K');
        Click(spot::Clear);
        ASSERT_TRUE(shell_->AskingClear()) << c.how;
        EXPECT_EQ(LitButton(shell_->ConfirmMenu()), 1) << "No is lit";
        CScores stored;
        ASSERT_TRUE(stored.LoadScores());
        EXPECT_STREQ(stored.GetEntry(3, 0).name, "K") << "the name typed was kept first";
        for (uint32_t vk : c.keys) Key(vk);
        if (c.click >= 0) Click(c.click);
        EXPECT_EQ(Screen(), ScreenState::HighScores) << c.how;
        ASSERT_TRUE(stored.LoadScores());
        EXPECT_EQ(stored.GetEntry(3, 0).score, c.cleared ? 0u : 250u) << c.how;
        EXPECT_EQ(scores_.GetEntry(3, 0).score, c.cleared ? 0u : 250u) << c.how;
        if (c.click != spot::CloseScores) {
            EXPECT_FALSE(shell_->AskingClear()) << c.how;
            EXPECT_EQ(LitButton(menus_[3]), 0) << c.how << ": back on Clear";
        }
    }
}

// A pause key held down pauses once: the keyboard's repeats while it is held neither resume
// the game nor pause it again, so a long press (or a machine slow to see the key let go)
// leaves the game as the press did.
TEST_F(AccidentTest, APauseKeyHeldDownTogglesOnce) {
    Start();
    for (uint32_t vk : {uint32_t{VK_ESCAPE}, uint32_t{'P'}, uint32_t{VK_PAUSE}}) {
        shell_->SetScreen(ScreenState::SelectGame);
        Click(spot::Start1);
        ASSERT_EQ(Screen(), ScreenState::Playing) << vk;
        const auto held = [&] {
            for (int i = 0; i < 5; ++i) Send(WM_KEYDOWN, vk, intptr_t{1} << 30);
            Send(WM_KEYUP, vk);
        };
        Key(vk);
        held();
        EXPECT_EQ(Screen(), ScreenState::Paused) << vk;
        Key(vk);
        held();
        EXPECT_EQ(Screen(), ScreenState::Playing) << vk;
    }
}

}  // namespace
}  // namespace lumoratest
