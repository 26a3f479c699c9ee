// Structural similarity of two pictures (Wang, Bovik, Sheikh and Simoncelli's SSIM): the mean,
// over every pixel and each of red, green and blue, of the local comparison of brightness,
// contrast and structure in an 11 x 11 Gaussian window (sigma 1.5), with the usual constants
// for 8-bit channels. 1 for equal pictures; a player-visible change of the look falls well
// below 0.99. Pictures are 0xAARRGGBB, row by row; alpha is not compared.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace lumorabench {

inline double Ssim(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width, int height) {
    if (width <= 0 || height <= 0 || a.size() != b.size() || a.size() != size_t(width) * size_t(height)) return 0;
    constexpr int kRadius = 5;
    double kernel[2 * kRadius + 1], sum = 0;
    for (int i = -kRadius; i <= kRadius; ++i) sum += kernel[i + kRadius] = std::exp(-i * i / (2 * 1.5 * 1.5));
    for (double& k : kernel) k /= sum;
    const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    const size_t n = a.size();
    // The window's weighted sums of x, y, x², y² and xy, blurred across rows then down
    // columns; at the picture's edges the window is cut and its weights renormalised.
    auto blur = [&](std::vector<double>& v) {
        std::vector<double> t(n);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double s = 0, w = 0;
                for (int k = -kRadius; k <= kRadius; ++k)
                    if (x + k >= 0 && x + k < width) s += kernel[k + kRadius] * v[size_t(y) * width + x + k], w += kernel[k + kRadius];
                t[size_t(y) * width + x] = s / w;
            }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double s = 0, w = 0;
                for (int k = -kRadius; k <= kRadius; ++k)
                    if (y + k >= 0 && y + k < height) s += kernel[k + kRadius] * t[size_t(y + k) * width + x], w += kernel[k + kRadius];
                v[size_t(y) * width + x] = s / w;
            }
    };
    double total = 0;
    for (int shift : {16, 8, 0}) {
        std::vector<double> mx(n), my(n), xx(n), yy(n), xy(n);
        for (size_t i = 0; i < n; ++i) {
            const double x = (a[i] >> shift) & 0xFF, y = (b[i] >> shift) & 0xFF;
            mx[i] = x, my[i] = y, xx[i] = x * x, yy[i] = y * y, xy[i] = x * y;
        }
        for (auto* v : {&mx, &my, &xx, &yy, &xy}) blur(*v);
        double s = 0;
        for (size_t i = 0; i < n; ++i) {
            const double vx = xx[i] - mx[i] * mx[i], vy = yy[i] - my[i] * my[i], cxy = xy[i] - mx[i] * my[i];
            s += ((2 * mx[i] * my[i] + c1) * (2 * cxy + c2)) /
                 ((mx[i] * mx[i] + my[i] * my[i] + c1) * (vx + vy + c2));
        }
        total += s / static_cast<double>(n);
    }
    return total / 3;
}

}  // namespace lumorabench
