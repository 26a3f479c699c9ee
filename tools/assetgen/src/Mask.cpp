/*
 * Reshapes coverage masks and draws text into them with FreeType. Dilate, Blur and Shift leave
 * their input alone and return a new mask of the same size, so a caller wanting room for a wider
 * shape has to provide the margin beforehand. TextRaster keeps one library and one face open for
 * its lifetime; Line draws its glyphs through Render, measures them, and only then lays them out
 * on a common baseline.
 */
#include "Mask.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace assetgen {

Mask Dilate(const Mask& m, float radius) {
    Mask out(m.w, m.h);
    const int r = static_cast<int>(std::ceil(radius)) + 1;
    std::vector<std::pair<int, int>> offs;
    std::vector<float> weight;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            // The weight falls from 1 to 0 over one pixel at the rim, which keeps the grown edge
            // smooth: with radius 2, a distance of 1 weighs 1, of 2 weighs 0.5 and of 3 nothing.
            float wgt = std::clamp(radius + 0.5f - d, 0.0f, 1.0f);
            if (wgt > 0) {
                offs.emplace_back(dx, dy);
                weight.push_back(wgt);
            }
        }
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float best = 0;
            for (size_t i = 0; i < offs.size(); ++i)
                best = std::max(best, m.At(x + offs[i].first, y + offs[i].second) * weight[i]);
            out.Ref(x, y) = best;
        }
    return out;
}

// Blurs along the rows and then the columns, which equals one square Gaussian at less cost: sigma
// 2 reads 2 x 13 values a pixel, not 169. Sigma must be above zero, as the weights divide by its
// square.
Mask Blur(const Mask& m, float sigma) {
    const int r = static_cast<int>(std::ceil(sigma * 3));
    std::vector<float> k(2 * r + 1);
    float sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[i + r] = std::exp(-0.5f * i * i / (sigma * sigma));
    // Scaled to a sum of 1, so cutting the curve at three sigma does not darken flat areas.
    for (float& v : k) v /= sum;
    Mask tmp(m.w, m.h), out(m.w, m.h);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i) s += m.At(x + i, y) * k[i + r];
            tmp.Ref(x, y) = s;
        }
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i) s += tmp.At(x, y + i) * k[i + r];
            out.Ref(x, y) = s;
        }
    return out;
}

// Each pixel reads from the opposite offset, so positive dx moves the picture right and positive
// dy down.
Mask Shift(const Mask& m, int dx, int dy) {
    Mask out(m.w, m.h);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) out.Ref(x, y) = m.At(x - dx, y - dy);
    return out;
}

TextRaster::TextRaster(const std::string& fontFile) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return;
    // Stored before the font is opened, so the destructor frees the library even if that fails.
    library_ = lib;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, fontFile.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "assetgen: cannot open font %s\n", fontFile.c_str());
        return;
    }
    face_ = face;
}

TextRaster::~TextRaster() {
    // The face goes first, because closing the library would destroy it as well.
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

Glyph TextRaster::Render(unsigned codePoint, int pixelSize, float xScale, float yScale) const {
    Glyph g;
    FT_Face face = static_cast<FT_Face>(face_);
    if (!face) return g;
    // Size and transform stay on the face between calls, so both are set each time. The matrix is
    // in 16.16 fixed point: a scale of 0.5 becomes 32768.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    FT_Matrix m{static_cast<FT_Fixed>(std::lround(xScale * 65536.0f)), 0, 0,
                static_cast<FT_Fixed>(std::lround(yScale * 65536.0f))};
    FT_Set_Transform(face, &m, nullptr);
    if (FT_Load_Char(face, codePoint, FT_LOAD_RENDER) != 0) return g;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.mask = Mask(static_cast<int>(bm.width), static_cast<int>(bm.rows));
    for (int y = 0; y < g.mask.h; ++y)
        for (int x = 0; x < g.mask.w; ++x)
            g.mask.Ref(x, y) = bm.buffer[y * bm.pitch + x] / 255.0f;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    // The advance comes in 64ths of a pixel: 640 means 10.
    g.advance = static_cast<float>(slot->advance.x) / 64.0f;
    return g;
}

Mask TextRaster::Line(const std::u32string& text, int pixelSize, int pad, int& baseline) const {
    std::vector<Glyph> glyphs;
    float pen = 0;
    int top = 0, bottom = 0;
    std::vector<float> pens;
    for (char32_t c : text) {
        glyphs.push_back(Render(c, pixelSize));
        pens.push_back(pen);
        pen += glyphs.back().advance;
        top = std::max(top, glyphs.back().top);
        // Rows below the baseline: a glyph 20 rows high with top 15 reaches 5 below it.
        bottom = std::max(bottom, glyphs.back().mask.h - glyphs.back().top);
    }
    Mask out(static_cast<int>(std::ceil(pen)) + 2 * pad, top + bottom + 2 * pad);
    baseline = pad + top;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        // The pen adds up unrounded and is rounded only here, so errors do not build up along the
        // line.
        const int ox = pad + static_cast<int>(std::lround(pens[i])) + g.left;
        const int oy = baseline - g.top;
        for (int y = 0; y < g.mask.h; ++y)
            for (int x = 0; x < g.mask.w; ++x) {
                int tx = ox + x, ty = oy + y;
                // A glyph may reach left of its pen or beyond its advance; what the pad cannot
                // hold is dropped.
                if (tx < 0 || ty < 0 || tx >= out.w || ty >= out.h) continue;
                // The maximum lets neighbouring glyphs overlap without erasing each other or
                // summing past full coverage.
                out.Ref(tx, ty) = std::max(out.Ref(tx, ty), g.mask.At(x, y));
            }
    }
    return out;
}

}  // namespace assetgen
