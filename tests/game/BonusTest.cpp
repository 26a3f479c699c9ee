/*
 * Steps UpdateBonusCells through chosen seconds and checks when a bonus cell is rolled, placed,
 * expired and captured. Chance is made predictable by searching for a seed whose next draws come
 * out as wanted, so the predicates must draw with the same ranges and in the same order as the
 * game code. The last test runs whole frames through HeadlessDriver to see what a captured clear
 * bonus leaves behind.
 */
#include <gtest/gtest.h>

#include <functional>

#include "GameTestKit.h"
#include "game/Random.h"

namespace lumoratest {
namespace {


// Seeds the generator with the first seed whose coming draws satisfy the predicate.
void SeedWhere(RandomSource& random, const std::function<bool(RandomSource&)>& coming) {
    // The predicate uses up draws while testing a seed, so the seed is set again on success and
    // the code under test sees the same sequence from its start.
    for (uint32_t seed = 1; seed < 100000; ++seed) {
        random.Seed(seed);
        if (coming(random)) {
            random.Seed(seed);
            return;
        }
    }
    FAIL() << "no seed found";
}

struct BonusFixture : PlayFixture {
    BonusFixture() : PlayFixture(GameKind::Classic, true) {
        // Parks the piece at column 0, row 0, outside the columns 1 to 12 and rows 3 to 20 where
        // bonus cells are drawn, so it can neither block nor capture one.
        g.piece.cells[0] = g.piece.cells[1] = g.piece.cells[2] = g.piece.cells[3] = MakeCell(0, 0);
    }
    void At(int second) {
        g.elapsedSeconds = second;
        UpdateBonusCells(g, sv);
    }
    BonusCell& Points() { return g.bonusCells[PointsBonus]; }
    BonusCell& Clear() { return g.bonusCells[ClearBonus]; }
};

// The timer holds the second of the last roll and starts at 0. A roll needs more than 10 seconds
// for the points cell and more than 90 for the clear cell, hence 11 and 91. The timer moves
// whether or not the roll succeeds, so any seed will do.
TEST(BonusCells, FirstRollsAtSecondsElevenAndNinetyOne) {
    BonusFixture f;
    SeedWhere(f.g.random, [](RandomSource&) { return true; });
    f.At(10);
    EXPECT_EQ(f.Points().timer, 0);
    f.At(11);
    EXPECT_EQ(f.Points().timer, 11);
    f.At(90);
    EXPECT_EQ(f.Clear().timer, 0);
    f.At(91);
    EXPECT_EQ(f.Clear().timer, 91);

    BonusFixture off;  // games without bonus cells never roll
    off.g.bonusEnabled = false;
    off.At(200);
    EXPECT_EQ(off.Points().timer, 0);
    EXPECT_FALSE(off.Points().active);
}

TEST(BonusCells, FailedChanceStillRestartsTheInterval) {
    BonusFixture f;
    SeedWhere(f.g.random, [](RandomSource& r) { return r.Int(1, 3) != 1; });
    f.At(11);
    EXPECT_FALSE(f.Points().active);
    EXPECT_EQ(f.Points().timer, 11);
    // The failed roll set the timer to 11: 21 - 11 = 10 is still too early, 22 - 11 = 11 rolls
    // again.
    f.At(21);
    EXPECT_EQ(f.Points().timer, 11);
    SeedWhere(f.g.random, [](RandomSource& r) { return r.Int(1, 3) == 1; });
    f.At(22);
    EXPECT_TRUE(f.Points().active);
    EXPECT_EQ(f.Points().timer, 22);
    EXPECT_EQ(f.sv.effects, std::vector<int>{EffectBonusShown});
}

TEST(BonusCells, TenRejectedTriesInAFullGlassLeaveItInactive) {
    BonusFixture f;
    for (int y = 3; y <= 20; ++y) SettleRow(f.g, y);
    SeedWhere(f.g.random, [](RandomSource& r) { return r.Int(1, 3) == 1; });
    // The draws one successful chance and ten tries of (column, row) take.
    RandomSource replay = f.g.random;
    replay.Int(1, 3);
    for (int t = 0; t < 10; ++t) {
        replay.Int(1, 12);
        replay.Int(3, 20);
    }
    const uint32_t afterTenTries = replay.State();
    f.At(11);
    EXPECT_FALSE(f.Points().active);
    EXPECT_EQ(f.Points().timer, 11);
    EXPECT_EQ(f.g.random.State(), afterTenTries);
    EXPECT_TRUE(f.sv.effects.empty());
}

TEST(BonusCells, PlacedCellExpiresElevenSecondsLater) {
    BonusFixture f;
    SeedWhere(f.g.random, [](RandomSource& r) { return r.Int(1, 3) == 1; });
    // 20 - 9 = 11 triggers the roll, and placing the cell sets its timer to 20. At 30 it is 10
    // seconds old and stays; at 31 it is 11 seconds old and goes, which restarts the interval from
    // 31.
    f.Points().timer = 9;
    f.At(20);
    ASSERT_TRUE(f.Points().active);
    EXPECT_GE(f.Points().y, 3);
    f.At(30);
    EXPECT_TRUE(f.Points().active);
    f.At(31);
    EXPECT_FALSE(f.Points().active);
    EXPECT_EQ(f.Points().timer, 31);
    EXPECT_EQ(f.sv.effects, (std::vector<int>{EffectBonusShown, EffectBonusShown}));
}

TEST(BonusCells, NeverPlacedOnTheOtherBonusCell) {
    int firstX = 0, firstY = 0, secondX = 0, secondY = 0;
    BonusFixture f;
    // The lambda leaves the draws of the accepted seed in the captured variables. The points cell
    // is then put on the first place drawn, so the clear cell has to reject that try and take the
    // second.
    SeedWhere(f.g.random, [&](RandomSource& r) {
        if (r.Int(1, 2) != 1) return false;
        firstX = r.Int(1, 12);
        firstY = r.Int(3, 20);
        secondX = r.Int(1, 12);
        secondY = r.Int(3, 20);
        return firstX != secondX || firstY != secondY;
    });
    // With timer 85 the points cell is 6 seconds old at 91, so it does not expire during the
    // update.
    f.Points() = BonusCell{true, firstX, firstY, 85};
    f.At(91);
    ASSERT_TRUE(f.Clear().active);
    EXPECT_EQ(f.Clear().x, secondX);
    EXPECT_EQ(f.Clear().y, secondY);
    EXPECT_TRUE(f.Points().active);
}

TEST(BonusCells, CaptureBySettledCellOrPieceOnItOrJustBelow) {
    // Offsets count rows down from the bonus cell at row 12, and 99 leaves that object out. A
    // piece captures from row 12 or 13, a settled cell from row 12 alone.
    const struct { const char* name; int settledDy; int pieceDy; bool captured; } cases[] = {
        {"settled cell on it", 0, 99, true},   {"settled cell below", 1, 99, false},
        {"piece on it", 99, 0, true},          {"piece just below", 99, 1, true},
        {"piece two below", 99, 2, false},     {"piece just above", 99, -1, false},
    };
    for (const auto& c : cases) {
        for (int which = 0; which < 2; ++which) {
            BonusFixture f;
            // This far-off cell shows which bonus acted: the points bonus leaves it settled, the
            // clear bonus removes it.
            Settle(f.g, 1, 20);
            f.g.bonusCells[which] = BonusCell{true, 6, 12, 100};
            f.g.bonusCells[1 - which].timer = 100;  // no roll of the other one
            if (c.settledDy != 99) Settle(f.g, 6, 12 + c.settledDy);
            const int py = 12 + c.pieceDy;  // a lying three-cell piece across column 6
            if (c.pieceDy != 99) PlaceColour(f.g, {{5, py}, {6, py}, {7, py}}, {0, 0, 0});
            f.g.piece.active = false;  // the piece's state does not matter
            f.g.piece.entering = true;
            f.At(105);
            EXPECT_EQ(!f.g.bonusCells[which].active, c.captured) << c.name;
            if (!c.captured) continue;
            EXPECT_EQ(f.sv.effects, std::vector<int>{EffectBonusCaptured}) << c.name;
            EXPECT_EQ(f.g.bonusCells[which].timer, 105);
            if (which == PointsBonus) {
                EXPECT_EQ(f.g.score, 500);
                EXPECT_FALSE(f.g.glass.settledCells.empty());
            } else {
                EXPECT_EQ(f.g.score, 0);
                EXPECT_TRUE(f.g.glass.settledCells.empty());
            }
        }
    }
}

TEST(BonusCells, ClearBonusInClassicLeavesThePieceToFallToTheFloor) {
    HeadlessDriver d;
    d.Start(1);
    d.RunUntil([&] { return d.state.piece.active; }, 10000);
    // Column 12 stays open so that no row is full and the clear bonus alone can empty the glass.
    // The bonus cell at column 3, row 16 lies on this stack and is captured in the next frame.
    for (int y = 15; y <= 20; ++y)
        for (int x = 1; x <= 11; ++x) Settle(d.state, x, y);
    d.state.glass.vanishingCells.Append(MakeCell(12, 20));
    const auto placesBefore = PiecePlaces(d.state);
    d.state.bonusCells[ClearBonus] = BonusCell{true, 3, 16, d.state.elapsedSeconds};
    d.Frame();
    EXPECT_FALSE(d.state.bonusCells[ClearBonus].active);
    EXPECT_TRUE(d.state.glass.settledCells.empty());
    // The count stays 1: cells removed by the bonus do not join the vanishing ones, and the one
    // already there is kept.
    EXPECT_EQ(d.state.glass.vanishingCells.count(), 1);
    // The frame may contain an ordinary fall tick, so one row of movement is allowed.
    EXPECT_LE(PiecePlaces(d.state)[0].second - placesBefore[0].second, 1) << "the piece stays where it was";
    d.RunUntil([&] { return !d.state.piece.active; }, 10000);
    int lowest = 0;
    for (const CellRecord& c : d.state.glass.settledCells) lowest = std::max(lowest, c.y);
    EXPECT_EQ(lowest, 20);
}

}  // namespace
}  // namespace lumoratest
