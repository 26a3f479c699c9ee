// The generators of the game folder's binary files. Each writes its files under the game
// folder given (with its "Graphics" and "Sound" subfolders already made) and returns false
// when a file could not be made.
#pragma once

#include <string>
#include <vector>

#include "system/GameFiles.h"
#include "CodePages.h"

namespace assetgen {

struct GameFolder {
    std::string root;      // the game folder
    std::string graphics;  // root + "/Graphics/"
    std::string sound;     // root + "/Sound/"

    // The path of a file the game names ("Sound\\fill.wav") under this folder.
    std::string Path(const char* gameName) const { return root + "/" + lumora::SlashedGamePath(gameName); }
};

// The glyphs of a code page's font images: the code point of every cell, in cell order, and
// the keys of language.ini that every language of the page shares (grid size and width
// rows), as "key=value" lines.
struct PageFont {
    CodePage page{};
    std::u32string cells;
    std::string gridAndWidths;
};

// The fonts of every code page: one page cannot hold the letters of all of them in one image.
struct FontTable {
    std::vector<PageFont> pages;
};

// The game's name of a page's font image: look 1 white, look 2 gold. The default page's
// are "Graphics\\font01.tga" and "Graphics\\font02.tga", the others' carry the page's number
// ("Graphics\\font01_1251.tga").
std::string FontImageName(CodePage page, int look);

// The two font images of every code page (white for texts, gold for highlighted labels and
// headings), each with the glyphs of its page, and their table.
bool GenerateFont(const GameFolder& out, const std::string& fontFile, FontTable& table);

// The glyph keys of a language written in the page: its "SymbolList" (the byte of each cell
// in cell order), the grid size and the width rows, and for a page other than the default
// one the keys that name its images in place of the default ones
// ("Graphics\\font01.tga=Graphics\\font01_1251.tga").
std::string FontKeysFor(const FontTable& table, CodePage page);

// Backgrounds, horizon glow, still background, the title and every menu picture.
bool GeneratePictures(const GameFolder& out, const std::string& fontFile);

// A loading picture (800 x 600 BMP under Graphics/): the still background, the title and
// the caption.
bool GenerateLoadingPicture(const GameFolder& out, const std::string& fontFile, const std::string& file,
                            const std::u32string& caption);

// glass.x, bonus.x, bonus2.x, the 35 cell meshes and the textures their materials name.
bool GenerateMeshes(const GameFolder& out);

// The seven effect sounds and the two menu sounds.
bool GenerateSounds(const GameFolder& out);

// music_1.mid .. music_5.mid.
bool GenerateMusic(const GameFolder& out);

// The desktop icons, <folder>/<n>x<n>/apps/lumora.png for n = 16, 32, 48, 64, 128, 256.
bool GenerateIcons(const std::string& folder);

}  // namespace assetgen
