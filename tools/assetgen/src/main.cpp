// The asset generator: writes every binary file of the game folder, and language.ini made
// from its hand-written base with the font's glyph table added to the ENGLISH section.
//   lumora_assetgen <game folder> <data folder> [font file]
//   lumora_assetgen --icons <icon theme folder>
// The output depends on nothing but the arguments: the same bytes on every run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Assets.h"
#include "Output.h"

namespace {

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// Puts the font keys right after the "[ENGLISH]" header line of the base file (or adds the
// section at the end when the base has none).
std::string WithFontKeys(const std::string& base, const std::string& keys) {
    size_t at = base.find("[ENGLISH]");
    if (at == std::string::npos) return base + "\n[ENGLISH]\n" + keys;
    size_t eol = base.find('\n', at);
    if (eol == std::string::npos) return base + "\n" + keys;
    return base.substr(0, eol + 1) + keys + base.substr(eol + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--icons") return assetgen::GenerateIcons(argv[2]) ? 0 : 1;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <game folder> <data folder> [font file]\n       %s --icons <folder>\n", argv[0], argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const std::string data = argv[2];
    const std::string font = argc > 3 ? argv[3] : "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    assetgen::GameFolder out{root, root + "/Graphics/", root + "/Sound/"};
    std::error_code ec;
    std::filesystem::create_directories(out.graphics, ec);
    std::filesystem::create_directories(out.sound, ec);
    if (ec) {
        std::fprintf(stderr, "assetgen: cannot create %s\n", root.c_str());
        return 1;
    }

    std::string base;
    if (!ReadFile(data + "/language.ini", base)) {
        std::fprintf(stderr, "assetgen: cannot read %s/language.ini\n", data.c_str());
        return 1;
    }
    std::string keys;
    bool ok = assetgen::GenerateFont(out, font, keys);
    ok = ok && assetgen::WriteText(root + "/language.ini", WithFontKeys(base, keys));
    ok = ok && assetgen::GeneratePictures(out, font);
    ok = ok && assetgen::GenerateMeshes(out);
    ok = ok && assetgen::GenerateSounds(out);
    ok = ok && assetgen::GenerateMusic(out);
    return ok ? 0 : 1;
}
