// The game's language.ini, made from the hand-written one of the data folder. That file is
// UTF-8, one section per language; a section's "CodePage" key (WINDOWS-1252 when absent)
// says which single-byte page its texts are written in for the game. Each section of the
// game's copy holds its texts in that page, with its glyph keys right after its header.
// A section's "LoadingCaption" is the text of its loading picture, which its "Loading..."
// key names ("Graphics\<file>.bmp"); the generator paints that picture.
#pragma once

#include <string>
#include <vector>

#include "Assets.h"

namespace assetgen {

struct LoadingPicture {
    std::string file;        // under Graphics/
    std::u32string caption;  // the text painted on it
};

// Builds the game's language.ini from the hand-written base. False, with a message in
// error, when a section names a code page the font lacks, a text holds a character its page
// lacks, or a loading caption has no picture of its own.
bool BuildLanguageFile(const std::string& base, const FontTable& table, std::string& out,
                       std::vector<LoadingPicture>& pictures, std::string& error);

}  // namespace assetgen
