// The bitmap font: 16 x 16 cells of 64 x 64 pixels. Every glyph is DejaVu Sans Bold, white
// (font01) or gold (font02), with a dark outline and a soft shadow so it reads on every
// background. The game draws a cell from its left edge to 94 % of its width and from 8 %
// of its height to its bottom, centred on the pen position, so each glyph's advance box is
// centred at 47 % of the cell width and its line at 54 % of the cell height; the strips
// it never shows stay empty, which also keeps mipmaps from bleeding between cells.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Assets.h"
#include "CodePages.h"
#include "Image.h"
#include "Mask.h"

namespace assetgen {

namespace {

constexpr int kColumns = 16;
constexpr int kRows = 16;
constexpr int kCell = 64;
constexpr float kOutline = 2.6f;  // outline pen radius, pixels
constexpr int kShadow = 2;        // shadow offset, pixels
constexpr float kCentreX = 0.47f * kCell;
constexpr float kCentreY = 0.54f * kCell;
// The part of a cell the game shows, less a pixel of margin.
constexpr int kVisLeft = 1, kVisRight = static_cast<int>((1 - lumora::kFontCellHiddenRight) * kCell) - 1;
constexpr int kVisTop = static_cast<int>(lumora::kFontCellHiddenTop * kCell) + 1, kVisBottom = kCell - 1;

// The glyph cells in order, as code points: printable ASCII, a space, the accented letters
// of the western European languages and their marks (Windows-1252), then the Cyrillic
// alphabet with the numero sign (Windows-1251). The first 128 cells are the font's original
// ones, in their original places.
std::u32string GlyphCells() {
    std::u32string s;
    for (char32_t c = 33; c <= 126; ++c) s += c;
    s += U' ';
    const char32_t first[] = {0xC4, 0xD6, 0xDC, 0xC5, 0xC9, 0xD1, 0xC7, 0xD8, 0xDF, 0xE0, 0xE1,
                              0xE2, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xED, 0xEE,
                              0xEF, 0xF1, 0xF2, 0xF3, 0xF4, 0xF6, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC};
    s.append(first, std::size(first));
    // Every other Latin-1 letter (not the multiplication and division signs), the
    // ligatures and the Y with diaeresis of French, and the Spanish and French marks.
    for (char32_t c = 0xC0; c <= 0xFF; ++c)
        if (c != 0xD7 && c != 0xF7 && s.find(c) == std::u32string::npos) s += c;
    s += U"\u0152\u0153\u0178\u00A1\u00BF\u00AB\u00BB";
    s += U'\u0401';
    for (char32_t c = 0x410; c <= 0x44F; ++c) s += c;
    s += U"\u0451\u2116";
    s += U'\u2013';  // the en dash of the high-score tables' titles
    return s;
}

struct Placed {
    Mask mask;     // kCell x kCell coverage of the glyph body
    float advance = 0;  // pixels
};

enum class Fit { Fits, TooWide, TooTall };

// Places the glyph of code point c in a cell, narrowed by xScale; says how it fits the
// visible part.
Fit Place(const TextRaster& raster, unsigned c, int px, float xScale, int baseline, Placed& out) {
    Glyph g = raster.Render(c, px, xScale);
    out.advance = g.advance;
    out.mask = Mask(kCell, kCell);
    const int penX = static_cast<int>(std::lround(kCentreX - g.advance / 2));
    const int ox = penX + g.left, oy = baseline - g.top;
    const int pad = static_cast<int>(std::ceil(kOutline)) + 1;
    if (g.mask.w > 0) {
        if (oy - pad < kVisTop || oy + g.mask.h + pad + kShadow > kVisBottom) return Fit::TooTall;
        if (g.mask.w + 2 * pad + kShadow > kVisRight - kVisLeft) return Fit::TooWide;
    }
    // Centred on the advance box where possible, moved inwards when the ink sticks out.
    int shift = 0;
    if (ox - pad < kVisLeft) shift = kVisLeft - (ox - pad);
    if (ox + g.mask.w + pad + kShadow > kVisRight) shift = kVisRight - (ox + g.mask.w + pad + kShadow);
    for (int y = 0; y < g.mask.h; ++y)
        for (int x = 0; x < g.mask.w; ++x) out.mask.Ref(ox + shift + x, oy + y) = g.mask.At(x, y);
    return Fit::Fits;
}

// Places a glyph at size px, narrowing it when too wide and, for accented capitals that
// reach above the line, shrinking it; false only when it is too tall at size px.
bool PlaceBest(const TextRaster& raster, unsigned c, int px, int baseline, Placed& out) {
    for (float xs = 1.0f; xs > 0.6f; xs -= 0.02f) {
        Fit f = Place(raster, c, px, xs, baseline, out);
        if (f == Fit::Fits) return true;
        if (f == Fit::TooTall) {
            if (c < 0x80) return false;
            for (int s = px - 1; s > 10; --s)
                if (Place(raster, c, s, xs, baseline, out) == Fit::Fits) return true;
            return false;
        }
    }
    return false;
}

struct Look {
    Rgba top, bottom;  // fill gradient over the cell height
    Rgba outline;
    Rgba glow;         // soft halo outside the outline (alpha 0: none)
};

// Paints one cell's layers (shadow, glow, outline, fill) into the font image.
void PaintCell(Image& img, int cell, const Placed& p, const Look& look) {
    const int cx = (cell % kColumns) * kCell, cy = (cell / kColumns) * kCell;
    Mask outline = Dilate(p.mask, kOutline);
    Mask shadow = Blur(Shift(outline, kShadow, kShadow), 1.2f);
    Mask glow = look.glow.a > 0 ? Blur(Dilate(p.mask, kOutline + 1.0f), 2.0f) : Mask();
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            if (x < kVisLeft || x > kVisRight || y < kVisTop || y > kVisBottom) continue;
            Rgba px{0, 0, 0, 0};
            Image::BlendInto(px, {0, 0, 0, 0.6f}, shadow.At(x, y));
            if (look.glow.a > 0) Image::BlendInto(px, look.glow, glow.At(x, y));
            Image::BlendInto(px, look.outline, outline.At(x, y));
            const float t = Clamp01((y - 12.0f) / 44.0f);
            Image::BlendInto(px, Mix(look.top, look.bottom, t), p.mask.At(x, y));
            img.At(cx + x, cy + y) = px;
        }
}

std::string FormatWidth(float sixteenths) {
    // Quarter steps, written without trailing zeros.
    float q = std::round(sixteenths * 4) / 4;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(q));
    return buf;
}

}  // namespace

bool GenerateFont(const GameFolder& out, const std::string& fontFile, FontTable& table) {
    TextRaster raster(fontFile);
    if (!raster.Ok()) return false;
    const std::u32string cells = GlyphCells();
    if (cells.size() > static_cast<size_t>(kColumns * kRows)) return false;
    for (char32_t c : cells)
        if (c != U' ' && raster.Render(c, 40).mask.w == 0) {
            std::fprintf(stderr, "assetgen: the font has no glyph for U+%04X\n", static_cast<unsigned>(c));
            return false;
        }

    // The largest size at which every unaccented glyph fits in height, with the line centred between
    // the cap height and the descender.
    int px = 56;
    std::vector<Placed> placed(cells.size());
    for (; px > 20; --px) {
        const Glyph cap = raster.Render('H', px);
        const Glyph desc = raster.Render('g', px);
        const float capH = static_cast<float>(cap.top);
        const float descH = static_cast<float>(desc.mask.h - desc.top);
        const int baseline = static_cast<int>(std::lround(kCentreY + (capH - descH) / 2));
        bool all = true;
        for (size_t i = 0; i < cells.size() && all; ++i)
            all = PlaceBest(raster, cells[i], px, baseline, placed[i]);
        if (all) break;
    }

    const Look white{{1, 1, 1, 1}, {0.80f, 0.90f, 1.0f, 1}, {0.03f, 0.04f, 0.10f, 1}, {0, 0, 0, 0}};
    const Look gold{{1, 0.96f, 0.62f, 1}, {1, 0.62f, 0.12f, 1}, {0.18f, 0.06f, 0.0f, 1}, {1, 0.5f, 0.1f, 0.45f}};
    Image font01(kColumns * kCell, kRows * kCell), font02(kColumns * kCell, kRows * kCell);
    for (size_t i = 0; i < cells.size(); ++i) {
        PaintCell(font01, static_cast<int>(i), placed[i], white);
        PaintCell(font02, static_cast<int>(i), placed[i], gold);
    }
    if (!font01.SaveTga(out.Path(lumora::kFontFile)) || !font02.SaveTga(out.graphics + "font02.tga"))
        return false;

    // Advances in sixteenths of the cell width; the outline adds a little on each side.
    std::string keys = "SYMBOLS_IN_ROW=" + std::to_string(kColumns) + "\n";
    keys += "SYMBOLS_IN_COL=" + std::to_string(kRows) + "\n";
    for (int row = 0; row < kRows; ++row) {
        char key[32];
        std::snprintf(key, sizeof key, "Line%02d_Width=", row + 1);
        keys += key;
        for (int col = 0; col < kColumns; ++col) {
            size_t i = static_cast<size_t>(row * kColumns + col);
            float w = i < cells.size() ? (placed[i].advance + kOutline) * 16.0f / kCell : 0.0f;
            if (col > 0) keys += ",";
            keys += FormatWidth(w);
        }
        keys += "\n";
    }
    table.cells = cells;
    table.gridAndWidths = keys;
    std::printf("assetgen: font at %d px, %zu glyphs\n", px, cells.size());
    return true;
}

std::string FontKeysFor(const FontTable& table, CodePage page) {
    // Cell i is drawn for the byte at position i. A cell the page lacks, followed by cells
    // it has, takes a blank: the blank's own cell comes first, so the game never draws the
    // stand-in cell. Cells the page lacks at the end are left off.
    std::string list;
    size_t kept = 0;
    for (char32_t c : table.cells) {
        unsigned char b = 0;
        if (FromCodePoint(page, c, b)) {
            list += static_cast<char>(b);
            kept = list.size();
        } else {
            list += ' ';
        }
    }
    list.resize(kept);
    return "SymbolList=" + list + "\n" + table.gridAndWidths;
}

}  // namespace assetgen
