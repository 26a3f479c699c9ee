// Shared helpers of the asset checks: where the built game folder is, file reading and
// listing, and the names of the files the game itself asks for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "system/GameFiles.h"

namespace lumoratest {

inline const std::string kGameDir = LUMORA_TEST_GAME_DIR;

inline std::string PathOf(const std::string& gameName) { return kGameDir + "/" + lumora::SlashedGamePath(gameName.c_str()); }

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string b = s.str();
    return std::vector<uint8_t>(b.begin(), b.end());
}

// Files under dir, relative and sorted, with a name ending in ext ("" for all).
inline std::vector<std::string> FilesUnder(const std::string& dir, const std::string& ext = "") {
    std::vector<std::string> out;
    if (!std::filesystem::exists(dir)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::string rel = std::filesystem::relative(e.path(), dir).string();
        if (ext.empty() || (rel.size() >= ext.size() && rel.compare(rel.size() - ext.size(), ext.size(), ext) == 0))
            out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The alpha of an uncompressed 32-bit TGA as the generator writes it.
struct Alpha {
    int w = 0, h = 0;
    std::vector<uint8_t> a;
    uint8_t At(int x, int y) const { return a[static_cast<size_t>(y) * w + x]; }
};

inline Alpha ReadTgaAlpha(const std::string& path) {
    Alpha out;
    const std::vector<uint8_t> d = ReadBytes(path);
    if (d.size() < 18 || d[2] != 2 || d[16] != 32) return out;
    out.w = d[12] | (d[13] << 8);
    out.h = d[14] | (d[15] << 8);
    const bool topFirst = (d[17] & 0x20) != 0;
    out.a.resize(static_cast<size_t>(out.w) * out.h);
    for (int row = 0; row < out.h; ++row)
        for (int x = 0; x < out.w; ++x) {
            const int y = topFirst ? row : out.h - 1 - row;
            out.a[static_cast<size_t>(y) * out.w + x] = d[18 + (static_cast<size_t>(row) * out.w + x) * 4 + 3];
        }
    return out;
}

// The 35 cell meshes by block type 1..5 and colour 1..7.
inline std::vector<std::string> CellMeshNames() {
    std::vector<std::string> names;
    for (int t = 0; t < lumora::kBlockTypes; ++t)
        for (int c = 0; c < lumora::kCellColours; ++c) names.push_back(lumora::CellMeshName(t, c));
    return names;
}

inline const std::vector<std::string> kMenuFiles(std::begin(lumora::kMenuFiles), std::end(lumora::kMenuFiles));

}  // namespace lumoratest
