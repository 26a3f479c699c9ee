/*
 * Checks the colour games: how settled cells fall, how runs of equal colour are found and removed,
 * and how a piece spawns, locks and cycles its colours. Tests build a glass by hand, set the time
 * in the state and call either one step or UpdateColourKinds, which ties the steps together. A run
 * is first marked, removed about 0.3 s later and handed to the vanishing cells; what hung above it
 * then falls and may form a new run. Cells still falling take no part in matching, and they hold
 * back the next piece. Animations must therefore be advanced between updates, or the heap never
 * comes to rest.
 */
#include <gtest/gtest.h>

#include "GameTestKit.h"
#include "common/GlassPicture.h"

namespace lumoratest {
namespace {


// Rows 15..20 full with colours (x + 2y) mod 6: no two neighbours in any of the four
// directions share a colour, so nothing matches until a test paints a run with colour 6.
constexpr const char* kNoRuns =
    "123450123450\n"  // row 15
    "345012345012\n"
    "501234501234\n"
    "123450123450\n"
    "345012345012\n"
    "501234501234\n";  // row 20

// Changes the colour of a cell that is already settled, leaving its place in the list alone. The
// fatal check leaves only this helper, so after a failure the calling test still runs on.
void Paint(GameState& g, int x, int y, int colour) {
    const int i = g.glass.settledCells.FirstAt(x, y);
    ASSERT_GE(i, 0);
    g.glass.settledCells[i].colour = colour;
}

// A colour game in play whose piece is sliding in, so no tick spawns or locks.
struct ColourFixture : PlayFixture {
    ColourFixture(GameKind kind = GameKind::ColorBlocks) : PlayFixture(kind) {
        PlaceColour(g, {{6, 1}, {6, 2}, {6, 3}}, {0, 1, 2});
        g.piece.active = false;
        g.piece.entering = true;
    }
    // One frame of play at time t: the colour update, then the settled and vanishing steps.
    void Frame(float t) {
        g.now = t;
        UpdateColourKinds(g, sv);
        // The rate of 60 matches callers that step t by 1/60 s, which keeps the animations in step
        // with the clock. Without this step a falling flag would stay set and block further falls
        // and matches.
        for (CellRecord& c : g.glass.settledCells) AdvanceSettledFall(c, 60.0f);
        AdvanceVanishing(g, 60.0f);
    }
};

TEST(ColourGravity, ListOrderDecidesWhoFallsFirst) {
    // Two cells stacked over two empty rows: the lower one first in the list lets the
    // upper one follow in the same pass; the other order moves only the lower one.
    const struct { bool lowerFirst; int lowerY, upperY; } cases[] = {{true, 19, 18}, {false, 19, 17}};
    for (const auto& c : cases) {
        GameState g;
        if (c.lowerFirst) {
            Settle(g, 1, 18, 1);
            Settle(g, 1, 17, 2);
        } else {
            Settle(g, 1, 17, 2);
            Settle(g, 1, 18, 1);
        }
        FallSettled(g);
        ASSERT_NE(SettledAt(g, 1, c.lowerY), nullptr);
        EXPECT_EQ(SettledAt(g, 1, c.lowerY)->colour, 1);
        ASSERT_NE(SettledAt(g, 1, c.upperY), nullptr);
        EXPECT_EQ(SettledAt(g, 1, c.upperY)->colour, 2);
        FallSettled(g);  // falling cells wait for their animation
        // Only the lower cell is checked again. In the second case the upper one has not started
        // to fall and may follow in this pass.
        ASSERT_NE(SettledAt(g, 1, c.lowerY), nullptr);
        EXPECT_EQ(SettledAt(g, 1, c.lowerY)->colour, 1);
    }
}

TEST(ColourGravity, RestingColumnAndHeapMoving) {
    GameState g;
    EXPECT_FALSE(IsHeapMoving(g));
    Settle(g, 2, 20);
    Settle(g, 2, 19);
    // A column rests when it is filled from the asked row down to the bottom and none of those
    // cells is falling.
    EXPECT_TRUE(IsRestingColumn(g, 2, 19));
    EXPECT_FALSE(IsRestingColumn(g, 2, 18));  // empty
    EXPECT_FALSE(IsRestingColumn(g, 0, 20));  // outside
    EXPECT_FALSE(IsHeapMoving(g));
    // One falling cell is enough to unsettle the cells above it and the heap as a whole.
    g.glass.settledCells[0].falling = 1;
    EXPECT_FALSE(IsRestingColumn(g, 2, 19));
    EXPECT_TRUE(IsHeapMoving(g));
    g.glass.settledCells[0].falling = 0;
    // No animation runs for this cell, yet a gap below it already counts as movement.
    Settle(g, 4, 12);  // hanging over empty rows
    EXPECT_TRUE(IsHeapMoving(g));
}

TEST(ColourMatches, RunsInAllFourDirectionsOnlyAmongRestingCells) {
    struct Case {
        const char* name;
        std::vector<Place> run;
        bool matches;
        // Columns start at 1, so a first value of 0 means that the case has no such place.
        Place hole{0, 0};      // a place emptied under the run
        Place falling{0, 0};   // a run cell still animating a fall
    };
    const Case cases[] = {
        {"right", {{2, 18}, {3, 18}, {4, 18}}, true},
        {"down", {{2, 16}, {2, 17}, {2, 18}}, true},
        {"down-right", {{2, 16}, {3, 17}, {4, 18}}, true},
        {"up-right", {{2, 18}, {3, 17}, {4, 16}}, true},
        {"two only", {{2, 18}, {3, 18}}, false},
        {"over a hole", {{2, 16}, {3, 16}, {4, 16}}, false, {3, 19}},
        {"one still falling", {{2, 18}, {3, 18}, {4, 18}}, false, {0, 0}, {4, 18}},
    };
    for (const Case& c : cases) {
        ColourFixture f;
        f.g.glass = GlassOf(kNoRuns);
        if (c.hole.first) {
            const int hole = f.g.glass.settledCells.FirstAt(c.hole.first, c.hole.second);
            ASSERT_GE(hole, 0) << c.name;
            f.g.glass.settledCells.RemoveAt(hole);
        }
        for (auto [x, y] : c.run) Paint(f.g, x, y, 6);
        if (c.falling.first) {
            const int falling = f.g.glass.settledCells.FirstAt(c.falling.first, c.falling.second);
            ASSERT_GE(falling, 0) << c.name;
            f.g.glass.settledCells[falling].falling = 1;
        }
        f.g.now = 1.0f;
        // The first call only marks the run and counts it in lines, so it reports no removed
        // cells.
        EXPECT_EQ(FindAndRemoveMatches(f.g), 0) << c.name;
        for (auto [x, y] : c.run) {
            const CellRecord* cell = SettledAt(f.g, x, y);
            ASSERT_NE(cell, nullptr) << c.name << " " << x << "," << y;
            EXPECT_EQ(cell->marked != 0, c.matches) << c.name;
        }
        EXPECT_EQ(f.g.lines, c.matches ? 1 : 0) << c.name;
        // The marks date from 1.0: after 0.29 s the cells must still be there, after 0.31 s they
        // go. Only the removal raises chainCount.
        f.g.now = 1.29f;
        EXPECT_EQ(FindAndRemoveMatches(f.g), 0) << c.name;
        f.g.now = 1.31f;
        EXPECT_EQ(FindAndRemoveMatches(f.g), c.matches ? 3 : 0) << c.name;
        EXPECT_EQ(f.g.glass.vanishingCells.count(), c.matches ? 3 : 0) << c.name;
        EXPECT_EQ(f.g.chainCount, c.matches ? 1 : 0) << c.name;
        EXPECT_EQ(f.g.lines, c.matches ? 1 : 0) << "marked starts are not counted again: " << c.name;
    }
}

// Each cell that starts three in a row counts as a line. The 6s in columns 3 to 6 have starts at 3
// and 4, which makes two. The score goes by cells instead, 4 * 10 = 40, and comes only with the
// removal.
TEST(ColourMatches, RunOfFourCountsTwoAndScoresForty) {
    ColourFixture f;
    f.g.glass = GlassOf("126666123450\n");
    f.Frame(1.0f);
    EXPECT_EQ(f.g.lines, 2);
    EXPECT_EQ(f.g.score, 0);
    f.Frame(1.31f);
    EXPECT_EQ(f.g.glass.vanishingCells.count(), 4);
    EXPECT_EQ(f.g.lines, 2);
    EXPECT_EQ(f.g.score, 40);
    EXPECT_EQ(f.sv.effects, std::vector<int>{EffectRemoved});
}

TEST(ColourMatches, TwoCellsRemovedAlonePlaySoundButScoreNothing) {
    ColourFixture f;
    Settle(f.g, 1, 20, 6);
    Settle(f.g, 2, 20, 6);
    // Marked by hand, because matching never marks fewer than three cells. The removal still plays
    // its sound and raises the chain, but two cells earn no points.
    for (CellRecord& c : f.g.glass.settledCells) {
        c.marked = 1;
        c.markTime = 1.0f;
    }
    f.Frame(1.31f);
    EXPECT_TRUE(f.g.glass.settledCells.empty());
    EXPECT_EQ(f.g.score, 0);
    EXPECT_EQ(f.g.chainCount, 1);
    EXPECT_EQ(f.sv.effects, std::vector<int>{EffectRemoved});
}

TEST(ColourMatches, CascadeInOnePieceCycleScoresDouble) {
    ColourFixture f;
    // The 5s of column 3 go first (10 per cell), the 6 drops into row 20 and completes a
    // second run (20 per cell).
    f.g.glass = GlassOf(
        "..6.........\n"
        "..5.........\n"
        "..5.........\n"
        "665401234012\n");
    // About five seconds of frames, enough for both removals and the fall from row 17 to row 20
    // between them. The piece keeps sliding in throughout, so no lock resets the chain.
    for (int frame = 0; frame <= 300; ++frame) f.Frame(1.0f + frame / 60.0f);
    EXPECT_EQ(f.g.score, 30 + 60);
    EXPECT_EQ(f.g.chainCount, 2);
    EXPECT_EQ(f.g.lines, 2);
    EXPECT_EQ(f.sv.CountEffect(EffectRemoved), 2);
    // The glass starts with 3 + 12 = 15 cells and loses two runs of three.
    EXPECT_EQ(f.g.glass.settledCells.count(), 9);
}

TEST(ColourPiece, LyingPieceOverAGapLocksAndItsMiddleFallsAloneBeforeTheNextSpawn) {
    PlayFixture f(GameKind::RotatedColorBlocks);
    Settle(f.g, 5, 19);
    Settle(f.g, 5, 20);
    Settle(f.g, 7, 19);
    Settle(f.g, 7, 20);
    PlaceColour(f.g, {{5, 18}, {6, 18}, {7, 18}}, {1, 2, 3});
    // Far enough in the past that a fall step is due in the very first frame. The chain of 4 set
    // next lets the reset by the lock be seen.
    f.g.lastFallTime = 0;
    f.g.chainCount = 4;
    std::vector<float> moves;  // times at which the middle cell changed row
    int lastY = 18;
    float spawnTime = -1;
    for (int frame = 0; frame < 600 && spawnTime < 0; ++frame) {
        f.g.now = 1.0f + frame / 60.0f;
        UpdateColourKinds(f.g, f.sv);
        AdvanceAnimations(f.g, 60.0f, false);
        // Stays null until the piece locks. Column 6 holds no other settled cell, so the column
        // alone identifies the middle one.
        const CellRecord* mid = nullptr;
        for (const CellRecord& c : f.g.glass.settledCells)
            if (c.x == 6) mid = &c;
        if (mid && mid->y != lastY) {
            moves.push_back(f.g.now);
            lastY = mid->y;
        }
        // An entering piece here can only be the next one, and by then the middle cell must lie at
        // the bottom with its animation finished.
        if (f.g.piece.entering) {
            spawnTime = f.g.now;
            ASSERT_NE(mid, nullptr);
            EXPECT_EQ(mid->y, 20);
            EXPECT_FALSE(mid->falling);
        }
    }
    EXPECT_EQ(f.sv.CountEffect(EffectLanded), 1);
    EXPECT_EQ(f.g.score, 5);
    EXPECT_EQ(f.g.chainCount, 0);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_FLOAT_EQ(moves[0], 1.0f);  // at once, in the locking frame
    // A settled cell falls one row in a third of a second; the tolerance is one and a half frames.
    EXPECT_NEAR(moves[1] - moves[0], 1.0f / 3.0f, 1.5f / 60.0f);
    EXPECT_GT(spawnTime, moves[1]);
}

TEST(ColourPiece, NoSpawnWhileTheHeapMoves) {
    ColourFixture f;
    f.g.piece.entering = false;  // no piece
    Settle(f.g, 3, 10, 4);
    f.g.lastFallTime = 0;
    float spawnTime = -1;
    int ticksWhileMoving = 0;
    for (int frame = 0; frame < 1200 && spawnTime < 0; ++frame) {
        // Both values must be read before the frame, which may change them. A changed lastFallTime
        // with no piece entering shows a tick that passed without a spawn.
        const float before = f.g.lastFallTime;
        const bool moving = IsHeapMoving(f.g);
        f.Frame(1.0f + frame / 60.0f);
        if (f.g.lastFallTime != before && moving && !f.g.piece.entering) ++ticksWhileMoving;
        if (f.g.piece.entering) spawnTime = f.g.now;
    }
    ASSERT_GT(spawnTime, 0.0f);
    EXPECT_GE(ticksWhileMoving, 4);
    ASSERT_NE(SettledAt(f.g, 3, 20), nullptr);
    EXPECT_EQ(SettledAt(f.g, 3, 20)->colour, 4);
    // Ten rows at a third of a second each take 10/3 s; the slack leaves room for the spawn to
    // wait for the following tick.
    EXPECT_NEAR(spawnTime, 1.0f + 10.0f / 3.0f, 0.6f);
}

TEST(ColourPiece, SpawnTakesTheNextColoursAndIsBlockedByASettledCell) {
    const struct { GameKind kind; Place blocker; std::vector<Place> layout; } cases[] = {
        {GameKind::ColorBlocks, {6, 3}, {{6, 1}, {6, 2}, {6, 3}}},
        {GameKind::RotatedColorBlocks, {7, 1}, {{5, 1}, {6, 1}, {7, 1}}},
    };
    for (const auto& c : cases) {
        ColourFixture ok(c.kind);
        ok.g.piece.entering = false;
        // The announced colours must arrive in this order in both curColours and the cells, after
        // which a new set from 0 to 6 is drawn.
        ok.g.nextColours[0] = 4, ok.g.nextColours[1] = 5, ok.g.nextColours[2] = 6;
        ok.g.now = 1.0f;
        UpdateColourKinds(ok.g, ok.sv);
        ASSERT_TRUE(ok.g.piece.entering);
        EXPECT_EQ(PiecePlaces(ok.g), c.layout);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ok.g.curColours[i], 4 + i);
            EXPECT_EQ(ok.g.piece.cells[i].colour, 4 + i);
            EXPECT_GE(ok.g.nextColours[i], 0);
            EXPECT_LE(ok.g.nextColours[i], 6);
        }

        ColourFixture blocked(c.kind);
        blocked.g.piece.entering = false;
        // The column is filled down to the bottom because a moving heap would delay the spawn
        // instead of ending the game. Alternating colours keep it free of runs. Its top cell
        // covers just one of the three spawn places, which is enough to block.
        for (int y = c.blocker.second; y <= kGlassRows; ++y) Settle(blocked.g, c.blocker.first, y, y % 2);  // a resting column
        blocked.g.now = 2.0f;
        UpdateColourKinds(blocked.g, blocked.sv);
        EXPECT_EQ(blocked.sv.screen, ScreenState::GameOver);
        EXPECT_EQ(blocked.sv.effects, std::vector<int>{EffectGameOver});
        EXPECT_EQ(blocked.g.gameOverTime, 2.0f);
        EXPECT_FALSE(blocked.g.piece.active);
    }
}

TEST(ColourPiece, CycleColoursMovesAlongTheCellOrder) {
    for (GameKind kind : {GameKind::ColorBlocks, GameKind::RotatedColorBlocks}) {
        PlayFixture f(kind);
        PlaceColour(f.g, {{6, 5}, {6, 6}, {6, 7}}, {1, 2, 3});
        const auto places = PiecePlaces(f.g);
        // Each colour moves on to the next cell and the last wraps round to the first, so 1, 2, 3
        // becomes 3, 1, 2. The cells keep their places and no turning animation starts.
        CycleColours(f.g);
        EXPECT_EQ(f.g.piece.cells[0].colour, 3);
        EXPECT_EQ(f.g.piece.cells[1].colour, 1);
        EXPECT_EQ(f.g.piece.cells[2].colour, 2);
        EXPECT_EQ(PiecePlaces(f.g), places);
        EXPECT_FALSE(f.g.piece.cells[0].rotating);
    }
}

}  // namespace
}  // namespace lumoratest
