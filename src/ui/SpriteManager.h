// The sprite manager: every 2D picture and text of the game is drawn here. It keeps the
// registry of 2D textures, found again by file name, draws textured screen rectangles whose
// position and size are fractions of the window's client area, and carries the current
// bitmap font with the string drawing built on it.
//
// Client fractions: x runs 0..1 from the left edge, y 0..1 from the top edge of the client
// area; widths are fractions of the client width, heights of the client height. Positions
// name the centre of what is drawn unless an operation says otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "system/PlatformServices.h"
#include "device/RenderDevice.h"

namespace lumora {

class CSpriteManager {
public:
    // DrawSprite option bits.
    static constexpr unsigned AlphaBlend = 1;   // blend over what is drawn (texture alpha x colour alpha)
    static constexpr unsigned NaturalSize = 8;  // size from the texture: (uR-uL) x tw by (vB-vT) x th pixels

    // DrawString option bits.
    static constexpr unsigned AlignCentre = 1;  // x is the centre of the line
    static constexpr unsigned AlignRight = 2;   // x is the right end; wins over AlignCentre
    static constexpr unsigned PixelSize = 16;   // ignore size: draw at the image's own pixel size

    static constexpr unsigned kMaxTextures = 750;
    static constexpr unsigned kNameBytes = 255;   // a stored name holds at most 254 characters
    static constexpr unsigned kWidthCells = 255;  // entries of the glyph width table

    CSpriteManager();
    CSpriteManager(const CSpriteManager&) = delete;
    CSpriteManager& operator=(const CSpriteManager&) = delete;

    // Binds the manager to the window services (client size, clock, pointer) and to the
    // device of this device-object generation. Called before any texture is requested.
    void Initialize(PlatformServices* platform, RenderDevice* device);
    PlatformServices* Platform() const { return platform_; }
    RenderDevice* Device() const { return device_; }

    // The texture loaded from the file of that name (exactly as written, compared byte for
    // byte), loading it on first request; 0 when it cannot be loaded or the registry is full.
    // A file that failed to load is remembered for this device: it is tried and logged once,
    // not again on every request (callers ask every frame, and a large broken picture costs
    // a whole decode each time).
    // Sprites are drawn at about their own size, so a picture gets its top level alone
    // unless the first request asks for mip levels (mipLevels: that many, 0 the whole
    // chain), as the drifting background planes do, seen shrinking toward the horizon.
    TextureHandle GetTexture(const char* name, uint32_t mipLevels = 1);
    // Releases every texture and empties the registry (device-object deletion); the failed
    // files are forgotten too, so the next device tries each of them once again.
    void DeleteAllTextures();
    // Entries in use, 0..750.
    unsigned TextureCount() const { return count_; }

    // Client area size in pixels (0, 0 before Initialize).
    void GetClientSize(int& width, int& height) const;
    // Pixel size of a texture's top level; 0, 0 for none.
    void GetTextureSize(TextureHandle texture, uint32_t& width, uint32_t& height) const;

    // Draws one textured rectangle centred at (x, y), client fractions, with the texture
    // coordinates of its left, top, right and bottom edges. Leaves the world transform at
    // identity, the texture bound, blend factors and stage-0 operations as set, stage-0
    // addressing at wrap; depth test, lighting, culling and blend enable as they were.
    // Returns the device's result code.
    HRESULT_T DrawSprite(TextureHandle texture, float x, float y, float width, float height,
                         float uLeft, float vTop, float uRight, float vBottom, uint32_t colour,
                         unsigned options);

    // Makes the file the current font: re-reads the glyph list and the grid size from the
    // language file; the glyph widths are read once per manager, at the first call.
    void LoadFont(const char* fileName);
    // Reads the glyph table again, widths included, for the current font: what a change of
    // the current language needs, since the widths are otherwise read only once.
    void ReloadFontMetrics();
    // Position of the character's first occurrence in the glyph list, or -1.
    int GetGlyphIndex(char c) const;
    // The file name last given to LoadFont.
    const char* GetFontName() const { return fontName_.data(); }
    // Grid of the font image (shared by every font) and the advance of a cell (fraction of
    // the cell width), 0 for cells outside the table.
    int FontColumns() const { return columns_; }
    int FontRows() const { return rows_; }
    float GlyphWidth(int cell) const;
    TextureHandle FontTexture() const { return fontTexture_; }

    // Draws a text: a language key first, the literal text second; a text naming a ".png" or
    // ".tga" file is drawn as that image. y is the line's vertical centre, x its left end,
    // centre or right end by the alignment bits; size is the glyph cell height as a fraction
    // of the client height.
    void DrawString(float x, float y, float size, uint32_t colour, unsigned options,
                    const char* text);

    // Draws one line of the current font centred at x with its top at y, the characters
    // exactly as written: no translation is looked up and no picture is named, so a
    // language's own text never stands in for fixed words. size is as for DrawString.
    void DrawLiteralLine(float x, float top, float size, uint32_t colour, const std::string& text);

    // The width, as a fraction of the client width, that DrawString gives a text of the
    // current font at a glyph height (translated as DrawString translates it); 0 when the
    // font cannot draw or the text names a picture.
    float TextWidth(float size, const char* text);

private:
    void LoadTextureFile(const char* name, uint32_t mipLevels);
    void DrawImageString(float x, float y, float size, uint32_t colour, unsigned options,
                         const char* name);
    void DrawTextString(float x, float y, float size, uint32_t colour, unsigned options,
                        const char* str);
    void ReadGlyphWidths();

    RenderDevice* device_ = nullptr;
    PlatformServices* platform_ = nullptr;

    // The current font.
    TextureHandle fontTexture_ = 0;
    std::array<char, 256> fontName_{};
    std::array<char, 255> glyphList_{};
    std::array<float, kWidthCells> widths_{};
    bool widthsLoaded_ = false;
    bool defaultGlyphTable_ = false;  // the language has none: the default language's is used
    // The grid of cells in a font image, shared by every font.
    int columns_ = 16;
    int rows_ = 8;

    // The texture registry: entry i of textures_ and names_ belong together.
    std::array<TextureHandle, kMaxTextures> textures_{};
    std::array<std::array<char, kNameBytes>, kMaxTextures> names_{};
    unsigned count_ = 0;
    // Name -> entry, over the stored names, so a request every frame costs one hash.
    std::unordered_map<std::string_view, unsigned> index_;
    // Names whose load failed on this device, at most kMaxTextures of them (a name past
    // that is tried again on its next request, as before).
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_set<std::string, NameHash, std::equal_to<>> failed_;
};

}  // namespace lumora
