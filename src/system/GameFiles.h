// The game's own files as the game names them (relative to the game folder, folders
// separated by a backslash), the numbers of its effect sounds, and the layout of its font
// picture. The game loads these files, the asset generator writes them and the tests check
// them, all from this one list.
#pragma once

#include <cstdio>
#include <string>

namespace lumora {

// The folders of the game folder.
inline constexpr const char* kGraphicsFolder = "Graphics\\";
inline constexpr const char* kSoundFolder = "Sound\\";

// The menu files in their loading order.
inline constexpr int kMenuFileCount = 6;
inline constexpr const char* kMenuFiles[kMenuFileCount] = {
    "menu-main.xml",       "menu-options.xml", "menu-selectgame.xml",
    "menu-highscores.xml", "menu-pause.xml",   "menu-ingame.xml"};
// The "How to Play" screen, reached from the main menu's "procHelp".
inline constexpr const char* kHelpMenuFile = "menu-help.xml";
// The question of the high-score screen's Clear ("procYes" / "procNo").
inline constexpr const char* kConfirmMenuFile = "menu-confirm.xml";
// The Controls screen, reached from the options' "procControls".
inline constexpr const char* kControlsMenuFile = "menu-controls.xml";

// The INI files beside them.
inline constexpr const char* kConfigFile = "config.ini";
inline constexpr const char* kSoundSettingsFile = "sound.ini";
inline constexpr const char* kLanguageFile = "language.ini";
// The high-score tables.
inline constexpr const char* kScoresFile = "scores.ini";

// The internet shortcut opened when the game ends.
inline constexpr const char* kPlayUrlFile = "play.url";

// Effect sounds by number; 0 is never a sound. The n-th effect loaded is sound n.
enum SoundEffect : int {
    EffectGameStart = 1,
    EffectRemoved = 2,     // rows removed or matched cells gone
    EffectLanded = 3,      // the falling piece lands
    EffectGameOver = 4,
    EffectBonusShown = 5,  // a bonus cell placed, or expired uncaught
    EffectBonusCaptured = 6,
    EffectLevelUp = 7,
};

// The effect files in loading order: entry i is sound i + 1.
inline constexpr int kEffectFileCount = 7;
inline constexpr const char* kEffectFiles[kEffectFileCount] = {
    "Sound\\action.wav", "Sound\\fill.wav",     "Sound\\fall.wav",  "Sound\\gameover.wav",
    "Sound\\bonus.wav",  "Sound\\getbonus.wav", "Sound\\level.wav"};

// The menus' refusal: a key the name entry cannot take (the name is full, or the letter has
// no byte in the language's code page).
inline constexpr const char* kMenuRefuseSound = "Sound\\menu_refuse.wav";

// The five tunes of the playlist: entry i is tune i.
inline constexpr int kTuneCount = 5;
inline constexpr const char* kTuneFiles[kTuneCount] = {
    "Sound\\music_1.mid", "Sound\\music_2.mid", "Sound\\music_3.mid", "Sound\\music_4.mid",
    "Sound\\music_5.mid"};

// The bitmap font of every text the game writes itself.
inline constexpr const char* kFontFile = "Graphics\\font01.tga";
// A font cell keeps a hidden strip at its right and at its top, as fractions of the cell:
// the game never shows them, so the glyphs stay clear of them.
inline constexpr float kFontCellHiddenRight = 0.06f;
inline constexpr float kFontCellHiddenTop = 0.08f;

// The window's icon.
inline constexpr const char* kWindowIconFile = "Graphics\\icon.tga";

// Sky and floor textures of the three background sets, the glow over the horizon and the
// still background.
inline constexpr int kBackgroundSets = 3;
inline constexpr const char* kSkyTextures[kBackgroundSets] = {
    "Graphics\\back_up_1.bmp", "Graphics\\back_up_2.bmp", "Graphics\\back_up_3.bmp"};
inline constexpr const char* kFloorTextures[kBackgroundSets] = {
    "Graphics\\back_down_1.bmp", "Graphics\\back_down_2.bmp", "Graphics\\back_down_3.bmp"};
inline constexpr const char* kHorizonTexture = "Graphics\\horizgrd.bmp";
inline constexpr const char* kStaticBackTexture = "Graphics\\back_static01.bmp";

// The meshes of the scene, by their file names in the graphics folder: the glass, the two
// bonus objects and, for each of the five block types, a cell mesh in each of seven colours.
inline constexpr const char* kGlassMesh = "glass.x";
inline constexpr const char* kBonusMeshes[2] = {"bonus.x", "bonus2.x"};
inline constexpr int kBlockTypes = 5;
inline constexpr int kCellColours = 7;

// The cell mesh of block type blockType (0..4) in colour colour (0..6): "cell_t1_1.x" ..
inline std::string CellMeshName(int blockType, int colour) {
    char name[64];
    std::snprintf(name, sizeof name, "cell_t%d_%d.x", blockType + 1, colour + 1);
    return name;
}

// The colour mark of colour colour (0..6), drawn on each cell of that colour when the option
// "Colour marks" is on: "mark_1.x" .. "mark_7.x".
inline std::string MarkMeshName(int colour) {
    char name[32];
    std::snprintf(name, sizeof name, "mark_%d.x", colour + 1);
    return name;
}

// The game's name of a file as a path under a game folder with forward slashes.
inline std::string SlashedGamePath(const char* gameName) {
    std::string path = gameName;
    for (char& ch : path)
        if (ch == '\\') ch = '/';
    return path;
}

}  // namespace lumora
