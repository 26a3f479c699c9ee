// The asset generator: writes every binary file of the game folder, and language.ini made
// from its hand-written base with each language's texts in its code page and the font's
// glyph table added to every section.
//   lumora_assetgen <game folder> <data folder> [font file]
//   lumora_assetgen --icons <icon theme folder>
// The output depends on nothing but the arguments: the same bytes on every run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Assets.h"
#include "LanguageFile.h"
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

    // The game's language file, under the name the game reads it by.
    const std::string languageFile = lumora::kLanguageFile;
    std::string base;
    if (!ReadFile(data + "/" + languageFile, base)) {
        std::fprintf(stderr, "assetgen: cannot read %s/%s\n", data.c_str(), languageFile.c_str());
        return 1;
    }
    assetgen::FontTable table;
    if (!assetgen::GenerateFont(out, font, table)) return 1;
    std::string language, error;
    std::vector<assetgen::LoadingPicture> loading;
    if (!assetgen::BuildLanguageFile(base, table, language, loading, error)) {
        std::fprintf(stderr, "assetgen: %s/%s: %s\n", data.c_str(), languageFile.c_str(), error.c_str());
        return 1;
    }
    // Windows line ends (CR LF), as Windows tools write INI files.
    std::string crlf;
    crlf.reserve(language.size() + language.size() / 16);
    for (size_t i = 0; i < language.size(); ++i) {
        if (language[i] == '\n' && (i == 0 || language[i - 1] != '\r')) crlf += '\r';
        crlf += language[i];
    }
    bool ok = assetgen::WriteText(root + "/" + languageFile, crlf);
    for (const assetgen::LoadingPicture& p : loading)
        ok = ok && assetgen::GenerateLoadingPicture(out, font, p.file, p.caption);
    ok = ok && assetgen::GeneratePictures(out, font);
    ok = ok && assetgen::GenerateMeshes(out);
    ok = ok && assetgen::GenerateSounds(out);
    ok = ok && assetgen::GenerateMusic(out);
    return ok ? 0 : 1;
}
