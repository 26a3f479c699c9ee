// The glass pictures the rules tests are written in: read into the glass the rules see, and
// drawn back from it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "GameTestKit.h"
#include "common/GlassPicture.h"

namespace lumoratest {
namespace {

TEST(GlassPicture, ReadsIntoTheGlassAndDrawsBackTheSame) {
    const std::string picture =
        "0..........6\n"  // row 18
        "............\n"
        "123456012345\n";  // row 20
    const Glass glass = GlassOf(picture);
    GameState g;
    g.glass = glass;
    ASSERT_EQ(g.glass.settledCells.count(), 14);
    // Row 18 is the top line: the corners of the glass's width, colours 0 and 6.
    ASSERT_NE(SettledAt(g, 1, 18), nullptr);
    EXPECT_EQ(SettledAt(g, 1, 18)->colour, 0);
    ASSERT_NE(SettledAt(g, 12, 18), nullptr);
    EXPECT_EQ(SettledAt(g, 12, 18)->colour, 6);
    EXPECT_EQ(SettledAt(g, 1, 19), nullptr);
    ASSERT_NE(SettledAt(g, 7, 20), nullptr);
    EXPECT_EQ(SettledAt(g, 7, 20)->colour, 0);
    EXPECT_EQ(SettledAt(g, 1, 17), nullptr);
    // Reading order: the top line first, each line left to right.
    EXPECT_EQ(g.glass.settledCells[0].y, 18);
    EXPECT_EQ(g.glass.settledCells[1].x, 12);
    EXPECT_EQ(g.glass.settledCells[2].x, 1);
    EXPECT_EQ(g.glass.settledCells[2].y, 20);
    EXPECT_TRUE(g.glass.vanishingCells.empty());

    EXPECT_EQ(PictureOf(glass), picture);
    EXPECT_EQ(PictureOf(GlassOf("")), "");
    // A whole glass of 20 lines comes back from its highest cell down; the last line may
    // go without its '\n'.
    std::string whole;
    for (int y = 1; y < kGlassRows; ++y) whole += y == 2 ? "...3........\n" : "............\n";
    EXPECT_EQ(PictureOf(GlassOf(whole + "6...........")), whole.substr(13) + "6...........\n");
}

TEST(GlassPicture, ShowsWhatNoPictureCanHold) {
    GameState g;
    Settle(g, 2, 20, 1);
    Settle(g, 2, 20, 1);  // two cells on one place
    Settle(g, 3, 20, 9);  // no such colour
    Settle(g, 13, 20, 1);
    EXPECT_EQ(PictureOf(g.glass), ".*?.........\noutside the glass: (13,20)\n");
}

TEST(GlassPicture, AMalformedPictureIsRefusedWithItsPlace) {
    std::string tooTall;
    for (int y = 0; y <= kGlassRows; ++y) tooTall += "............\n";
    const struct { const char* name; std::string picture; std::string says; } cases[] = {
        {"short line", "............\n...........\n", "line 2: 11 characters"},
        {"long line", ".............\n", "line 1: 13 characters"},
        {"tab for a dot", "............\n.....\t......\n", "line 2, column 6"},
        {"blank line inside", "............\n\n............\n", "line 2: 0 characters"},
        {"letter", "...x........\n", "line 1, column 4: 'x'"},
        {"colour 7", "...........7\n", "line 1, column 12: '7'"},
        {"21 lines", tooTall, "21 lines"},
    };
    for (const auto& c : cases) {
        try {
            GlassOf(c.picture);
            ADD_FAILURE() << c.name << ": read without complaint";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace lumoratest
