// The SSIM that judges picture changes: its figures against the formula's own values on
// pictures where they are known, so a slip in the measure cannot pass an asset change.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Ssim.h"

namespace {

uint32_t Grey(int v) { return 0xFF000000u | uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(v); }

std::vector<uint32_t> Checkerboard(int w, int h, int dark, int light) {
    std::vector<uint32_t> p(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[size_t(y) * w + x] = Grey(((x / 2 + y / 2) % 2) ? light : dark);
    return p;
}

}  // namespace

TEST(Ssim, FiguresAgreeWithTheFormula) {
    const int w = 40, h = 30;
    const std::vector<uint32_t> board = Checkerboard(w, h, 60, 190);
    // Two flat pictures: no contrast, so only the brightness term counts, everywhere alike
    // (the picture's borders included): (2ab + C1) / (a² + b² + C1), C1 = (0.01 * 255)².
    const double c1 = 6.5025;
    const double flat = (2 * 100.0 * 110 + c1) / (100.0 * 100 + 110.0 * 110 + c1);
    struct Case {
        const char* what;
        std::vector<uint32_t> a, b;
        double low, high;
    } cases[] = {
        {"the same picture", board, board, 1.0, 1.0},
        {"flat 100 against flat 110", std::vector<uint32_t>(size_t(w) * h, Grey(100)),
         std::vector<uint32_t>(size_t(w) * h, Grey(110)), flat, flat},
        // The same pattern with its light and dark squares swapped: its structure is the
        // opposite, so the figure falls below zero.
        {"a pattern against its opposite", board, Checkerboard(w, h, 190, 60), -1.0, 0.0},
        // The pattern at a little less contrast: close to 1, yet below it.
        {"a little less contrast", board, Checkerboard(w, h, 70, 180), 0.97, 0.9999},
    };
    for (const Case& c : cases) {
        const double s = lumorabench::Ssim(c.a, c.b, w, h);
        EXPECT_GE(s, c.low - 1e-9) << c.what;
        EXPECT_LE(s, c.high + 1e-9) << c.what;
    }
}

TEST(Ssim, EachChannelCounts) {
    // Only the blue channel differs: a third of the picture's figure comes from it.
    const int w = 16, h = 16;
    std::vector<uint32_t> a(size_t(w) * h, 0xFF646464u), b(size_t(w) * h, 0xFF6464FFu);
    const double blue = (2 * 100.0 * 255 + 6.5025) / (100.0 * 100 + 255.0 * 255 + 6.5025);
    EXPECT_NEAR(lumorabench::Ssim(a, b, w, h), (2 + blue) / 3, 1e-9);
    EXPECT_EQ(lumorabench::Ssim(a, std::vector<uint32_t>(3), w, h), 0) << "pictures of different sizes";
}
