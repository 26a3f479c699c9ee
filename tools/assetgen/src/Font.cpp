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

// The glyph cells of a page's image in order, as code points: printable ASCII, a space,
// then every other character of the page in byte order. In the Windows-1252 image the first
// 128 cells are the font's original ones, in their original places.
std::u32string GlyphCells(CodePage page) {
    std::u32string s;
    for (char32_t c = 33; c <= 126; ++c) s += c;
    s += U' ';
    if (page == CodePage::Western1252) {
        const char32_t first[] = {0xC4, 0xD6, 0xDC, 0xC5, 0xC9, 0xD1, 0xC7, 0xD8, 0xDF, 0xE0, 0xE1,
                                  0xE2, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xED, 0xEE,
                                  0xEF, 0xF1, 0xF2, 0xF3, 0xF4, 0xF6, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC};
        s.append(first, std::size(first));
    }
    for (int b = 0x80; b <= 0xFF; ++b) {
        char32_t c = 0;
        if (ToCodePoint(page, static_cast<unsigned char>(b), c) && s.find(c) == std::u32string::npos) s += c;
    }
    return s;
}

// The blanks: cells with an advance and no ink.
bool IsBlank(char32_t c) { return c == U' ' || c == 0xA0; }

// The character drawn for a cell: the soft hyphen, which the page holds for a hyphen that
// shows only at a line break, is drawn as a hyphen, since the game never breaks lines.
char32_t DrawnAs(char32_t c) { return c == 0xAD ? U'-' : c; }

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

// The capitals with a mark above them, as their letter and the mark's spacing form. Drawn
// from the font as they are, they are too tall for a cell and would have to shrink whole,
// which leaves their marks a pixel or two at the smallest text size; so they are made of the
// letter, flattened, and the mark, widened, with a clear gap between them.
struct AccentedCapital {
    char32_t capital, letter, mark;
};
constexpr char32_t kGrave = 0x60, kAcute = 0xB4, kCircumflex = 0x2C6, kTilde = 0x2DC, kDiaeresis = 0xA8,
                   kRing = 0x2DA, kCaron = 0x2C7, kDot = 0x2D9, kDoubleAcute = 0x2DD, kBreve = 0x2D8;
constexpr AccentedCapital kAccentedCapitals[] = {
    {0xC0, 'A', kGrave}, {0xC1, 'A', kAcute}, {0xC2, 'A', kCircumflex}, {0xC3, 'A', kTilde},
    {0xC4, 'A', kDiaeresis}, {0xC5, 'A', kRing}, {0xC8, 'E', kGrave}, {0xC9, 'E', kAcute},
    {0xCA, 'E', kCircumflex}, {0xCB, 'E', kDiaeresis}, {0xCC, 'I', kGrave}, {0xCD, 'I', kAcute},
    {0xCE, 'I', kCircumflex}, {0xCF, 'I', kDiaeresis}, {0xD1, 'N', kTilde}, {0xD2, 'O', kGrave},
    {0xD3, 'O', kAcute}, {0xD4, 'O', kCircumflex}, {0xD5, 'O', kTilde}, {0xD6, 'O', kDiaeresis},
    {0xD9, 'U', kGrave}, {0xDA, 'U', kAcute}, {0xDB, 'U', kCircumflex}, {0xDC, 'U', kDiaeresis},
    {0xDD, 'Y', kAcute}, {0x178, 'Y', kDiaeresis}, {0x160, 'S', kCaron}, {0x17D, 'Z', kCaron},
    {0x15A, 'S', kAcute}, {0x179, 'Z', kAcute}, {0x17B, 'Z', kDot}, {0x106, 'C', kAcute},
    {0x143, 'N', kAcute}, {0x10C, 'C', kCaron}, {0x10E, 'D', kCaron}, {0x11A, 'E', kCaron},
    {0x147, 'N', kCaron}, {0x158, 'R', kCaron}, {0x164, 'T', kCaron}, {0x16E, 'U', kRing},
    {0x150, 'O', kDoubleAcute}, {0x170, 'U', kDoubleAcute}, {0x154, 'R', kAcute}, {0x102, 'A', kBreve},
    {0x139, 'L', kAcute}, {0x401, 0x415, kDiaeresis}, {0x419, 0x418, kBreve}, {0x407, 0x406, kDiaeresis},
    {0x403, 0x413, kAcute}, {0x40C, 0x41A, kAcute}, {0x40E, 0x423, kBreve},
};

const AccentedCapital* FindAccentedCapital(char32_t c) {
    for (const AccentedCapital& a : kAccentedCapitals)
        if (a.capital == c) return &a;
    return nullptr;
}

// Places an accented capital made of its letter, flattened as little as the cell allows, and
// its mark, 1.4 times as wide as the font draws it, kGap pixels above the letter; false
// when even the flattest letter leaves no room.
bool PlaceAccented(const TextRaster& raster, const AccentedCapital& a, int px, int baseline, Placed& out) {
    constexpr int kGap = 5;
    const int pad = static_cast<int>(std::ceil(kOutline)) + 1;
    const Glyph mark = raster.Render(a.mark, px, 1.4f);
    for (float ys = 0.85f; ys > 0.5f; ys -= 0.02f) {
        const Glyph letter = raster.Render(a.letter, px, 1.0f, ys);
        const int letterTop = baseline - letter.top;
        const int markTop = letterTop - kGap - mark.mask.h;
        if (markTop - pad < kVisTop) continue;
        out.advance = letter.advance;
        out.mask = Mask(kCell, kCell);
        const int penX = static_cast<int>(std::lround(kCentreX - letter.advance / 2));
        const int lx = penX + letter.left;
        const int mx = lx + (letter.mask.w - mark.mask.w) / 2;
        const int left = std::min(lx, mx), right = std::max(lx + letter.mask.w, mx + mark.mask.w);
        if (right - left + 2 * pad + kShadow > kVisRight - kVisLeft) return false;
        int shift = 0;
        if (left - pad < kVisLeft) shift = kVisLeft - (left - pad);
        if (right + pad + kShadow > kVisRight) shift = kVisRight - (right + pad + kShadow);
        auto paste = [&](const Glyph& g, int x0, int y0) {
            for (int y = 0; y < g.mask.h; ++y)
                for (int x = 0; x < g.mask.w; ++x) {
                    float& v = out.mask.Ref(x0 + shift + x, y0 + y);
                    v = std::max(v, g.mask.At(x, y));
                }
        };
        paste(letter, lx, letterTop);
        paste(mark, mx, markTop);
        return true;
    }
    return false;
}

// Places a glyph at size px, narrowing it when too wide and, for accented capitals that
// reach above the line, shrinking it; false only when it is too tall at size px.
bool PlaceBest(const TextRaster& raster, unsigned c, int px, int baseline, Placed& out) {
    if (const AccentedCapital* a = FindAccentedCapital(c); a != nullptr && Place(raster, c, px, 1.0f, baseline, out) == Fit::TooTall)
        return PlaceAccented(raster, *a, px, baseline, out);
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

std::string FontImageName(CodePage page, int look) {
    std::string name = "Graphics\\font0" + std::to_string(look);
    if (page != CodePage::Western1252) name += std::string("_") + CodePageNumber(page);
    return name + ".tga";
}

bool GenerateFont(const GameFolder& out, const std::string& fontFile, FontTable& table) {
    TextRaster raster(fontFile);
    if (!raster.Ok()) return false;
    // Every glyph of every page, once; the pages share their sizes and their look.
    std::u32string all;
    for (CodePage page : kCodePages) {
        const std::u32string cells = GlyphCells(page);
        if (cells.size() > static_cast<size_t>(kColumns * kRows)) return false;
        for (char32_t c : cells)
            if (all.find(c) == std::u32string::npos) all += c;
    }
    for (char32_t c : all)
        if (!IsBlank(c) && raster.Render(DrawnAs(c), 40).mask.w == 0) {
            std::fprintf(stderr, "assetgen: the font has no glyph for U+%04X\n", static_cast<unsigned>(c));
            return false;
        }

    // The largest size at which every unaccented glyph fits in height, with the line centred between
    // the cap height and the descender.
    int px = 56;
    std::vector<Placed> placed(all.size());
    for (; px > 20; --px) {
        const Glyph cap = raster.Render('H', px);
        const Glyph desc = raster.Render('g', px);
        const float capH = static_cast<float>(cap.top);
        const float descH = static_cast<float>(desc.mask.h - desc.top);
        const int baseline = static_cast<int>(std::lround(kCentreY + (capH - descH) / 2));
        bool fits = true;
        for (size_t i = 0; i < all.size() && fits; ++i)
            fits = PlaceBest(raster, DrawnAs(all[i]), px, baseline, placed[i]);
        if (fits) break;
    }

    const Look white{{1, 1, 1, 1}, {0.80f, 0.90f, 1.0f, 1}, {0.03f, 0.04f, 0.10f, 1}, {0, 0, 0, 0}};
    const Look gold{{1, 0.96f, 0.62f, 1}, {1, 0.62f, 0.12f, 1}, {0.18f, 0.06f, 0.0f, 1}, {1, 0.5f, 0.1f, 0.45f}};
    table.pages.clear();
    for (CodePage page : kCodePages) {
        PageFont font;
        font.page = page;
        font.cells = GlyphCells(page);
        Image font01(kColumns * kCell, kRows * kCell), font02(kColumns * kCell, kRows * kCell);
        for (size_t i = 0; i < font.cells.size(); ++i) {
            const Placed& p = placed[all.find(font.cells[i])];
            PaintCell(font01, static_cast<int>(i), p, white);
            PaintCell(font02, static_cast<int>(i), p, gold);
        }
        if (!font01.SaveTga(out.Path(FontImageName(page, 1).c_str())) ||
            !font02.SaveTga(out.Path(FontImageName(page, 2).c_str())))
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
                float w = 0.0f;
                if (i < font.cells.size()) w = (placed[all.find(font.cells[i])].advance + kOutline) * 16.0f / kCell;
                if (col > 0) keys += ",";
                keys += FormatWidth(w);
            }
            keys += "\n";
        }
        font.gridAndWidths = keys;
        table.pages.push_back(font);
    }
    std::printf("assetgen: font at %d px, %zu glyphs\n", px, all.size());
    return true;
}

std::string FontKeysFor(const FontTable& table, CodePage page) {
    // Cell i of the page's image is drawn for the byte at position i. A page other than the
    // default one names its own images in place of the default ones.
    for (const PageFont& font : table.pages) {
        if (font.page != page) continue;
        std::string list;
        for (char32_t c : font.cells) {
            unsigned char b = 0;
            list += FromCodePoint(page, c, b) ? static_cast<char>(b) : ' ';
        }
        std::string keys = "SymbolList=" + list + "\n" + font.gridAndWidths;
        if (page != CodePage::Western1252)
            for (int look = 1; look <= 2; ++look)
                keys += FontImageName(CodePage::Western1252, look) + "=" + FontImageName(page, look) + "\n";
        return keys;
    }
    return "";
}

}  // namespace assetgen
