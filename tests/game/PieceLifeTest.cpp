// What the player sees of a piece from its spawn to its lock: turns at the walls, held
// arrows, the slide-in's speed, the lock of a colour piece, and a fresh game.
#include <gtest/gtest.h>

#include <cmath>

#include "GameTestKit.h"
#include "game/Controls.h"

namespace lumora {
namespace {

using namespace lumoratest;

TEST(WallTurns, UprightBarNextToTheLeftWallTurnsAboutItsLowerCells) {
    // Only the pivots further down the bar leave every turned cell inside the glass.
    const struct {
        int x;
        std::vector<Place> expected;
    } cases[] = {
        {1, {{1, 12}, {2, 12}, {3, 12}, {4, 12}}},  // only the bottom cell (cell 3) fits
        {2, {{1, 11}, {2, 11}, {3, 11}, {4, 11}}},  // cell 2 is the first that fits
    };
    for (const auto& c : cases) {
        PlayFixture f;
        PlaceClassic(f.g, 1, c.x, 10);  // rows 9..12
        RotatePiece(f.g);
        EXPECT_EQ(PiecePlaces(f.g), c.expected) << "column " << c.x;
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(f.g.piece.cells[i].rotating) << "column " << c.x;
    }
}

// A piece sliding in with both arrows held, no fall tick due: nothing steers it.
TEST(HeldArrows, DoNotSteerAPieceWhileItSlidesIn) {
    for (GameKind kind : {GameKind::Classic, GameKind::ColorBlocks, GameKind::RotatedColorBlocks}) {
        for (uint32_t vk : {VK_LEFT, VK_RIGHT}) {
            PlayFixture f(kind);
            if (kind == GameKind::Classic)
                PlaceClassic(f.g, 6, 6, 2);
            else
                PlaceColour(f.g, {{6, 1}, {6, 2}, {6, 3}}, {0, 1, 2});
            f.g.piece.active = false;
            f.g.piece.entering = true;
            f.g.piece.entryProgress = 0.5f;
            f.g.now = 20.0f;
            f.g.lastFallTime = 20.0f;
            f.sv.keys[vk] = true;
            const auto before = PiecePlaces(f.g);
            if (kind == GameKind::Classic)
                UpdateClassic(f.g, f.sv);
            else
                UpdateColourKinds(f.g, f.sv);
            EXPECT_EQ(PiecePlaces(f.g), before) << static_cast<int>(kind) << " key " << vk;
            EXPECT_EQ(f.g.leftRepeatCount + f.g.rightRepeatCount, 0) << static_cast<int>(kind);
            // Once it is active the same held key moves it.
            f.g.piece.entering = false;
            f.g.piece.active = true;
            if (kind == GameKind::Classic)
                UpdateClassic(f.g, f.sv);
            else
                UpdateColourKinds(f.g, f.sv);
            EXPECT_NE(PiecePlaces(f.g), before) << static_cast<int>(kind) << " key " << vk;
        }
    }
}

TEST(HeldArrows, BothHeldAgainstAWallRightIsTakenFirst) {
    // The T spans cell 0's column and one each side. Right is polled before Left: against
    // the right wall Right is blocked and Left moves; against the left wall Right moves
    // and Left brings it back.
    const struct {
        int startX, endX;
    } cases[] = {{11, 10}, {2, 2}, {6, 6}};
    for (const auto& c : cases) {
        PlayFixture f;
        PlaceClassic(f.g, 6, c.startX, 10);
        f.sv.keys[VK_RIGHT] = true;
        f.sv.keys[VK_LEFT] = true;
        f.g.now = 3.0f;
        PollHeldKeys(f.g, f.sv);
        EXPECT_EQ(f.g.piece.cells[0].x, c.endX) << "from column " << c.startX;
    }
}

TEST(HeldArrows, AMoveDueExactlyAtTheDelayIsMadeThen) {
    // The design's held-key timing: the second move 0.225 s after the first, then one
    // every 0.025 s.
    const float firstDelay = 0.225f, interval = 0.025f;
    const struct {
        int count;
        float since;
        bool moves;
    } cases[] = {
        {1, firstDelay, true},
        {1, std::nextafter(firstDelay, 0.0f), false},
        {2, interval, true},
        {7, interval, true},
        {2, std::nextafter(interval, 0.0f), false},
    };
    for (uint32_t vk : {VK_LEFT, VK_RIGHT}) {
        for (const auto& c : cases) {
            PlayFixture f;
            PlaceClassic(f.g, 6, 6, 10);
            f.sv.keys[vk] = true;
            (vk == VK_LEFT ? f.g.leftRepeatCount : f.g.rightRepeatCount) = c.count;
            (vk == VK_LEFT ? f.g.lastLeftTime : f.g.lastRightTime) = 0.0f;
            f.g.now = c.since;  // since - 0 is exactly the value
            PollHeldKeys(f.g, f.sv);
            const int expected = c.moves ? (vk == VK_LEFT ? 5 : 7) : 6;
            EXPECT_EQ(f.g.piece.cells[0].x, expected) << "key " << vk << " count " << c.count << " after " << c.since;
        }
    }
}

// A classic game on the headless driver with the first piece active.
struct DrivenGame {
    HeadlessDriver d;
    explicit DrivenGame(int gameIndex = 0) {
        d.Start(gameIndex, 7);
        EXPECT_TRUE(d.RunUntil([&] { return d.state.piece.active; }, 600));
    }
    // Hard-drops the piece in play and runs until the next one has spawned.
    void DropAndWaitForSpawn() {
        HandleGameKey(d.state, d.services, WinMessage{WM_KEYDOWN, VK_SPACE, 0});
        ASSERT_TRUE(d.state.piece.hardDrop);
        ASSERT_TRUE(d.RunUntil([&] { return !d.state.piece.active; }, 600)) << "the dropped piece locks";
        ASSERT_TRUE(d.RunUntil([&] { return d.state.piece.entering; }, 600)) << "the next piece spawns";
    }
};

TEST(SlideIn, AfterAHardDropTheNextPieceSlidesInAtTheLevelSpeed) {
    for (int gameIndex : {0, 2, 4}) {  // classic and both colour kinds
        DrivenGame game(gameIndex);
        game.DropAndWaitForSpawn();
        EXPECT_FLOAT_EQ(game.d.state.fallSpeed, LevelFallSpeed(game.d.state.level)) << "game " << gameIndex;
        const double spawned = game.d.clock;
        ASSERT_TRUE(game.d.RunUntil([&] { return game.d.state.piece.active; }, 600));
        // (1.8 + 8) / 4 of the slide per second at level 1: about 0.41 s.
        EXPECT_NEAR(game.d.clock - spawned, 4.0 / 9.8, 2.0 / 60.0) << "game " << gameIndex;
    }
}

TEST(SlideIn, AHeldArrowKeepsRepeatingIntoTheNextPiece) {
    DrivenGame game;
    HeadlessDriver& d = game.d;
    d.SetKey(VK_RIGHT, true);
    d.RunFor(0.5f);  // repeating by now
    ASSERT_GE(d.state.rightRepeatCount, 3);
    game.DropAndWaitForSpawn();
    ASSERT_TRUE(d.RunUntil([&] { return d.state.piece.active; }, 600));
    const int x0 = d.state.piece.cells[0].x;
    // Already repeating: a move every 0.025 s at most once a frame, not the first delay
    // of a fresh press.
    d.RunFor(0.15f);
    EXPECT_GE(d.state.piece.cells[0].x - x0, 3) << "moves in the first 0.15 s of the new piece";
}

TEST(ColourLock, APieceLocksOnlyOnceItsFallHasFinishedAnimating) {
    for (int animating = 0; animating < 3; ++animating) {
        PlayFixture f(GameKind::ColorBlocks);
        PlaceColour(f.g, {{6, 18}, {6, 19}, {6, 20}}, {0, 1, 2});  // on the floor
        f.g.piece.cells[animating].falling = 1;
        f.g.piece.cells[animating].fallProgress = 0.5f;
        f.g.lastFallTime = 0.0f;
        f.g.now = 1.0f;  // a tick is due
        UpdateColourKinds(f.g, f.sv);
        EXPECT_TRUE(f.g.piece.active) << "cell " << animating << " still falls";
        EXPECT_TRUE(f.g.glass.settledCells.empty()) << "cell " << animating;
        EXPECT_EQ(f.sv.CountEffect(EffectLanded), 0);

        f.g.piece.cells[animating].falling = 0;
        f.g.now = 2.0f;
        UpdateColourKinds(f.g, f.sv);
        EXPECT_FALSE(f.g.piece.active) << "cell " << animating;
        EXPECT_EQ(SettledPlaces(f.g), (std::vector<Place>{{6, 18}, {6, 19}, {6, 20}}));
        EXPECT_EQ(f.sv.CountEffect(EffectLanded), 1);
    }
}

TEST(NewGame, StartsFromNoLinesNoScoreAndLevelOne) {
    for (int index = 0; index < 6; ++index) {
        GameState g;
        ScriptedServices sv;
        g.gameIndex = index;
        g.lines = 37;
        g.score = 4100;
        g.level = 5;
        StartGame(g, sv);
        EXPECT_EQ(g.lines, 0) << "game " << index;
        EXPECT_EQ(g.score, 0) << "game " << index;
        EXPECT_EQ(g.level, 1) << "game " << index;
    }
}

}  // namespace
}  // namespace lumora
