// Every 2D picture: the three scrolling background sets (each tiles seamlessly, since the
// game repeats it four times across its plane and lets it drift), the horizon glow, the
// still background, the loading picture, the title and the menu pictures (glossy rounded
// buttons with a hover glow, check boxes with a lit checked look, arrows and panels).
#include <cmath>
#include <string>

#include "Assets.h"
#include "Image.h"
#include "Mask.h"
#include "Output.h"

namespace assetgen {

namespace {

constexpr float kPi = 3.14159265358979f;

// ---- Seamless noise ---------------------------------------------------------------------

// Value noise on a lattice that repeats every period cells in x and y.
class TileNoise {
public:
    explicit TileNoise(uint64_t seed) {
        Rng rng(seed);
        for (float& v : lattice_) v = rng.Unit();
    }
    float At(float x, float y, int px, int py) const {
        int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        float fx = x - x0, fy = y - y0;
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        auto L = [&](int i, int j) {
            i = ((i % px) + px) % px;
            j = ((j % py) + py) % py;
            return lattice_[(j * 131 + i * 17) & 4095];
        };
        float a = L(x0, y0) + (L(x0 + 1, y0) - L(x0, y0)) * fx;
        float b = L(x0, y0 + 1) + (L(x0 + 1, y0 + 1) - L(x0, y0 + 1)) * fx;
        return a + (b - a) * fy;
    }
    // Fractal sum over octaves; u, v in 0..1 tile once; periods start at (bx, by) cells.
    float Fbm(float u, float v, int bx, int by, int octaves) const {
        float sum = 0, amp = 0.5f, norm = 0;
        for (int o = 0; o < octaves; ++o) {
            int px = bx << o, py = by << o;
            sum += amp * At(u * px, v * py, px, py);
            norm += amp;
            amp *= 0.5f;
        }
        return sum / norm;
    }

private:
    float lattice_[4096];
};

// Stars scattered over a tiling picture, a few of them bright with a soft halo.
void AddStars(Image& img, uint64_t seed, int count, float brightness) {
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        float x = rng.Range(0, static_cast<float>(img.Width()));
        float y = rng.Range(0, static_cast<float>(img.Height()));
        float b = rng.Unit();
        b = b * b * b;
        float tint = rng.Unit();
        Rgba c = Mix({0.75f, 0.85f, 1.0f, 1}, {1.0f, 0.9f, 0.75f, 1}, tint);
        img.Glow(x, y, 0.7f + 0.6f * b, c, brightness * (0.35f + 1.6f * b), true);
        if (b > 0.55f) img.Glow(x, y, 4.0f + 4.0f * b, c, brightness * 0.12f * b, true);
    }
}

// ---- Background sets --------------------------------------------------------------------

Image StarrySky() {
    Image img(512, 512, {0.012f, 0.016f, 0.05f, 1});
    TileNoise n(11);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            float u = x / 512.0f, v = y / 512.0f;
            float f = n.Fbm(u, v, 4, 4, 5);
            float k = Smooth(0.45f, 0.85f, f) * 0.09f;
            img.Add(x, y, {0.35f, 0.25f, 0.9f, 1}, k);
        }
    AddStars(img, 12, 420, 0.9f);
    return img;
}

// Glowing lines along the tile edges: x lines and y lines every `spacing` pixels.
Image NeonGrid() {
    Image img(512, 512, {0.008f, 0.004f, 0.03f, 1});
    const int spacing = 64;
    const Rgba magenta{0.95f, 0.2f, 0.85f, 1}, cyan{0.2f, 0.8f, 1.0f, 1};
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            // Distance to the nearest line, wrapping with the tile.
            float dx = std::fabs(std::fmod(x + 0.5f, static_cast<float>(spacing)) - spacing / 2.0f);
            float dy = std::fabs(std::fmod(y + 0.5f, static_cast<float>(spacing)) - spacing / 2.0f);
            dx = spacing / 2.0f - dx;
            dy = spacing / 2.0f - dy;
            float lx = std::exp(-dx * dx / 2.0f) + 0.25f * std::exp(-dx * dx / 40.0f);
            float ly = std::exp(-dy * dy / 2.0f) + 0.25f * std::exp(-dy * dy / 40.0f);
            img.Add(x, y, magenta, 0.85f * lx);
            img.Add(x, y, cyan, 0.6f * ly);
            float cross = std::exp(-(dx * dx + dy * dy) / 18.0f);
            img.Add(x, y, {1, 1, 1, 1}, 0.5f * cross);
        }
    return img;
}

Image DuskSky() {
    Image img(512, 512);
    TileNoise n(21);
    const Rgba deep{0.09f, 0.03f, 0.14f, 1}, mid{0.32f, 0.09f, 0.22f, 1}, warm{0.75f, 0.33f, 0.16f, 1};
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            float u = x / 512.0f, v = y / 512.0f;
            // Long streaks: few lattice cells across, more along.
            float f = n.Fbm(u, v, 2, 8, 5);
            float g = n.Fbm(u + 0.37f, v + 0.11f, 4, 4, 3);
            float t = Smooth(0.3f, 0.8f, f);
            Rgba c = t < 0.6f ? Mix(deep, mid, t / 0.6f) : Mix(mid, warm, (t - 0.6f) / 0.4f);
            img.At(x, y) = Scale(c, 0.8f + 0.35f * g);
        }
    AddStars(img, 22, 90, 0.35f);
    return img;
}

Image Dunes() {
    Image img(512, 512);
    TileNoise n(31);
    const Rgba dark{0.12f, 0.05f, 0.04f, 1}, lit{0.55f, 0.28f, 0.13f, 1};
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            float u = x / 512.0f, v = y / 512.0f;
            float warp = n.Fbm(u, v, 3, 3, 4);
            // Ripples across the direction of drift, wavy; whole numbers of waves per tile.
            float r = std::sin(2 * kPi * (6 * v + 1.6f * warp + 0.15f * std::sin(2 * kPi * u * 2)));
            float ridge = std::pow(0.5f + 0.5f * r, 3.0f);
            float grain = n.Fbm(u, v, 64, 64, 2);
            Rgba c = Mix(dark, lit, 0.25f + 0.6f * ridge);
            img.At(x, y) = Scale(c, 0.85f + 0.3f * grain);
        }
    return img;
}

Image NebulaSky() {
    Image img(512, 512, {0.01f, 0.02f, 0.04f, 1});
    TileNoise n(41), m(42);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            float u = x / 512.0f, v = y / 512.0f;
            float a = n.Fbm(u, v, 3, 3, 6), b = m.Fbm(u, v, 4, 4, 5);
            float ka = Smooth(0.42f, 0.9f, a), kb = Smooth(0.5f, 0.9f, b);
            img.Add(x, y, {0.05f, 0.55f, 0.6f, 1}, 0.55f * ka * ka);
            img.Add(x, y, {0.7f, 0.15f, 0.55f, 1}, 0.45f * kb * kb);
        }
    AddStars(img, 43, 300, 0.8f);
    return img;
}

Image Tiles() {
    Image img(512, 512);
    TileNoise n(51);
    const int tile = 128;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            float tx = std::fmod(x + 0.5f, static_cast<float>(tile)), ty = std::fmod(y + 0.5f, static_cast<float>(tile));
            float edge = std::min(std::min(tx, tile - tx), std::min(ty, tile - ty));
            int ix = x / tile, iy = y / tile;
            float shade = 0.7f + 0.3f * (((ix + iy) & 1) ? 1.0f : 0.6f);
            float stone = n.Fbm(x / 512.0f, y / 512.0f, 16, 16, 3);
            Rgba c = Scale({0.07f, 0.08f, 0.12f, 1}, shade * (0.8f + 0.4f * stone));
            // Bevel: lit on the top-left edges, dark on the others.
            float bevel = Smooth(6, 0, edge);
            bool lit = (tx < ty ? tx : ty) == edge && (tx < tile / 2 || ty < tile / 2);
            c = Mix(c, lit ? Rgba{0.2f, 0.24f, 0.32f, 1} : Rgba{0.02f, 0.02f, 0.04f, 1}, 0.7f * bevel);
            img.At(x, y) = c;
            float seam = std::exp(-edge * edge / 1.5f);
            img.Add(x, y, {0.1f, 0.6f, 0.9f, 1}, 0.6f * seam);
        }
    return img;
}

// The soft band laid over the horizon; drawn additively, so black adds nothing.
Image HorizonGlow() {
    Image img(256, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            float v = (y + 0.5f) / 64.0f - 0.5f, u = (x + 0.5f) / 256.0f - 0.5f;
            float band = std::exp(-v * v / 0.018f) * 0.8f + std::exp(-v * v / 0.0015f) * 0.35f;
            float ends = std::pow(std::cos(u * kPi), 0.8f);
            float k = band * ends;
            img.At(x, y) = {0.55f * k, 0.45f * k, 0.85f * k, 1};
        }
    return img;
}

// ---- The still background and the loading picture ---------------------------------------

// A night sky over a neon floor in perspective, the still version of the first set.
Image StillScene(int w, int h) {
    Image img(w, h);
    const float horizon = 0.64f * h;
    Rng rng(61);
    TileNoise n(62);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (y < horizon) {
                float t = y / horizon;
                Rgba c = Mix({0.01f, 0.015f, 0.06f, 1}, {0.12f, 0.05f, 0.22f, 1}, t * t);
                float f = n.Fbm(x / 800.0f, y / 800.0f, 3, 3, 5);
                img.At(x, y) = c;
                img.Add(x, y, {0.3f, 0.2f, 0.8f, 1}, Smooth(0.5f, 0.9f, f) * 0.08f);
            } else {
                // Floor: lines toward a vanishing point and rows closer together far away.
                float depth = (y - horizon) / (h - horizon);  // 0 at the horizon, 1 at the bottom
                float z = 1.0f / (depth + 0.02f);
                float wx = (x - w / 2.0f) / (w / 2.0f) * z * 4.0f;
                float wz = z * 6.0f;
                float fx = std::fabs(wx - std::round(wx)), fz = std::fabs(wz - std::round(wz));
                float lw = 0.025f * z;  // line width grows with distance in world units
                float lx = std::exp(-fx * fx / (lw * lw + 0.0005f)), lz = std::exp(-fz * fz / (lw * lw * 4 + 0.0005f));
                float fade = Smooth(0.0f, 0.35f, depth);
                img.At(x, y) = {0.01f, 0.005f, 0.03f, 1};
                img.Add(x, y, {0.95f, 0.2f, 0.85f, 1}, 0.8f * lx * fade);
                img.Add(x, y, {0.2f, 0.8f, 1.0f, 1}, 0.6f * lz * fade);
            }
            float d = (y - horizon) / h;
            img.Add(x, y, {0.5f, 0.35f, 0.8f, 1}, 0.55f * std::exp(-d * d / 0.002f));
        }
    for (int i = 0; i < 260; ++i) {
        float x = rng.Range(0, static_cast<float>(w)), y = rng.Range(0, horizon - 10);
        float b = rng.Unit();
        b = b * b * b;
        img.Glow(x, y, 0.7f + 0.7f * b, {0.85f, 0.9f, 1, 1}, 0.4f + 1.5f * b, false);
    }
    return img;
}

// Paints text centred at (cx, cy) with a fill gradient, a dark outline and a soft glow.
void PaintText(Image& img, const TextRaster& raster, const std::u32string& text, int px, float cx, float cy,
               Rgba top, Rgba bottom, Rgba glow, float outline) {
    int baseline = 0;
    const int pad = static_cast<int>(outline) + 14;
    Mask body = raster.Line(text, px, pad, baseline);
    Mask ring = Dilate(body, outline);
    Mask halo = Blur(Dilate(body, outline + 2), 6.0f);
    Mask shadow = Blur(Shift(ring, 3, 4), 2.5f);
    const int ox = static_cast<int>(std::lround(cx - body.w / 2.0f));
    const int oy = static_cast<int>(std::lround(cy - body.h / 2.0f));
    for (int y = 0; y < body.h; ++y)
        for (int x = 0; x < body.w; ++x) {
            int tx = ox + x, ty = oy + y;
            if (tx < 0 || ty < 0 || tx >= img.Width() || ty >= img.Height()) continue;
            Rgba& d = img.At(tx, ty);
            Image::BlendInto(d, glow, halo.At(x, y));
            Image::BlendInto(d, {0, 0, 0, 0.7f}, shadow.At(x, y));
            Image::BlendInto(d, {0.02f, 0.02f, 0.08f, 1}, ring.At(x, y));
            float t = Clamp01(static_cast<float>(y - pad) / static_cast<float>(body.h - 2 * pad));
            Image::BlendInto(d, Mix(top, bottom, t), body.At(x, y));
        }
}

Image Title(const TextRaster& raster) {
    Image img(1024, 192);
    PaintText(img, raster, U"LUMORA", 132, 420, 96, {0.75f, 1.0f, 1.0f, 1}, {0.25f, 0.45f, 1.0f, 1},
              {0.3f, 0.6f, 1.0f, 0.55f}, 4.0f);
    PaintText(img, raster, U"2008", 84, 850, 110, {1.0f, 0.95f, 0.55f, 1}, {1.0f, 0.5f, 0.1f, 1},
              {1.0f, 0.45f, 0.1f, 0.5f}, 3.5f);
    return img;
}

Image Loading(const TextRaster& raster, const std::u32string& caption) {
    Image img = StillScene(800, 600);
    Image title = Title(raster);
    // The title, at 700 x 131, over the sky.
    for (int y = 0; y < 131; ++y)
        for (int x = 0; x < 700; ++x) {
            float sx = x * 1024.0f / 700.0f, sy = y * 192.0f / 131.0f;
            const Rgba& s = title.At(std::min(1023, static_cast<int>(sx)), std::min(191, static_cast<int>(sy)));
            img.Blend(50 + x, 140 + y, s, 1.0f);
        }
    PaintText(img, raster, caption, 40, 400, 420, {1, 1, 1, 1}, {0.8f, 0.9f, 1.0f, 1}, {0.3f, 0.6f, 1.0f, 0.4f}, 2.5f);
    return img;
}

// ---- Menu pictures ----------------------------------------------------------------------

struct ButtonLook {
    Rgba top, bottom;  // body gradient
    Rgba rim;
    float glow;        // strength of the outer hover glow
};

// A glossy rounded bar filling w x h, its corner radius r; glow margin m around it.
Image GlossyBar(int w, int h, float r, const ButtonLook& look) {
    Image img(w, h);
    const float m = 7.0f;
    const float cx = w / 2.0f, cy = h / 2.0f, hw = w / 2.0f - m, hh = h / 2.0f - m;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float d = RoundRectDistance(px, py, cx, cy, hw, hh, r);
            Rgba& o = img.At(x, y);
            // Drop shadow below and the hover glow around.
            float sd = RoundRectDistance(px, py - 3, cx, cy, hw, hh, r);
            Image::BlendInto(o, {0, 0, 0, 0.45f}, Smooth(4, -1, sd));
            if (look.glow > 0) Image::BlendInto(o, {0.35f, 0.85f, 1.0f, look.glow}, std::exp(-std::max(d, 0.0f) / 3.0f));
            float cover = Clamp01(0.5f - d);
            if (cover <= 0) continue;
            float t = Clamp01((py - (cy - hh)) / (2 * hh));
            Rgba c = Mix(look.top, look.bottom, t);
            // Gloss: a bright lens over the upper half.
            float gy = (py - (cy - hh)) / hh;  // 0 at the top edge, 1 at the middle
            if (gy < 1.0f) {
                float inset = RoundRectDistance(px, py, cx, cy - hh * 0.5f, hw - 4, hh * 0.5f - 2, r * 0.7f);
                float k = Smooth(1.5f, -1.5f, inset) * (0.38f - 0.28f * gy);
                c = Mix(c, {1, 1, 1, 1}, k);
            }
            // Rim: a light line just inside the edge, brighter at the top.
            float rim = Smooth(2.5f, 0.5f, -d) * (0.55f + 0.45f * (1 - t));
            c = Mix(c, look.rim, rim);
            Image::BlendInto(o, c, cover);
        }
    return img;
}

const ButtonLook kButtonOut{{0.16f, 0.32f, 0.72f, 1}, {0.04f, 0.08f, 0.28f, 1}, {0.55f, 0.75f, 1.0f, 1}, 0.0f};
const ButtonLook kButtonOver{{0.25f, 0.62f, 1.0f, 1}, {0.06f, 0.22f, 0.6f, 1}, {0.85f, 1.0f, 1.0f, 1}, 0.75f};

// A distance to a segment from a to b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    float t = Clamp01((wx * vx + wy * vy) / (vx * vx + vy * vy));
    float dx = wx - vx * t, dy = wy - vy * t;
    return std::sqrt(dx * dx + dy * dy);
}

// A check box: a glossy square; checked it holds a lit green check mark.
Image CheckBox(bool checked, bool hovered) {
    const int s = 80;
    ButtonLook look = hovered ? kButtonOver : kButtonOut;
    if (checked) {
        look.top = hovered ? Rgba{0.2f, 0.75f, 0.45f, 1} : Rgba{0.12f, 0.55f, 0.32f, 1};
        look.bottom = hovered ? Rgba{0.04f, 0.32f, 0.16f, 1} : Rgba{0.02f, 0.2f, 0.1f, 1};
    }
    Image img = GlossyBar(s, s, 14, look);
    if (!checked) {
        // An empty well inside.
        for (int y = 0; y < s; ++y)
            for (int x = 0; x < s; ++x) {
                float d = RoundRectDistance(x + 0.5f, y + 0.5f, s / 2.0f, s / 2.0f, 20, 20, 7);
                img.Blend(x, y, {0.01f, 0.02f, 0.08f, 1}, 0.75f * Clamp01(0.5f - d));
            }
        return img;
    }
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float d = std::min(SegmentDistance(px, py, 24, 41, 36, 53), SegmentDistance(px, py, 36, 53, 58, 26));
            float shadow = std::min(SegmentDistance(px - 2, py - 3, 24, 41, 36, 53),
                                    SegmentDistance(px - 2, py - 3, 36, 53, 58, 26));
            img.Blend(x, y, {0, 0, 0, 0.5f}, Clamp01(8.5f - shadow));
            img.Blend(x, y, {0.02f, 0.15f, 0.05f, 1}, Clamp01(8.0f - d));
            img.Blend(x, y, Mix({0.85f, 1.0f, 0.7f, 1}, {0.35f, 1.0f, 0.35f, 1}, Clamp01((py - 26) / 27)),
                      Clamp01(5.5f - d));
        }
    return img;
}

// A round glossy button holding an arrow that points left or right.
Image Arrow(bool right, bool hovered) {
    const int s = 112;
    Image img = GlossyBar(s, s, 49, hovered ? kButtonOver : kButtonOut);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            float px = (right ? x + 0.5f : s - x - 0.5f) - s / 2.0f, py = y + 0.5f - s / 2.0f;
            // A triangle pointing right, tip at (20, 0), back edge at x = -14: the largest of
            // the distances to its three sides' lines, negative inside.
            float e1 = 0.507f * (px - 20) - 0.862f * py, e2 = 0.507f * (px - 20) + 0.862f * py;
            float d = std::max(std::max(e1, e2), -px - 14);
            img.Blend(x, y, {0.02f, 0.04f, 0.15f, 1}, Clamp01(3.0f - d));
            img.Blend(x, y, {1, 1, 1, 1}, Clamp01(0.5f - d));
        }
    return img;
}

// A translucent dark panel with a light rim and a glow along its top.
Image Panel(int w, int h, float alpha) {
    Image img(w, h);
    const float r = 18, m = 3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float d = RoundRectDistance(px, py, w / 2.0f, h / 2.0f, w / 2.0f - m, h / 2.0f - m, r);
            float cover = Clamp01(0.5f - d);
            if (cover <= 0) continue;
            float t = py / h;
            Rgba c = Mix({0.05f, 0.08f, 0.2f, alpha}, {0.01f, 0.02f, 0.07f, alpha}, t);
            float top = std::exp(-(py - m) / 30.0f) * 0.25f;
            c = Mix(c, {0.3f, 0.5f, 0.9f, alpha}, top);
            float rim = Smooth(3.0f, 0.5f, -d);
            c = Mix(c, {0.45f, 0.75f, 1.0f, 0.9f}, rim * 0.85f);
            Image::BlendInto(img.At(x, y), c, cover);
        }
    return img;
}

// The window's icon, 64 x 64: a dark rounded tile with a light rim and a T of four glossy
// cells (cyan, magenta, gold, cyan) falling into it.
Image Icon() {
    const int n = 64;
    Image img(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float d = RoundRectDistance(px, py, n / 2.0f, n / 2.0f, n / 2.0f - 1, n / 2.0f - 1, 12);
            float cover = Clamp01(0.5f - d);
            if (cover <= 0) continue;
            Rgba c = Mix({0.10f, 0.06f, 0.30f, 1}, {0.02f, 0.02f, 0.10f, 1}, py / n);
            c = Mix(c, {0.45f, 0.75f, 1.0f, 1}, Smooth(2.5f, 0.5f, -d) * 0.9f);
            Image::BlendInto(img.At(x, y), c, cover);
        }
    struct Cell {
        float cx, cy;
        Rgba colour;
    } cells[4] = {{18, 22, {0.2f, 0.9f, 1.0f, 1}}, {32, 22, {1.0f, 0.3f, 0.85f, 1}},
                  {46, 22, {1.0f, 0.8f, 0.2f, 1}}, {32, 37, {0.2f, 0.9f, 1.0f, 1}}};
    const float half = 6.5f;
    for (const Cell& cell : cells)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float px = x + 0.5f, py = y + 0.5f;
                float d = RoundRectDistance(px, py, cell.cx, cell.cy, half, half, 2.5f);
                float cover = Clamp01(0.5f - d);
                if (cover <= 0) continue;
                // Lit from the top left: a bright bevel, a darker lower half, a gloss spot.
                float t = Clamp01((py - (cell.cy - half)) / (2 * half));
                Rgba c = Mix(Scale(cell.colour, 1.15f), Scale(cell.colour, 0.6f), t);
                c = Mix(c, {1, 1, 1, 1}, Smooth(2.0f, 0.0f, -d) * 0.35f);
                float gx = px - (cell.cx - 2.5f), gy = py - (cell.cy - 2.5f);
                c = Mix(c, {1, 1, 1, 1}, Clamp01(1.0f - (gx * gx + gy * gy) / 9.0f) * 0.6f);
                c.a = 1;
                Image::BlendInto(img.At(x, y), c, cover);
            }
    return img;
}

bool Save(const Image& img, const std::string& path, bool& ok) {
    bool done = path.size() > 4 && path.compare(path.size() - 4, 4, ".bmp") == 0 ? img.SaveBmp(path) : img.SaveTga(path);
    ok = ok && done;
    return done;
}

}  // namespace

bool GeneratePictures(const GameFolder& out, const std::string& fontFile) {
    TextRaster raster(fontFile);
    if (!raster.Ok()) return false;
    const std::string& g = out.graphics;
    bool ok = true;
    using lumora::kFloorTextures;
    using lumora::kSkyTextures;
    Save(StarrySky(), out.Path(kSkyTextures[0]), ok);
    Save(NeonGrid(), out.Path(kFloorTextures[0]), ok);
    Save(DuskSky(), out.Path(kSkyTextures[1]), ok);
    Save(Dunes(), out.Path(kFloorTextures[1]), ok);
    Save(NebulaSky(), out.Path(kSkyTextures[2]), ok);
    Save(Tiles(), out.Path(kFloorTextures[2]), ok);
    Save(HorizonGlow(), out.Path(lumora::kHorizonTexture), ok);
    Save(StillScene(800, 600), out.Path(lumora::kStaticBackTexture), ok);
    Save(Title(raster), g + "title.tga", ok);
    Save(Icon(), out.Path(lumora::kWindowIconFile), ok);

    // Pictures at the pixel size they have on the 800 x 600 screen, big buttons twice that.
    Save(GlossyBar(512, 108, 40, kButtonOut), g + "btn_out.tga", ok);
    Save(GlossyBar(512, 108, 40, kButtonOver), g + "btn_over.tga", ok);
    Save(GlossyBar(288, 84, 30, kButtonOut), g + "btn_small_out.tga", ok);
    Save(GlossyBar(288, 84, 30, kButtonOver), g + "btn_small_over.tga", ok);
    Save(CheckBox(false, false), g + "chk_off.tga", ok);
    Save(CheckBox(false, true), g + "chk_off_over.tga", ok);
    Save(CheckBox(true, false), g + "chk_on.tga", ok);
    Save(CheckBox(true, true), g + "chk_on_over.tga", ok);
    Save(Arrow(false, false), g + "arrow_left.tga", ok);
    Save(Arrow(false, true), g + "arrow_left_over.tga", ok);
    Save(Arrow(true, false), g + "arrow_right.tga", ok);
    Save(Arrow(true, true), g + "arrow_right_over.tga", ok);
    Save(Panel(352, 336, 0.72f), g + "panel_main.tga", ok);
    Save(Panel(480, 504, 0.72f), g + "panel_options.tga", ok);
    Save(Panel(512, 540, 0.75f), g + "panel_scores.tga", ok);
    Save(Panel(352, 240, 0.85f), g + "panel_pause.tga", ok);
    Save(Panel(176, 372, 0.6f), g + "hud_left.tga", ok);
    Save(Panel(160, 180, 0.6f), g + "hud_next.tga", ok);
    Save(Panel(64, 56, 0.8f), g + "value_box.tga", ok);
    Save(Panel(176, 56, 0.8f), g + "value_wide.tga", ok);
    return ok;
}

bool GenerateLoadingPicture(const GameFolder& out, const std::string& fontFile, const std::string& file,
                            const std::u32string& caption) {
    TextRaster raster(fontFile);
    if (!raster.Ok()) return false;
    bool ok = true;
    Save(Loading(raster, caption), out.graphics + file, ok);
    return ok;
}

}  // namespace assetgen
