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

// The glass's settled cells are put back from the picture kept of them while they stay as
// they were: the second frame in a row keeps it, later ones show it. Each of those frames,
// and the frames after a cell has gone, must look as the reference draws the same glass.
TEST(ScreensPicture, KeptGlassCellsLookAsDrawnAndFollowTheGlass) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    GlScreens screens;
    std::string error;
    ASSERT_TRUE(screens.Open(LUMORA_TEST_GAME_DIR, error)) << error;
    for (int look : {2, 3}) {  // the jelly cells and the orbs, opaque looks that are kept
        const ScreenCase c{"busiest play, look " + std::to_string(look + 1), ScreenState::Playing, look};
        // gone: how many settled cells to take out of the full glass before drawing.
        auto draw = [&](bool reference, int gone) {
            screens.Device().SetReferenceDrawing(reference);
            screens.SetUp(c, 3.25f);
            SettledCells& cells = screens.Shell().Game().glass.settledCells;
            for (int i = 0; i < gone; ++i) cells.RemoveAt(cells.count() - 1 - 3 * i);
            std::vector<uint32_t> picture;
            int w = 0, h = 0;
            EXPECT_GE(screens.Render(), 0);
            EXPECT_TRUE(screens.Device().ReadPicture(picture, w, h));
            screens.Window().Swap();
            screens.Device().SetReferenceDrawing(false);
            return picture;
        };
        const std::vector<uint32_t> full = draw(true, 0), fewer = draw(true, 5);
        size_t where = 0, differing = 0;
        LargestChannelDifference(full, fewer, where, differing);
        ASSERT_GT(differing, 500u) << "the five cells taken out show";

        const auto before = screens.Device().Stats().counts;
        std::vector<uint32_t> drawn;  // the first frame of a glass, drawn cell by cell
        int last = -1;
        for (int gone : {0, 0, 0, 5, 5, 5, 0}) {
            const std::vector<uint32_t> picture = draw(false, gone);
            const int largest = LargestChannelDifference(picture, gone ? fewer : full, where, differing);
            EXPECT_LE(largest, 2) << c.name << ", " << gone << " cells out: " << differing
                                  << " pixels differ, at " << where % 800 << "," << where / 800;
            // Put back, the cells are the very pixels they were when drawn.
            if (gone != last) drawn = picture;
            else EXPECT_TRUE(picture == drawn) << c.name << ", " << gone << " cells out";
            last = gone;
        }
        const auto after = screens.Device().Stats().counts;
        // Kept and put back on the second frame of each glass, put back again on the third.
        EXPECT_EQ(after.stillRunsKept - before.stillRunsKept, 2u) << c.name;
        EXPECT_EQ(after.stillRunsShown - before.stillRunsShown, 4u) << c.name;
    }
}
