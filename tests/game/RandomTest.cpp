#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "game/Random.h"

namespace lumoratest {

using namespace lumora;

namespace {

TEST(Random, FollowsTheScalingFormulaAndRedrawsOutOfRange) {
    const struct { int lo, hi; } ranges[] = {{0, 2}, {1, 7}, {0, 6}, {1, 12}, {3, 20}, {5, 5}, {0, 0}};
    for (const auto& r : ranges) {
        RandomSource random(12345u + static_cast<uint32_t>(r.lo * 31 + r.hi));
        for (int n = 0; n < 500; ++n) {
            // Replay the draws the formula makes, from the same state.
            const uint32_t state = random.State();
            int expected;
            do {
                const float u = static_cast<float>(random.Draw()) / 32767.0f;
                expected = r.lo + static_cast<int>(std::floor(u * static_cast<float>(r.hi + 1)));
            } while (expected < r.lo || expected > r.hi);
            const uint32_t after = random.State();
            random.Seed(state);
            ASSERT_EQ(random.Int(r.lo, r.hi), expected) << r.lo << ".." << r.hi;
            ASSERT_EQ(random.State(), after) << "the same number of draws";
        }
    }
}

TEST(Random, DrawsAre15BitAndReachEveryValueOfARange) {
    RandomSource random(7);
    int lowest = 1 << 30, highest = -1;
    for (int i = 0; i < 200000; ++i) {
        const int r = random.Draw();
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_GE(lowest, 0);
    EXPECT_LE(highest, kRandomMax);
    EXPECT_GT(highest, 32000);

    std::map<int, int> seen;
    for (int i = 0; i < 7000; ++i) ++seen[random.Int(1, 7)];
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen.begin()->first, 1);
    EXPECT_EQ(seen.rbegin()->first, 7);
    for (const auto& [value, count] : seen) EXPECT_GT(count, 800) << value;
}

// An unseeded generator starts where the C library's rand() starts, and a seed restarts it.
TEST(Random, StartsLikeTheCLibraryGenerator) {
    const int firstDraws[] = {41, 18467, 6334, 26500, 19169};
    RandomSource fresh;
    RandomSource seeded(12345);
    seeded.Draw();
    seeded.Seed(1);
    for (int expected : firstDraws) {
        EXPECT_EQ(fresh.Draw(), expected);
        EXPECT_EQ(seeded.Draw(), expected);
    }
}

TEST(Random, SameSeedSameSequenceAndEmptyRangeTerminates) {
    RandomSource random(99);
    const int a = random.Draw(), b = random.Draw();
    random.Seed(99);
    EXPECT_EQ(random.Draw(), a);
    EXPECT_EQ(random.Draw(), b);
    // A range with no value (a playlist with no candidate) gives lo instead of hanging.
    EXPECT_EQ(random.Int(0, -1), 0);
}

// The classic C library generator's published sequence: seeded with 1, the first ten draws.
TEST(Random, MatchesTheClassicCLibrarySequence) {
    const int published[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    RandomSource random(1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(random.Draw(), published[i]) << "draw " << i + 1;
}

// Ranges drawn from that sequence (worked out by hand from the published draws): 29358
// scales to 8 in 1..7 and is drawn again, so the eighth value comes from the ninth draw.
TEST(Random, RangesFromTheClassicSequence) {
    const struct {
        int lo, hi;
        std::vector<int> values;
    } cases[] = {
        {0, 6, {0, 3, 1, 5, 4, 3, 2, 6, 5, 5}},
        {1, 7, {1, 5, 2, 7, 5, 4, 3, 7, 6}},
        {0, 2, {0, 1, 0, 2, 1, 1, 1, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        RandomSource random(1);
        std::vector<int> got;
        for (size_t i = 0; i < c.values.size(); ++i) got.push_back(random.Int(c.lo, c.hi));
        EXPECT_EQ(got, c.values) << c.lo << ".." << c.hi;
    }
}

}  // namespace
}  // namespace lumoratest
