// Every screen of the game drawn by the real GL device the normal way (kept geometry, sprites
// drawn together, state and uniforms sent only when changed) and the reference way (one
// primitive at a time, the whole state each time): the pictures may differ by at most 2 in
// any channel of any pixel. Needs $DISPLAY (./test.sh starts Xvfb) and the built game folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "AppGlTestKit.h"

using namespace lumora;
using namespace lumoratest;

namespace {

// The largest difference in any channel, where it is, and how many pixels differ at all.
int LargestChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                             size_t& where, size_t& differing) {
    int largest = 0;
    differing = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) ++differing;
        for (int shift : {0, 8, 16}) {
            const int d = std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF));
            if (d > largest) largest = d, where = i;
        }
    }
    return largest;
}

}  // namespace

TEST(ScreensPicture, EveryScreenLooksAsDrawnOnePrimitiveAtATime) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    GlScreens screens;
    std::string error;
    ASSERT_TRUE(screens.Open(LUMORA_TEST_GAME_DIR, error)) << error;
    int overall = 0;
    for (const ScreenCase& c : AllScreens()) {
        for (float now : {3.25f, 47.8f}) {
            std::vector<uint32_t> pictures[2];
            for (int reference = 0; reference < 2; ++reference) {
                screens.Device().SetReferenceDrawing(reference == 1);
                screens.SetUp(c, now);
                ASSERT_GE(screens.Render(), 0) << c.name;
                int w = 0, h = 0;
                ASSERT_TRUE(screens.Device().ReadPicture(pictures[reference], w, h));
                ASSERT_EQ(w * h, 800 * 600);
                screens.Window().Swap();
            }
            screens.Device().SetReferenceDrawing(false);
            size_t where = 0, differing = 0;
            const int largest = LargestChannelDifference(pictures[0], pictures[1], where, differing);
            if (differing > 0)
                std::printf("%s at %.2f s: %zu pixels differ, by at most %d (at %zu,%zu)\n", c.name.c_str(), now,
                            differing, largest, where % 800, where / 800);
            EXPECT_LE(largest, 2) << c.name << " at " << now << " s, pixel " << where % 800 << ","
                                  << where / 800;
            if (largest > overall) overall = largest;
            // A picture, not an empty screen: many distinct colours.
            std::vector<uint32_t> sorted(pictures[0]);
            std::sort(sorted.begin(), sorted.end());
            EXPECT_GT(std::unique(sorted.begin(), sorted.end()) - sorted.begin(), 200) << c.name;
        }
    }
    std::printf("largest channel difference over all screens: %d\n", overall);
}
