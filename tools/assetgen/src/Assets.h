// The generators of the game folder's binary files. Each writes its files under the game
// folder given (with its "Graphics" and "Sound" subfolders already made) and returns false
// when a file could not be made.
#pragma once

#include <string>

#include "system/GameFiles.h"

namespace assetgen {

struct GameFolder {
    std::string root;      // the game folder
    std::string graphics;  // root + "/Graphics/"
    std::string sound;     // root + "/Sound/"

    // The path of a file the game names ("Sound\\fill.wav") under this folder.
    std::string Path(const char* gameName) const { return root + "/" + lumora::SlashedGamePath(gameName); }
};

// The two font images (font01.tga white, font02.tga gold for highlighted labels) and the
// glyph keys of language.ini that describe them (SymbolList, grid size, width rows), as
// "key=value" lines.
bool GenerateFont(const GameFolder& out, const std::string& fontFile, std::string& languageKeys);

// Backgrounds, horizon glow, still background, loading picture and every menu picture.
bool GeneratePictures(const GameFolder& out, const std::string& fontFile);

// glass.x, bonus.x, bonus2.x, the 35 cell meshes and the textures their materials name.
bool GenerateMeshes(const GameFolder& out);

// The seven effect sounds and the two menu sounds.
bool GenerateSounds(const GameFolder& out);

// music_1.mid .. music_5.mid.
bool GenerateMusic(const GameFolder& out);

// The desktop icons, <folder>/<n>x<n>/apps/lumora.png for n = 16, 32, 48, 64, 128, 256.
bool GenerateIcons(const std::string& folder);

}  // namespace assetgen
