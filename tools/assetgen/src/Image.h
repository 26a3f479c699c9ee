// A floating-point RGBA picture with the few drawing helpers the asset pictures need, and
// writers for the two formats the game reads: 24-bit BMP and 32-bit TGA.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

inline Rgba Mix(const Rgba& x, const Rgba& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
inline Rgba Scale(const Rgba& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Smooth(float e0, float e1, float x) {
    float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

class Image {
public:
    Image() = default;
    Image(int w, int h, Rgba fill = {0, 0, 0, 0}) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, fill) {}

    int Width() const { return w_; }
    int Height() const { return h_; }
    Rgba& At(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }
    const Rgba& At(int x, int y) const { return px_[static_cast<size_t>(y) * w_ + x]; }
    // Wrapping access, for pictures that tile.
    Rgba& Wrap(int x, int y) { return At(((x % w_) + w_) % w_, ((y % h_) + h_) % h_); }

    // Paints c over the pixel with coverage k (straight alpha "over").
    void Blend(int x, int y, const Rgba& c, float k) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        BlendInto(At(x, y), c, k);
    }
    static void BlendInto(Rgba& d, const Rgba& c, float k) {
        float sa = Clamp01(c.a * k);
        if (sa <= 0) return;
        float da = d.a * (1 - sa);
        float oa = sa + da;
        d.r = (c.r * sa + d.r * da) / oa;
        d.g = (c.g * sa + d.g * da) / oa;
        d.b = (c.b * sa + d.b * da) / oa;
        d.a = oa;
    }
    // Adds light (for glows on opaque pictures).
    void Add(int x, int y, const Rgba& c, float k) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        Rgba& d = At(x, y);
        d.r += c.r * k;
        d.g += c.g * k;
        d.b += c.b * k;
    }
    void AddWrap(int x, int y, const Rgba& c, float k) {
        Rgba& d = Wrap(x, y);
        d.r += c.r * k;
        d.g += c.g * k;
        d.b += c.b * k;
    }

    // A soft round spot of light added at (cx, cy), wrapping when wrap is set.
    void Glow(float cx, float cy, float radius, const Rgba& c, float k, bool wrap);

    // Box-filters the picture down by an integer factor (for supersampled drawing).
    Image Downsample(int factor) const;

    bool SaveBmp(const std::string& path) const;  // 24-bit, alpha dropped
    bool SaveTga(const std::string& path) const;  // 32-bit with alpha, uncompressed

private:
    int w_ = 0, h_ = 0;
    std::vector<Rgba> px_;
};

// Signed distance from p to a rounded rectangle centred at (cx, cy) with half sizes
// (hw, hh) and corner radius r: negative inside.
inline float RoundRectDistance(float px, float py, float cx, float cy, float hw, float hh, float r) {
    float qx = std::fabs(px - cx) - (hw - r);
    float qy = std::fabs(py - cy) - (hh - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

}  // namespace assetgen
