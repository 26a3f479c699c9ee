#include <gtest/gtest.h>

#include "GameTestKit.h"
#include "game/Controls.h"

namespace lumoratest {
namespace {


struct KeyFixture : PlayFixture {
    KeyFixture(GameKind kind = GameKind::Classic) : PlayFixture(kind) { PlaceClassic(g, 6, 6, 10); }
    int X() const { return g.piece.cells[0].x; }
    void Poll(float t) {
        g.now = t;
        PollHeldKeys(g, sv);
    }
    void Key(uint32_t vk) { HandleGameKey(g, sv, WinMessage{WM_KEYDOWN, vk, 0}); }
};

TEST(HeldKeys, RightRepeatsAfterFirstDelayThenEveryInterval) {
    KeyFixture f;
    f.sv.keys[VK_RIGHT] = true;
    // (time, column of cell 0 after polling): a move at once, the next after 0.225 s,
    // then every 0.025 s, never more than one per poll.
    const struct { float t; int x; } script[] = {
        {10.000f, 7}, {10.100f, 7}, {10.220f, 7}, {10.230f, 8}, {10.250f, 8},
        {10.256f, 9}, {10.270f, 9}, {10.300f, 10}, {10.500f, 11}, {10.510f, 11},
    };
    for (const auto& s : script) {
        f.Poll(s.t);
        EXPECT_EQ(f.X(), s.x) << s.t;
    }
}

TEST(HeldKeys, CountGrowsWhenBlockedAndResetsOnRelease) {
    KeyFixture f;
    f.sv.keys[VK_LEFT] = true;
    PlaceClassic(f.g, 6, 2, 10);  // the T spans columns 1..3: blocked at once
    f.Poll(5.0f);
    EXPECT_EQ(f.X(), 2);
    EXPECT_EQ(f.g.leftRepeatCount, 1);
    f.Poll(5.3f);
    EXPECT_EQ(f.g.leftRepeatCount, 2);
    f.sv.keys[VK_LEFT] = false;
    f.Poll(5.31f);
    EXPECT_EQ(f.g.leftRepeatCount, 0);
}

TEST(HeldKeys, TwoTapsATenthApartGiveTwoMoves) {
    KeyFixture f;
    f.sv.keys[VK_RIGHT] = true;
    f.Poll(1.00f);
    f.sv.keys[VK_RIGHT] = false;
    f.Poll(1.05f);
    f.sv.keys[VK_RIGHT] = true;
    f.Poll(1.10f);
    EXPECT_EQ(f.X(), 8);
}

// Presses seen between two polls, as key-down messages with the key state afterwards.
TEST(HeldKeys, ATapLetGoBeforeThePollStillMovesOnce) {
    struct Case {
        const char* what;
        std::vector<WinMessage> between;  // key-downs handled before the poll
        bool heldAtPoll;
        bool entering;
        int moves;  // of the Right arrow, at the poll 0.1 s later
    } cases[] = {
        {"a tap", {{WM_KEYDOWN, VK_RIGHT, 1}}, false, false, 1},
        {"two taps in one frame: one move a frame", {{WM_KEYDOWN, VK_RIGHT, 1}, {WM_KEYDOWN, VK_RIGHT, 1}}, false, false, 1},
        {"an auto-repeat alone is no tap", {{WM_KEYDOWN, VK_RIGHT, intptr_t{1} << 30}}, false, false, 0},
        {"a tap while the piece slides in", {{WM_KEYDOWN, VK_RIGHT, 1}}, false, true, 0},
        {"let go and pressed again within a frame of a hold", {{WM_KEYDOWN, VK_RIGHT, 1}}, true, false, 1},
        {"no press", {}, false, false, 0},
    };
    for (const auto& c : cases) {
        KeyFixture f;
        // A hold under way: the first move made, the first repeat not yet due; it is let go
        // before the next poll.
        f.sv.keys[VK_RIGHT] = true;
        f.Poll(1.0f);
        ASSERT_EQ(f.X(), 7);
        f.g.piece.entering = c.entering;
        for (const WinMessage& m : c.between) HandleGameKey(f.g, f.sv, m);
        f.g.piece.entering = false;
        f.sv.keys[VK_RIGHT] = c.heldAtPoll;
        f.Poll(1.15f);
        EXPECT_EQ(f.X(), 7 + c.moves) << c.what;
        // A tap leaves no hold behind: the next poll moves only for a key still held.
        f.sv.keys[VK_RIGHT] = false;
        f.Poll(1.5f);
        EXPECT_EQ(f.X(), 7 + c.moves) << c.what << ", a poll later";
    }
    // A tap on Left too.
    KeyFixture f;
    HandleGameKey(f.g, f.sv, WinMessage{WM_KEYDOWN, VK_LEFT, 1});
    f.Poll(3.0f);
    EXPECT_EQ(f.X(), 5);
}

TEST(HeldKeys, LeftAndRightTogetherCancelInOneFrame) {
    KeyFixture f;
    f.sv.keys[VK_RIGHT] = true;
    f.sv.keys[VK_LEFT] = true;
    f.Poll(3.0f);
    EXPECT_EQ(f.X(), 6);
    EXPECT_TRUE(f.g.piece.cells[0].movingRight);
    EXPECT_TRUE(f.g.piece.cells[0].movingLeft);
}

TEST(DropSpeed, SoftDropByDownOrLeftButtonAndHardDrop) {
    const struct { bool down, lbutton, hard, entering; float speed; } cases[] = {
        {false, false, false, false, 1.8f}, {true, false, false, false, 35.0f}, {false, true, false, false, 35.0f},
        {false, false, true, false, 70.0f}, {true, false, true, false, 70.0f},
        {true, false, false, true, 9.0f},  // while entering the speed is left alone
        {false, false, true, true, 70.0f},
    };
    for (const auto& c : cases) {
        KeyFixture f;
        f.g.fallSpeed = 9.0f;
        f.sv.keys[VK_DOWN] = c.down;
        f.sv.keys[VK_LBUTTON] = c.lbutton;
        f.g.piece.hardDrop = c.hard;
        f.g.piece.entering = c.entering;
        f.g.piece.active = !c.entering;
        ApplyDropSpeed(f.g, f.sv);
        EXPECT_FLOAT_EQ(f.g.fallSpeed, c.speed) << c.down << c.lbutton << c.hard << c.entering;
    }
}

TEST(KeyPresses, TurnDropAndPauseKeys) {
    struct Case {
        uint32_t vk;
        GameKind kind;
        bool entering;
        bool turned, hardDrop, paused;
    };
    const Case cases[] = {
        {VK_UP, GameKind::Classic, false, true, false, false},
        {0x0C, GameKind::Classic, false, true, false, false},          // Clear
        {VK_NUMPAD0 + 5, GameKind::ColorBlocks, false, true, false, false},
        {VK_UP, GameKind::Classic, true, false, false, false},          // sliding in: nothing
        {VK_SPACE, GameKind::Classic, false, false, true, false},
        {VK_RETURN, GameKind::RotatedColorBlocks, false, false, true, false},
        {VK_SPACE, GameKind::Classic, true, false, false, false},
        {VK_ESCAPE, GameKind::Classic, true, false, false, true},
        {VK_BACK, GameKind::Classic, false, false, false, true},
        {'P', GameKind::ColorBlocks, false, false, false, true},
        {VK_PAUSE, GameKind::Classic, false, false, false, true},
        {VK_LEFT, GameKind::Classic, false, false, false, false},       // sideways only by polling
    };
    for (const Case& c : cases) {
        PlayFixture f(c.kind);
        if (c.kind == GameKind::Classic)
            PlaceClassic(f.g, 6, 6, 10);
        else
            PlaceColour(f.g, {{6, 5}, {6, 6}, {6, 7}}, {1, 2, 3});
        f.g.piece.entering = c.entering;
        f.g.piece.active = !c.entering;
        f.g.now = 42.0f;
        const auto places = PiecePlaces(f.g);
        HandleGameKey(f.g, f.sv, WinMessage{WM_KEYDOWN, c.vk, 0});
        const bool turned = c.kind == GameKind::Classic ? PiecePlaces(f.g) != places : f.g.piece.cells[0].colour == 3;
        EXPECT_EQ(turned, c.turned) << c.vk;
        EXPECT_EQ(f.g.piece.hardDrop, c.hardDrop) << c.vk;
        EXPECT_EQ(f.sv.screen == ScreenState::Paused, c.paused) << c.vk;
        if (c.paused) {
            EXPECT_EQ(f.g.pauseTime, 42.0f);
        }
        if (!c.turned && c.kind == GameKind::Classic) {
            EXPECT_EQ(PiecePlaces(f.g), places) << c.vk;
        }
    }
}

TEST(KeyPresses, PauseWithNoPieceAndNothingOutsidePlay) {
    PlayFixture f;
    HandleGameKey(f.g, f.sv, WinMessage{WM_KEYDOWN, VK_ESCAPE, 0});
    EXPECT_EQ(f.sv.screen, ScreenState::Paused);
    // Not playing: no key acts.
    PlayFixture g2;
    PlaceClassic(g2.g, 6, 6, 10);
    g2.sv.screen = ScreenState::GameOver;
    HandleGameKey(g2.g, g2.sv, WinMessage{WM_KEYDOWN, VK_SPACE, 0});
    HandleGameKey(g2.g, g2.sv, WinMessage{WM_KEYDOWN, VK_ESCAPE, 0});
    EXPECT_FALSE(g2.g.piece.hardDrop);
    EXPECT_EQ(g2.sv.screen, ScreenState::GameOver);
}

TEST(Mouse, DeadZoneOfFifteenPixelsOneColumnPerMessage) {
    const struct { int cursor; int x; } cases[] = {{400, 6}, {385, 6}, {384, 5}, {415, 6}, {416, 7}};
    for (const auto& c : cases) {
        KeyFixture f;
        f.g.pieceScreenX = 400;
        HandleMouseMove(f.g, f.sv, WinMessage{WM_MOUSEMOVE, 0, MakeLParam(0, 0)}, c.cursor);
        EXPECT_EQ(f.X(), c.x) << c.cursor;
    }
    // Steers an entering piece too, one column per message, until it has caught up.
    KeyFixture f;
    f.g.piece.entering = true;
    f.g.piece.active = false;
    const int cursor = 230;
    for (int n = 0; n < 20; ++n) {
        f.g.pieceScreenX = 100 + f.X() * 40;  // what the renderer would store
        HandleMouseMove(f.g, f.sv, WinMessage{WM_MOUSEMOVE, 0, 0}, cursor);
    }
    EXPECT_EQ(f.X(), 3);  // at screen x 220, within 15 pixels of the cursor
    f.sv.screen = ScreenState::Paused;
    f.g.pieceScreenX = 400;
    HandleMouseMove(f.g, f.sv, WinMessage{WM_MOUSEMOVE, 0, 0}, 0);
    EXPECT_EQ(f.X(), 3);  // not while paused
}

TEST(Mouse, RightButtonTurnsOrCyclesOnlyAnActivePieceInPlay) {
    KeyFixture f;
    const auto places = PiecePlaces(f.g);
    // Behind the pause menu or after the game the piece must not turn.
    for (ScreenState s : {ScreenState::Paused, ScreenState::GameOver, ScreenState::MainMenu}) {
        f.sv.screen = s;
        HandleRightButton(f.g, f.sv, WinMessage{WM_RBUTTONDOWN, 0, 0});
        EXPECT_EQ(PiecePlaces(f.g), places) << static_cast<int>(s);
    }
    f.sv.screen = ScreenState::Playing;
    HandleRightButton(f.g, f.sv, WinMessage{WM_RBUTTONDOWN, 0, 0});
    EXPECT_NE(PiecePlaces(f.g), places);

    PlayFixture c(GameKind::ColorBlocks);
    PlaceColour(c.g, {{6, 1}, {6, 2}, {6, 3}}, {1, 2, 3});
    c.g.piece.entering = true;
    HandlePlayerControls(c.g, c.sv, WinMessage{WM_RBUTTONDOWN, 0, 0}, 0);
    EXPECT_EQ(c.g.piece.cells[0].colour, 1);
    c.g.piece.entering = false;
    HandlePlayerControls(c.g, c.sv, WinMessage{WM_RBUTTONDOWN, 0, 0}, 0);
    EXPECT_EQ(c.g.piece.cells[0].colour, 3);
}

}  // namespace
}  // namespace lumoratest
