// The bitmap font: one image holding a grid of equally sized glyph cells, with the list of
// characters in cell order and the advance of every cell kept in the language file, so a
// language can bring its own alphabet for the same kind of image.
#include <cstdio>
#include <cstring>
#include <string>

#include "files/Language.h"
#include "files/Log.h"
#include "ui/SpriteManager.h"

namespace lumora {

namespace {

// Parses a whole decimal integer the way "%d" does (leading blanks, a sign, digits; the rest
// ignored). False when no number starts the text.
bool ParseInt(const char* text, int& out) { return std::sscanf(text, "%d", &out) == 1; }

// A key of the glyph table: from the current language, or from the default language when
// the current one has no glyph list (a missing section, or one without "SymbolList"), so
// that its texts still show, untranslated, with the default metrics.
const char* GlyphKey(bool defaultTable, const char* key) {
    return defaultTable ? LanguageStringFrom(kDefaultLanguage, key) : LanguageString(key);
}

// The image drawn for a font file: the language may name its own in place of it (a language
// whose code page needs other glyphs than the default image holds), by the file's name as
// the key.
std::string FontImageFor(bool defaultTable, const char* fileName) {
    std::string image = GlyphKey(defaultTable, fileName);
    const size_t n = image.size();
    const bool names = n > 4 && (image.compare(n - 4, 4, ".tga") == 0 || image.compare(n - 4, 4, ".TGA") == 0);
    return names ? image : std::string(fileName);
}

}  // namespace

void CSpriteManager::LoadFont(const char* fileName) {
    if (fileName == nullptr) fileName = "";
    // The caller may hand back our own font name; keep a copy before anything is replaced.
    char name[sizeof fontName_];
    std::snprintf(name, sizeof name, "%s", fileName);

    const char* list = LanguageString("SymbolList");
    defaultGlyphTable_ = list[0] == '\0';
    if (defaultGlyphTable_) list = GlyphKey(true, "SymbolList");
    std::snprintf(glyphList_.data(), glyphList_.size(), "%s", list);

    fontTexture_ = GetTexture(name[0] != '\0' ? FontImageFor(defaultGlyphTable_, name).c_str() : name);
    std::memcpy(fontName_.data(), name, sizeof name);

    // The grid changes only when both keys hold a usable number of cells; a zero or negative
    // count would leave glyphs without a cell to map to.
    int columns = 0, rows = 0;
    char value[256];
    std::snprintf(value, sizeof value, "%s", GlyphKey(defaultGlyphTable_, "SYMBOLS_IN_ROW"));
    const bool haveColumns = ParseInt(value, columns);
    std::snprintf(value, sizeof value, "%s", GlyphKey(defaultGlyphTable_, "SYMBOLS_IN_COL"));
    const bool haveRows = ParseInt(value, rows);
    if (haveColumns && haveRows && columns > 0 && rows > 0) {
        columns_ = columns;
        rows_ = rows;
    }

    if (!widthsLoaded_) {
        ReadGlyphWidths();
        widthsLoaded_ = true;
    }
}

void CSpriteManager::ReloadFontMetrics() {
    widths_.fill(0.0f);
    widthsLoaded_ = false;
    if (fontName_[0] == '\0') return;  // read at the first LoadFont, as always
    char name[sizeof fontName_];
    std::memcpy(name, fontName_.data(), sizeof name);
    LoadFont(name);
}

// The width rows are "Line01_Width" .. "Line09_Width", then "Line10_Width" on: comma-separated
// advances in sixteenths of a cell, empty fields skipped.
void CSpriteManager::ReadGlyphWidths() {
    for (int row = 1; row <= rows_; ++row) {
        const long firstCell = static_cast<long>(row - 1) * columns_;
        if (firstCell >= static_cast<long>(kWidthCells)) break;  // no cells with a width left
        char key[32];
        std::snprintf(key, sizeof key, row < 10 ? "Line0%d_Width" : "Line%d_Width", row);
        char value[256];
        std::snprintf(value, sizeof value, "%s", GlyphKey(defaultGlyphTable_, key));

        int field = 0;
        char* cursor = value;
        while (field < columns_ && *cursor != '\0') {
            char* end = std::strchr(cursor, ',');
            if (end != nullptr) *end = '\0';
            if (*cursor != '\0') {
                float width = 0;
                if (std::sscanf(cursor, "%f", &width) != 1) {
                    WriteLog("Can't load symbol width from 'language.ini'");
                    break;
                }
                const long cell = firstCell + field;
                if (cell < static_cast<long>(kWidthCells)) widths_[cell] = width * 0.0625f;
                ++field;
            }
            if (end == nullptr) break;
            cursor = end + 1;
        }
    }
}

int CSpriteManager::GetGlyphIndex(char c) const {
    if (c == '\0') return -1;
    const char* hit = std::strchr(glyphList_.data(), c);
    return hit != nullptr ? static_cast<int>(hit - glyphList_.data()) : -1;
}

float CSpriteManager::GlyphWidth(int cell) const {
    return (cell >= 0 && cell < static_cast<int>(kWidthCells)) ? widths_[cell] : 0.0f;
}

}  // namespace lumora
