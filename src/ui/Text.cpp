// String drawing: a text is a language key first and literal text second; one that names a
// PNG or TGA file is drawn as that picture, so a menu caption can be an image.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/Language.h"
#include "system/GameFiles.h"  // the font cell layout
#include "ui/SpriteManager.h"

namespace lumora {

namespace {

constexpr size_t kMaxChars = 255;  // a string draws at most this many characters

bool NamesImage(const char* s) {
    return std::strstr(s, ".png") != nullptr || std::strstr(s, ".tga") != nullptr;
}

// Lays out the n characters of str in cells k wide: each one's glyph cell (-1 when the
// font has none) and advance (k times the glyph's width, half a cell without a glyph).
// Returns the width of the whole line.
float LayOutLine(const CSpriteManager& sprites, const char* str, size_t n, float k, int* glyph,
                 float* advance) {
    float total = 0;
    for (size_t i = 0; i < n; ++i) {
        glyph[i] = sprites.GetGlyphIndex(str[i]);
        advance[i] = glyph[i] >= 0 ? k * sprites.GlyphWidth(glyph[i]) : k / 2;
        total += advance[i];
    }
    return total;
}

// The texture coordinates of glyph cell g of a font image in columns x rows cells; the
// strips at the right and at the top of a cell stay hidden.
struct CellCoords {
    float uLeft, vTop, uRight, vBottom;
};
CellCoords GlyphCellCoords(int g, int columnCount, float columns, float rows) {
    const float r = static_cast<float>(g / columnCount);
    const float c = static_cast<float>(g % columnCount);
    return {c / columns, (r + kFontCellHiddenTop) / rows, (c + 1 - kFontCellHiddenRight) / columns,
            (r + 1) / rows};
}

}  // namespace

void CSpriteManager::DrawString(float x, float y, float size, uint32_t colour, unsigned options,
                                const char* text) {
    if (text == nullptr) return;
    char str[kMaxChars + 1];
    const char* translated = LanguageString(text);
    std::snprintf(str, sizeof str, "%s", translated[0] != '\0' ? translated : text);
    if (NamesImage(str))
        DrawImageString(x, y, size, colour, options, str);
    else
        DrawTextString(x, y, size, colour, options, str);
}

void CSpriteManager::DrawImageString(float x, float y, float size, uint32_t colour,
                                     unsigned options, const char* name) {
    const TextureHandle texture = GetTexture(name);
    if (texture == 0) return;
    uint32_t tw = 0, th = 0;
    GetTextureSize(texture, tw, th);
    int cw = 0, ch = 0;
    GetClientSize(cw, ch);
    if (tw == 0 || th == 0 || cw <= 0 || ch <= 0) return;

    float height = size;
    // Keep the picture's proportions on screen whatever the window's shape.
    float width = size * (static_cast<float>(tw) / static_cast<float>(th)) *
                  (static_cast<float>(ch) / static_cast<float>(cw));
    if (options & PixelSize) {
        width = static_cast<float>(tw) / static_cast<float>(cw);
        height = static_cast<float>(th) / static_cast<float>(ch);
    }
    float offset = width / 2;
    if (options & AlignRight)
        offset = -width / 2;
    else if (options & AlignCentre)
        offset = 0;
    DrawSprite(texture, x + offset, y, width, height, 0, 0, 1, 1, colour,
               AlphaBlend | ((options & PixelSize) ? NaturalSize : 0));
}

float CSpriteManager::TextWidth(float size, const char* text) {
    if (text == nullptr || fontTexture_ == 0) return 0.0f;
    char str[kMaxChars + 1];
    const char* translated = LanguageString(text);
    std::snprintf(str, sizeof str, "%s", translated[0] != '\0' ? translated : text);
    if (NamesImage(str)) return 0.0f;
    uint32_t tw = 0, th = 0;
    GetTextureSize(fontTexture_, tw, th);
    int cw = 0, ch = 0;
    GetClientSize(cw, ch);
    if (tw == 0 || th == 0 || cw <= 0 || ch <= 0) return 0.0f;
    const float cellW = static_cast<float>(tw) / static_cast<float>(columns_);
    const float cellH = static_cast<float>(th) / static_cast<float>(rows_);
    const float K = size * (cellW / static_cast<float>(cw)) / (cellH / static_cast<float>(ch));
    int glyph[kMaxChars];
    float advance[kMaxChars];
    return LayOutLine(*this, str, std::strlen(str), K, glyph, advance);
}

void CSpriteManager::DrawTextString(float x, float y, float size, uint32_t colour,
                                    unsigned options, const char* str) {
    if (fontTexture_ == 0 || device_ == nullptr) return;
    uint32_t tw = 0, th = 0;
    GetTextureSize(fontTexture_, tw, th);
    int cw = 0, ch = 0;
    GetClientSize(cw, ch);
    if (tw == 0 || th == 0 || cw <= 0 || ch <= 0) return;

    const float columns = static_cast<float>(columns_);
    const float rows = static_cast<float>(rows_);
    const float cellW = static_cast<float>(tw) / columns;
    const float cellH = static_cast<float>(th) / rows;
    // K: a cell's width in client fractions, so that a cell keeps its pixel proportions.
    const float K = (options & PixelSize)
                        ? cellW / static_cast<float>(cw)
                        : size * (cellW / static_cast<float>(cw)) / (cellH / static_cast<float>(ch));

    int glyph[kMaxChars];
    float advance[kMaxChars];
    const size_t n = std::strlen(str);
    const float total = LayOutLine(*this, str, n, K, glyph, advance);

    float anchor = x;
    if (options & AlignRight)
        anchor = x - total;
    else if (options & AlignCentre)
        anchor = x - total / 2;

    const unsigned spriteOptions = (options & PixelSize) ? NaturalSize : 0;
    RenderDevice& dev = *device_;
    float pen = 0;
    for (size_t i = 0; i < n; ++i) {
        if (glyph[i] < 0) {
            pen += K / 2;
            continue;
        }
        pen += (i == 0) ? advance[0] / 2 : (advance[i - 1] + advance[i]) / 2;

        const CellCoords cell = GlyphCellCoords(glyph[i], columns_, columns, rows);

        dev.SetRenderState(RenderState::AlphaBlendEnable, 1);
        dev.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
        dev.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
        dev.SetTextureStageState(TextureStageState::ColorOp, OpModulate);
        dev.SetTextureStageState(TextureStageState::AlphaOp, OpModulate);
        DrawSprite(fontTexture_, anchor + pen, y, K, size, cell.uLeft, cell.vTop, cell.uRight,
                   cell.vBottom, colour, spriteOptions);
        dev.SetRenderState(RenderState::AlphaBlendEnable, 0);
    }
}

void CSpriteManager::DrawLiteralLine(float x, float top, float size, uint32_t colour,
                                     const std::string& text) {
    const TextureHandle font = fontTexture_;
    uint32_t tw = 0, th = 0;
    GetTextureSize(font, tw, th);
    int cw = 0, ch = 0;
    GetClientSize(cw, ch);
    if (font == 0 || tw == 0 || th == 0 || cw <= 0 || ch <= 0) return;

    const float columns = static_cast<float>(columns_);
    const float rows = static_cast<float>(rows_);
    // A cell's width in client fractions, so that it keeps its pixel proportions.
    const float cellW = size * (static_cast<float>(tw) / columns / static_cast<float>(cw)) /
                        (static_cast<float>(th) / rows / static_cast<float>(ch));
    std::vector<int> glyph(text.size());
    std::vector<float> advance(text.size());
    const float total = LayOutLine(*this, text.data(), text.size(), cellW, glyph.data(), advance.data());
    float pen = x - total / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        if (glyph[i] >= 0) {
            const CellCoords cell = GlyphCellCoords(glyph[i], columns_, columns, rows);
            DrawSprite(font, pen + advance[i] / 2, top + size / 2, cellW, size, cell.uLeft,
                       cell.vTop, cell.uRight, cell.vBottom, colour, AlphaBlend);
        }
        pen += advance[i];
    }
}

}  // namespace lumora
