// The language file with the font's grid and width rows: the input is language.ini, read
// for the language config.ini names; the font is loaded from it and every glyph width and
// a few texts are looked up.
#include "FuzzGameFolder.h"
#include "files/Language.h"
#include "ui/SpriteManager.h"

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::Folder& game = fuzzgame::Game();
    game.Put("config.ini", std::string("[LANGUAGE]\nName=ENGLISH\n"));
    game.Put("language.ini", data, size);
    InitLanguageFromConfig();
    lumora::CSpriteManager sprites;  // no device: the font picture does not load
    sprites.LoadFont("Graphics\\font01.tga");
    float sum = 0;
    for (int cell = -1; cell < 300; ++cell) sum += sprites.GlyphWidth(cell);
    for (const char* key : {"SymbolList", "Loading", "NEW_GAME", ""}) LanguageString(key);
    return sum != sum ? 0 : 0;  // widths may be anything, reading them must be safe
}
