// A glass drawn as text, for tests that set up a heap of cells or check one: one line per
// row, each line 12 characters ended by '\n', the last line row 20. '.' is an empty place,
// a digit '0'..'6' a settled cell of that colour. A picture of fewer than 20 lines is the
// bottom of the glass, the rows above it empty. For example
//     "..6.........\n"
//     "665401234012\n"
// is a cell of colour 6 in column 3 of row 19 over a full row 20.
//
// GlassOf puts the cells into the settled list in reading order, the top line first and each
// line left to right: the order a colour game's gravity goes by.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/GameState.h"

namespace lumoratest {

// The glass a picture shows, nothing fading out. A malformed picture (a line not 12
// characters long, more than 20 lines, a character other than '.' and '0'..'6') throws
// std::invalid_argument naming its line and column, so a test stops on a mistyped picture
// instead of running on a glass nobody meant.
inline lumora::Glass GlassOf(std::string_view picture) {
    using namespace lumora;
    std::vector<std::string_view> lines;
    while (!picture.empty()) {
        const size_t end = picture.find('\n');
        lines.push_back(picture.substr(0, end));
        picture.remove_prefix(end == std::string_view::npos ? picture.size() : end + 1);
    }
    if (lines.size() > static_cast<size_t>(kGlassRows))
        throw std::invalid_argument("glass picture: " + std::to_string(lines.size()) + " lines, the glass has " +
                                    std::to_string(kGlassRows) + " rows");
    const int topRow = kGlassRows - static_cast<int>(lines.size()) + 1;
    Glass glass;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        const std::string where = "glass picture, line " + std::to_string(n + 1);
        if (line.size() != static_cast<size_t>(kGlassColumns))
            throw std::invalid_argument(where + ": " + std::to_string(line.size()) + " characters, the glass has " +
                                        std::to_string(kGlassColumns) + " columns: \"" + std::string(line) + "\"");
        for (int x = 1; x <= kGlassColumns; ++x) {
            const char c = line[x - 1];
            if (c == '.') continue;
            if (c < '0' || c > '6')
                throw std::invalid_argument(where + ", column " + std::to_string(x) + ": '" + std::string(1, c) +
                                            "' is neither '.' nor a colour '0'..'6'");
            CellRecord cell;
            cell.x = x;
            cell.y = topRow + static_cast<int>(n);
            cell.colour = c - '0';
            glass.settledCells.Append(cell);
        }
    }
    return glass;
}

// The picture of a glass's settled cells, from the highest row that holds one down to row 20
// (an empty glass is the empty picture). A place holding more than one cell shows '*', a
// colour outside 0..6 '?', and cells outside the glass are named on a last line: none of
// those can be read back, so a test comparing pictures fails on them.
inline std::string PictureOf(const lumora::Glass& glass) {
    using namespace lumora;
    char places[kGlassRows + 1][kGlassColumns + 1];
    for (auto& row : places)
        for (char& c : row) c = '.';
    std::string outside;
    int topRow = kGlassRows + 1;
    for (const CellRecord& cell : glass.settledCells) {
        if (cell.x < 1 || cell.x > kGlassColumns || cell.y < 1 || cell.y > kGlassRows) {
            outside += " (" + std::to_string(cell.x) + "," + std::to_string(cell.y) + ")";
            continue;
        }
        char& c = places[cell.y][cell.x];
        c = c != '.' ? '*' : (cell.colour >= 0 && cell.colour <= 6) ? static_cast<char>('0' + cell.colour) : '?';
        topRow = std::min(topRow, static_cast<int>(cell.y));
    }
    std::string picture;
    for (int y = topRow; y <= kGlassRows; ++y) picture.append(&places[y][1], kGlassColumns).push_back('\n');
    if (!outside.empty()) picture += "outside the glass:" + outside + "\n";
    return picture;
}

}  // namespace lumoratest
