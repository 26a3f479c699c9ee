/*
 * Checks the classic rules: choosing, spawning, turning and moving a piece, removing rows and
 * scoring them, fall and lock timing, and animations. Tests set up a GameState by hand, usually
 * through PlayFixture, then call one rule function or a whole UpdateClassic. Time is whatever the
 * test writes into g.now, compared with lastFallTime and lockDeadline, so nothing waits for a real
 * clock. Rows count downwards from 1 to the floor at row 20, and columns run from 1 to 12.
 */
#include <gtest/gtest.h>

#include "GameTestKit.h"
#include "common/GlassPicture.h"
#include "game/Random.h"

namespace lumoratest {
namespace {


TEST(ClassicPiece, NextPieceNeverRepeatsKindOrColour) {
    GameState g;
    g.random.Seed(4242);
    ChooseClassicPiece(g);  // first piece: both drawn freely
    for (int n = 0; n < 2000; ++n) {
        // ChooseClassicPiece moves the next pair into the current one and draws a new next pair,
        // so the old preview has to be saved before the call.
        const int prevNextKind = g.nextKind, prevNextColour = g.nextColour;
        ASSERT_GE(g.curKind, 1);
        ASSERT_LE(g.curKind, 7);
        ASSERT_NE(g.nextKind, g.curKind);
        ASSERT_NE(g.nextColour, g.curColour);
        ASSERT_GE(g.nextColour, 0);
        ASSERT_LE(g.nextColour, 6);
        ChooseClassicPiece(g);
        ASSERT_EQ(g.curKind, prevNextKind) << "the previewed piece comes next";
        ASSERT_EQ(g.curColour, prevNextColour);
    }
}

TEST(ClassicPiece, SpawnIsBlockedByAnyOneTakenCell) {
    // Kind 1 at column 6, row 2 fills rows 1..4 of column 6.
    const struct { int x, y; bool blocked; } cases[] = {
        {6, 1, true}, {6, 2, true}, {6, 3, true}, {6, 4, true}, {5, 2, false}, {6, 5, false}, {7, 1, false},
    };
    for (const auto& c : cases) {
        PlayFixture f;
        Settle(f.g, c.x, c.y);
        // Set beforehand so that a successful spawn has to clear it; otherwise a new piece would
        // inherit the hard drop of the last one.
        f.g.piece.hardDrop = true;
        const bool placed = SpawnPiece(f.g, 1, 6, 2, 4);
        EXPECT_EQ(placed, !c.blocked) << c.x << "," << c.y;
        // A spawned piece is entering but not yet active; AdvanceAnimations makes it active once
        // the slide-in ends.
        EXPECT_FALSE(f.g.piece.active);
        EXPECT_EQ(f.g.piece.entering, !c.blocked);
        if (placed) {
            EXPECT_FALSE(f.g.piece.hardDrop);
            EXPECT_EQ(f.g.piece.entryProgress, 0.0f);
            EXPECT_EQ(PiecePlaces(f.g), (std::vector<Place>{{6, 1}, {6, 2}, {6, 3}, {6, 4}}));
        }
    }
}

TEST(ClassicPiece, RotationPivotsAndWallNudges) {
    struct Case {
        const char* name;
        int kind, x, y;
        std::vector<Place> obstacles;
        std::vector<Place> expected;  // empty: no turn
    };
    // The bar stands in rows 9 to 12 of column 12. Turned about any of its cells it would lie in
    // one of these rows and need column 11, which is taken, or column 13, which is outside the
    // glass.
    std::vector<Place> wall;  // columns 9..11 filled from row 5 to 14
    for (int x = 9; x <= 11; ++x)
        for (int y = 5; y <= 14; ++y) wall.emplace_back(x, y);
    // A turn about pivot (px,py) takes (x,y) to (px - (y - py), py + (x - px)). The T on the floor
    // covers (6,19) and columns 5 to 7 of row 20. About (6,20), its cell (7,20) would go to
    // (6,21), below the floor; about (6,19), the same cell goes to (5,20) and the whole turn fits.
    const Case cases[] = {
        {"bar in open space lies down", 1, 6, 10, {}, {{4, 10}, {5, 10}, {6, 10}, {7, 10}}},
        {"bar at the right wall turns about cell 1", 1, 12, 10, {}, {{9, 9}, {10, 9}, {11, 9}, {12, 9}}},
        {"bar with no pivot that fits stays", 1, 12, 10, wall, {}},
        {"square never turns", 7, 6, 10, {}, {}},
        {"T turns clockwise: cell right of the pivot goes below", 6, 6, 10, {}, {{6, 9}, {6, 10}, {6, 11}, {7, 10}}},
        {"T on the floor turns about cell 1", 6, 6, 20, {}, {{5, 18}, {5, 19}, {5, 20}, {6, 19}}},
    };
    for (const Case& c : cases) {
        PlayFixture f;
        for (auto [x, y] : c.obstacles) Settle(f.g, x, y);
        PlaceClassic(f.g, c.kind, c.x, c.y);
        const auto before = PiecePlaces(f.g);
        RotatePiece(f.g);
        if (c.expected.empty()) {
            EXPECT_EQ(PiecePlaces(f.g), before) << c.name;
            // A refused turn must not start the turning animation either, or the piece would be
            // drawn turning without having moved.
            for (int i = 0; i < 4; ++i) EXPECT_FALSE(f.g.piece.cells[i].rotating) << c.name;
        } else {
            EXPECT_EQ(PiecePlaces(f.g), c.expected) << c.name;
            for (int i = 0; i < 4; ++i) {
                EXPECT_TRUE(f.g.piece.cells[i].rotating) << c.name;
                EXPECT_EQ(f.g.piece.cells[i].rotateProgress, 0.0f);
            }
        }
    }
}

TEST(ClassicPiece, BarAlternatesUprightAndLying) {
    PlayFixture f;
    PlaceClassic(f.g, 1, 6, 10);
    for (int turn = 1; turn <= 4; ++turn) {
        RotatePiece(f.g);
        const auto p = PiecePlaces(f.g);
        // The first and last places share a row when the bar lies and a column when it stands;
        // checking both rules out any other shape.
        const bool lying = p[0].second == p[3].second;
        const bool upright = p[0].first == p[3].first;
        EXPECT_EQ(lying, turn % 2 == 1) << turn;
        EXPECT_EQ(upright, turn % 2 == 0) << turn;
    }
}

TEST(ClassicPiece, BlockedMoveLeavesPieceAndAnimationsUnchanged) {
    const struct { int x; bool left; int obstacleX; } cases[] = {
        {1, true, 0}, {11, false, 0}, {6, true, 5}, {6, false, 8},  // walls, then settled cells (kind 7 spans x..x+1)
    };
    for (const auto& c : cases) {
        PlayFixture f;
        // Row 11 is the lower row of the square, so a single taken cell beside one of its halves
        // must stop the whole piece.
        if (c.obstacleX) Settle(f.g, c.obstacleX, 11);
        PlaceClassic(f.g, 7, c.x, 10);
        // Gives one cell a half-finished slide, which a refused move must neither restart nor
        // finish.
        f.g.piece.cells[2].movingRight = 1;
        f.g.piece.cells[2].moveRightProgress = 0.5f;
        const auto before = PiecePlaces(f.g);
        if (c.left) MoveLeft(f.g); else MoveRight(f.g);
        EXPECT_EQ(PiecePlaces(f.g), before);
        EXPECT_EQ(f.g.piece.cells[2].moveRightProgress, 0.5f);
        EXPECT_FALSE(f.g.piece.cells[0].movingLeft);
    }
    PlayFixture f;
    PlaceClassic(f.g, 7, 6, 10);
    MoveLeft(f.g);
    EXPECT_EQ(PiecePlaces(f.g), (std::vector<Place>{{5, 10}, {5, 11}, {6, 10}, {6, 11}}));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(f.g.piece.cells[i].movingLeft);
}

TEST(ClassicGlass, FullRowsWithAGapAllGoInOneCall) {
    PlayFixture f;
    // Rows 18 and 20 are full, with row 19 between them. Cells above both drop two rows, so column
    // 7 goes from 16 and 17 to 18 and 19; row 19 drops one. The 24 vanishing cells are the two
    // rows of 12.
    f.g.glass = GlassOf(
        "......6.....\n"  // row 16
        "......6.....\n"
        "111111111111\n"
        "5.5.........\n"
        "222222222222\n");
    EXPECT_EQ(ClearFullLines(f.g), 2);
    EXPECT_EQ(SettledPlaces(f.g), (std::vector<Place>{{1, 20}, {3, 20}, {7, 18}, {7, 19}}));
    EXPECT_EQ(f.g.glass.vanishingCells.count(), 24);
    for (const CellRecord& c : f.g.glass.vanishingCells) EXPECT_EQ(c.fadeProgress, 0.0f);
    for (const CellRecord& c : f.g.glass.settledCells) EXPECT_TRUE(c.falling);
    EXPECT_EQ(ClearFullLines(f.g), 0);
}

TEST(ClassicGlass, RowsRemovedAtOnceScoreByTheirNumber) {
    // Rows removed together earn more than the same rows one by one: two give 250, not 200. Score
    // and lines start above zero to show that the gain is added, and one removal effect covers all
    // the rows.
    const struct { int rows; int points; } cases[] = {{1, 100}, {2, 250}, {3, 400}, {4, 600}};
    for (const auto& c : cases) {
        PlayFixture f;
        for (int y = kGlassRows - c.rows + 1; y <= kGlassRows; ++y) SettleRow(f.g, y);
        Settle(f.g, 4, 10);  // drops by the number of rows
        f.g.score = 7;
        f.g.lines = 3;
        f.g.now = f.g.lastFallTime = 5.0f;  // no fall tick, no piece: only the rows act
        UpdateClassic(f.g, f.sv);
        EXPECT_EQ(f.g.score, 7 + c.points) << c.rows;
        EXPECT_EQ(f.g.lines, 3 + c.rows) << c.rows;
        EXPECT_EQ(f.sv.effects, std::vector<int>{EffectRemoved}) << c.rows;
        EXPECT_EQ(SettledPlaces(f.g), (std::vector<Place>{{4, 10 + c.rows}})) << c.rows;
    }
}

TEST(ClassicGlass, FallBySpeedStepsFloorOfSpeedOverFrameRate) {
    // Rows per call are the speed divided by the frame rate, rounded down but at least 1: 70/30
    // gives 2, 35/10 gives 3, and 1.8/60 would give 0 but still moves 1.
    const struct { float speed, rate; int rows; } cases[] = {
        {70, 30, 2}, {70, 60, 1}, {35, 10, 3}, {1.8f, 60, 1}, {70, 0, 1},  // 0: not yet measured, the assumed 60 frames/s
    };
    for (const auto& c : cases) {
        PlayFixture f;
        PlaceClassic(f.g, 1, 6, 5);
        f.g.fallSpeed = c.speed;
        f.g.frameRate = c.rate;
        EXPECT_TRUE(FallBySpeed(f.g));
        EXPECT_EQ(f.g.piece.cells[0].y, 5 + c.rows) << c.speed << "/" << c.rate;
    }
    PlayFixture f;  // stopped by the floor after one of two steps
    PlaceClassic(f.g, 1, 6, 17);
    f.g.fallSpeed = 70;
    f.g.frameRate = 30;
    // The bar covers rows 16 to 19, so its first step reaches row 20 and the second is refused.
    // The result is false although the piece did move.
    EXPECT_FALSE(FallBySpeed(f.g));
    EXPECT_EQ(f.g.piece.cells[0].y, 18);
}

// Runs the classic update at a time, with all piece animations finished beforehand.
void ClassicFrame(PlayFixture& f, float t) {
    // A falling flag left set would hold off both the landing and the lock. Tests that need one
    // set it and call UpdateClassic directly.
    for (int i = 0; i < 4; ++i) f.g.piece.cells[i].falling = 0;
    f.g.now = t;
    UpdateClassic(f.g, f.sv);
}

TEST(ClassicTiming, FallTickNeedsStrictlyMoreThanTheInterval) {
    PlayFixture f;
    PlaceClassic(f.g, 1, 6, 5);
    f.g.fallSpeed = 2.0f;  // interval 0.5 s, exact in floats
    f.g.lastFallTime = 1.0f;
    ClassicFrame(f, 1.5f);
    EXPECT_EQ(f.g.piece.cells[0].y, 5);
    EXPECT_EQ(f.g.lastFallTime, 1.0f);
    // Each update leaves the level's own speed in fallSpeed, as the 1.8 below shows, so 2.0 has to
    // be set again. The tick still uses the value found on entry: 0.5001 s is enough for 2.0 but
    // not for 1.8.
    f.g.fallSpeed = 2.0f;
    ClassicFrame(f, 1.5001f);
    EXPECT_EQ(f.g.piece.cells[0].y, 6);
    // Level 1: more than about 0.556 s.
    EXPECT_FLOAT_EQ(f.g.fallSpeed, 1.8f);
    ClassicFrame(f, 1.5001f + 0.5550f);
    EXPECT_EQ(f.g.piece.cells[0].y, 6);
    ClassicFrame(f, 1.5001f + 0.5560f);
    EXPECT_EQ(f.g.piece.cells[0].y, 7);
}

TEST(ClassicTiming, LockWaitsForDelayAndFallAnimation) {
    PlayFixture f;
    PlaceClassic(f.g, 7, 6, 19);  // resting on the floor
    f.g.lastFallTime = 0;
    ClassicFrame(f, 1.0f);  // landing tick
    ASSERT_TRUE(f.g.lockPending);
    EXPECT_EQ(f.sv.CountEffect(EffectLanded), 1);
    // The landing tick at 1.0 sets the deadline 0.1 s ahead.
    EXPECT_FLOAT_EQ(f.g.lockDeadline, 1.1f);
    ClassicFrame(f, f.g.lockDeadline);  // not strictly after the deadline
    EXPECT_TRUE(f.g.piece.active);
    f.g.piece.cells[1].falling = 1;  // a fall animation still running holds the lock
    f.g.now = 1.2f;
    UpdateClassic(f.g, f.sv);
    EXPECT_TRUE(f.g.piece.active);
    // The time is still 1.2, as in the refused frame before; with the falling flag cleared the
    // piece now locks, which shows that the flag alone held it.
    ClassicFrame(f, 1.2f);
    EXPECT_FALSE(f.g.piece.active);
    EXPECT_FALSE(f.g.lockPending);
    EXPECT_EQ(f.g.score, 5);
    EXPECT_EQ(SettledPlaces(f.g), (std::vector<Place>{{6, 19}, {6, 20}, {7, 19}, {7, 20}}));
}

TEST(ClassicTiming, LandedTickWhileFallAnimatesDoesNotStartLock) {
    PlayFixture f;
    PlaceClassic(f.g, 7, 6, 19);
    // One cell still falling is enough to put off the landing, so neither the effect nor the lock
    // delay begins.
    f.g.piece.cells[0].falling = 1;
    f.g.now = 1.0f;
    UpdateClassic(f.g, f.sv);
    EXPECT_FALSE(f.g.lockPending);
    EXPECT_EQ(f.sv.CountEffect(EffectLanded), 0);
}

TEST(ClassicTiming, PieceSlidOffALedgeDoesNotLockAndFallsOn) {
    PlayFixture f;
    Settle(f.g, 5, 15);
    Settle(f.g, 6, 15);
    PlaceClassic(f.g, 7, 5, 13);  // square on the two-cell ledge
    f.g.lastFallTime = 0;
    ClassicFrame(f, 1.0f);
    ASSERT_TRUE(f.g.lockPending);
    MoveRight(f.g);  // still half on the ledge
    MoveRight(f.g);  // now over the gap
    ASSERT_TRUE(CanStepDown(f.g));
    // The landing tick was at 1.0 and the interval is about 0.556 s, so no tick is due at 1.3. The
    // lock is skipped because the piece can step down, yet it stays pending until the tick at 1.6
    // moves the piece.
    ClassicFrame(f, 1.3f);  // past the deadline, but the piece can fall
    EXPECT_TRUE(f.g.piece.active);
    EXPECT_TRUE(f.g.lockPending);
    ClassicFrame(f, 1.6f);  // next tick moves it and clears the pending lock
    EXPECT_EQ(f.g.piece.cells[0].y, 14);
    EXPECT_FALSE(f.g.lockPending);
    EXPECT_EQ(f.g.score, 0);
}

TEST(ClassicAnimations, StepsDurationsAndFlags) {
    PlayFixture f;
    PlaceClassic(f.g, 6, 6, 10);
    f.g.piece.active = false;
    f.g.piece.entering = true;
    f.g.piece.entryProgress = 0;
    f.g.fallSpeed = LevelFallSpeed(1);
    int frames = 0;
    // The limit of 1000 frames makes a flag that does not clear fail the checks below instead of
    // hanging the test.
    while (f.g.piece.entering && frames < 1000) {
        AdvanceAnimations(f.g, 60.0f, false);
        ++frames;
    }
    // The slide-in lasts 4 / (fallSpeed + 8) s, about 0.41 s at level 1.
    EXPECT_NEAR(frames / 60.0, 4.0 / 9.8, 1.5 / 60.0);
    EXPECT_TRUE(f.g.piece.active);
    EXPECT_EQ(f.g.piece.entryProgress, 1.0f);

    // A turn lasts 0.1 s; its flag clears on the step that would reach 1.
    RotatePiece(f.g);
    int turnFrames = 0;
    while (f.g.piece.cells[0].rotating && turnFrames < 1000) {
        AdvanceAnimations(f.g, 60.0f, false);
        ++turnFrames;
    }
    EXPECT_NEAR(turnFrames, 6, 1);
    EXPECT_LT(f.g.piece.cells[0].rotateProgress, 1.0f);

    // Settled falls take 1/3 s; vanishing cells fade in 2/3 s and stand still while paused.
    Settle(f.g, 1, 20);
    f.g.glass.settledCells[0].falling = 1;
    // Added before the loop so that the fall and the fade run together. The fade therefore spans
    // both loops, and their frames are summed at the end: about 40 at 60 frames per second.
    f.g.glass.vanishingCells.Append(MakeCell(2, 20));
    int fallFrames = 0;
    while (f.g.glass.settledCells[0].falling && fallFrames < 1000) {
        AdvanceAnimations(f.g, 60.0f, false);
        ++fallFrames;
    }
    EXPECT_NEAR(fallFrames, 20, 1);
    ASSERT_EQ(f.g.glass.vanishingCells.count(), 1);
    const float fade = f.g.glass.vanishingCells[0].fadeProgress;
    EXPECT_GT(fade, 0.0f);
    AdvanceAnimations(f.g, 60.0f, true);
    EXPECT_EQ(f.g.glass.vanishingCells[0].fadeProgress, fade);
    int more = 0;
    while (!f.g.glass.vanishingCells.empty() && more < 1000) {
        AdvanceAnimations(f.g, 60.0f, false);
        ++more;
    }
    EXPECT_NEAR((fallFrames + more) / 60.0, 2.0 / 3.0, 2.5 / 60.0);
}

TEST(ClassicAnimations, ZeroFrameRateIsGuarded) {
    PlayFixture f;
    PlaceClassic(f.g, 6, 6, 10);
    MoveLeft(f.g);
    AdvanceAnimations(f.g, 0.0f, false);
    EXPECT_TRUE(f.g.piece.cells[0].movingLeft);
    // A rate of 0 is replaced by the assumed one, giving a step of 24/60 = 0.4. The slide is then
    // still running after one call, where dividing by zero would have ended it at once.
    EXPECT_FLOAT_EQ(f.g.piece.cells[0].moveLeftProgress, 24.0f / kAssumedFrameRate);
}

}  // namespace
}  // namespace lumoratest
