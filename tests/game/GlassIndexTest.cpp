// The occupancy index beside the settled cells must answer exactly as a scan of the list
// would, whatever order cells are appended, moved and removed in.
#include <gtest/gtest.h>

#include <random>

#include "GameTestKit.h"

namespace lumoratest {
namespace {

void ExpectIndexMatchesScan(const SettledCells& s, int step) {
    for (int y = 0; y <= kGlassRows + 1; ++y) {
        for (int x = 0; x <= kGlassColumns + 1; ++x) {
            ASSERT_EQ(s.IsOccupied(x, y), s.IsOccupiedByScan(x, y)) << "step " << step << " at " << x << "," << y;
            ASSERT_EQ(s.FirstAt(x, y), s.FirstAtByScan(x, y)) << "step " << step << " at " << x << "," << y;
        }
    }
}

TEST(GlassIndex, AgreesWithScanUnderRandomOperationOrders) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        SettledCells s;
        // Few places, so that cells often share one (as they can in the colour kinds).
        std::uniform_int_distribution<int> col(1, 3 + static_cast<int>(seed % 10)), row(15, 20), op(0, 99);
        for (int step = 0; step < 600; ++step) {
            const int o = op(rng);
            if (o < 45 || s.empty()) {
                s.Append(MakeCell(col(rng), row(rng)));
            } else if (o < 75) {
                std::uniform_int_distribution<int> pick(0, s.count() - 1);
                s.RemoveAt(pick(rng));
            } else if (o < 98) {
                std::uniform_int_distribution<int> pick(0, s.count() - 1);
                s.MoveCell(pick(rng), col(rng), row(rng));
            } else {
                s.Clear();
            }
            ExpectIndexMatchesScan(s, step);
        }
    }
}

TEST(GlassIndex, RemovalOrderAndFullList) {
    SettledCells s;
    s.Append(MakeCell(1, 20));
    s.Append(MakeCell(2, 20));
    s.Append(MakeCell(3, 20));
    s.RemoveAt(0);  // the last cell takes the freed slot
    ASSERT_EQ(s.count(), 2);
    EXPECT_EQ(s[0].x, 3);
    EXPECT_EQ(s[1].x, 2);
    EXPECT_EQ(s.FirstAt(3, 20), 0);
    EXPECT_FALSE(s.IsOccupied(1, 20));
    EXPECT_FALSE(s.IsOccupied(0, 20));
    EXPECT_FALSE(s.IsOccupied(13, 20));

    s.Clear();
    for (int i = 0; i < CellList::kCapacity; ++i) ASSERT_TRUE(s.Append(MakeCell(1 + i % 12, 1 + i / 12)));
    EXPECT_FALSE(s.Append(MakeCell(1, 1)));
    EXPECT_EQ(s.count(), CellList::kCapacity);
    ExpectIndexMatchesScan(s, 0);
}

}  // namespace
}  // namespace lumoratest
