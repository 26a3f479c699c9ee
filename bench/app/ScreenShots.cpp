// Pictures of every screen, and how alike two sets of them are, for judging a change of the
// game's assets or drawing by eye and by SSIM (Ssim.h):
//
//   DISPLAY=:N screens_shots shoot GAME_DIR OUT_DIR [WIDTH HEIGHT]
//       every screen of the built game folder drawn by the real GL device at a fixed time,
//       written as OUT_DIR/<screen>.ppm (800 x 600 unless told)
//   screens_shots compare BEFORE_DIR AFTER_DIR [SIDE_BY_SIDE_DIR]
//       SSIM, differing pixels and the largest channel difference of each pair of pictures of
//       the same name; with a third folder, a PNG of the pair side by side (before on the
//       left) for each pair that differs
//   screens_shots zoom BEFORE.ppm AFTER.ppm OUT.png X Y WIDTH HEIGHT SCALE
//       the same part of two pictures, each enlarged SCALE times pixel for pixel, side by side:
//       a closer look at a changed asset as the game shows it
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppGlTestKit.h"
#include "Ssim.h"

using namespace lumora;
using namespace lumoratest;
namespace fs = std::filesystem;

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
};

std::string FileName(const std::string& screen) {
    std::string s;
    for (char c : screen) s += (c == ' ' ? '_' : c == ',' ? '\0' : c);
    s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
    return s;
}

bool SavePpm(const std::string& path, const Picture& p) {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << p.width << " " << p.height << "\n255\n";
    for (uint32_t c : p.argb) {
        const char rgb[3] = {char((c >> 16) & 0xFF), char((c >> 8) & 0xFF), char(c & 0xFF)};
        f.write(rgb, 3);
    }
    return bool(f);
}

bool LoadPpm(const std::string& path, Picture& p) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    f >> magic >> p.width >> p.height >> maxValue;
    f.get();
    if (!f || magic != "P6" || maxValue != 255 || p.width <= 0 || p.height <= 0) return false;
    std::vector<unsigned char> rgb(size_t(p.width) * p.height * 3);
    f.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    if (!f) return false;
    p.argb.resize(size_t(p.width) * p.height);
    for (size_t i = 0; i < p.argb.size(); ++i)
        p.argb[i] = 0xFF000000u | uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return true;
}

// An 8-bit RGB PNG, each row filtered with "up" (the pictures are mostly smooth downwards).
bool SavePng(const std::string& path, const Picture& p) {
    std::vector<unsigned char> raw;
    raw.reserve(size_t(p.height) * (1 + 3 * size_t(p.width)));
    for (int y = 0; y < p.height; ++y) {
        raw.push_back(2);
        for (int x = 0; x < p.width; ++x)
            for (int shift : {16, 8, 0}) {
                const unsigned char v = (p.argb[size_t(y) * p.width + x] >> shift) & 0xFF;
                const unsigned char up = y > 0 ? (p.argb[size_t(y - 1) * p.width + x] >> shift) & 0xFF : 0;
                raw.push_back(static_cast<unsigned char>(v - up));
            }
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK) return false;
    packed.resize(packedSize);
    std::ofstream f(path, std::ios::binary);
    auto be32 = [](std::vector<unsigned char>& v, uint32_t x) {
        for (int s : {24, 16, 8, 0}) v.push_back(static_cast<unsigned char>(x >> s));
    };
    auto chunk = [&](const char* type, const std::vector<unsigned char>& data) {
        std::vector<unsigned char> c;
        be32(c, uint32_t(data.size()));
        c.insert(c.end(), type, type + 4);
        c.insert(c.end(), data.begin(), data.end());
        std::vector<unsigned char> crc;
        be32(crc, uint32_t(crc32(0, c.data() + 4, uInt(c.size() - 4))));
        c.insert(c.end(), crc.begin(), crc.end());
        f.write(reinterpret_cast<const char*>(c.data()), std::streamsize(c.size()));
    };
    f.write("\x89PNG\r\n\x1a\n", 8);
    std::vector<unsigned char> header;
    be32(header, uint32_t(p.width));
    be32(header, uint32_t(p.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return bool(f);
}

int Shoot(const std::string& game, const std::string& out, int width, int height) {
    GlScreens screens;
    std::string error;
    // The scratch folder links to the game's files, so by absolute paths.
    if (!screens.Open(fs::absolute(game).string(), error, width, height)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    fs::create_directories(out);
    for (const ScreenCase& c : AllScreens()) {
        const float now = 12.5f;
        screens.SetUp(c, now);
        // A few frames first, as the game has drawn before any picture a player sees.
        for (int i = 0; i < 3; ++i) screens.Render(), screens.Window().Swap();
        screens.SetUp(c, now);
        if (screens.Render() < 0) {
            std::fprintf(stderr, "%s did not draw\n", c.name.c_str());
            return 1;
        }
        Picture p;
        if (!screens.Device().ReadPicture(p.argb, p.width, p.height) ||
            !SavePpm(out + "/" + FileName(c.name) + ".ppm", p)) {
            std::fprintf(stderr, "%s: no picture\n", c.name.c_str());
            return 1;
        }
        screens.Window().Swap();
    }
    return 0;
}

int Compare(const std::string& before, const std::string& after, const std::string& sideBySide) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(before))
        if (e.path().extension() == ".ppm") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    if (!sideBySide.empty()) fs::create_directories(sideBySide);
    std::printf("| picture | SSIM | pixels differing | largest channel difference |\n|---|---|---|---|\n");
    int status = 0;
    for (const fs::path& file : files) {
        Picture a, b;
        if (!LoadPpm(file.string(), a) || !LoadPpm((fs::path(after) / file.filename()).string(), b) ||
            a.width != b.width || a.height != b.height) {
            std::fprintf(stderr, "%s: no pair of the same size\n", file.filename().c_str());
            status = 1;
            continue;
        }
        size_t differing = 0;
        int largest = 0;
        for (size_t i = 0; i < a.argb.size(); ++i) {
            if ((a.argb[i] ^ b.argb[i]) & 0xFFFFFF) ++differing;
            for (int s : {16, 8, 0})
                largest = std::max(largest, std::abs(int((a.argb[i] >> s) & 0xFF) - int((b.argb[i] >> s) & 0xFF)));
        }
        const double ssim = lumorabench::Ssim(a.argb, b.argb, a.width, a.height);
        std::printf("| %s | %.4f | %zu | %d |\n", file.stem().c_str(), ssim, differing, largest);
        if (sideBySide.empty() || differing == 0) continue;
        const int gap = 8;
        Picture both;
        both.width = a.width * 2 + gap;
        both.height = a.height;
        both.argb.assign(size_t(both.width) * both.height, 0xFFFFFFFFu);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                both.argb[size_t(y) * both.width + x] = a.argb[size_t(y) * a.width + x];
                both.argb[size_t(y) * both.width + a.width + gap + x] = b.argb[size_t(y) * a.width + x];
            }
        if (!SavePng((fs::path(sideBySide) / (file.stem().string() + ".png")).string(), both)) status = 1;
    }
    return status;
}

int Zoom(const std::string& before, const std::string& after, const std::string& out, int x0, int y0, int w, int h,
         int scale) {
    Picture a, b;
    if (!LoadPpm(before, a) || !LoadPpm(after, b) || scale < 1 || w < 1 || h < 1) return 1;
    const int gap = 4 * scale;
    Picture both;
    both.width = 2 * w * scale + gap;
    both.height = h * scale;
    both.argb.assign(size_t(both.width) * both.height, 0xFFFFFFFFu);
    for (int y = 0; y < both.height; ++y)
        for (int x = 0; x < w * scale; ++x) {
            const int sx = std::clamp(x0 + x / scale, 0, a.width - 1), sy = std::clamp(y0 + y / scale, 0, a.height - 1);
            both.argb[size_t(y) * both.width + x] = a.argb[size_t(sy) * a.width + sx];
            if (sx < b.width && sy < b.height)
                both.argb[size_t(y) * both.width + w * scale + gap + x] = b.argb[size_t(sy) * b.width + sx];
        }
    return SavePng(out, both) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "shoot" && (argc == 4 || argc == 6))
        return Shoot(argv[2], argv[3], argc == 6 ? std::atoi(argv[4]) : 800, argc == 6 ? std::atoi(argv[5]) : 600);
    if (mode == "compare" && (argc == 4 || argc == 5)) return Compare(argv[2], argv[3], argc == 5 ? argv[4] : "");
    if (mode == "zoom" && argc == 10)
        return Zoom(argv[2], argv[3], argv[4], std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]),
                    std::atoi(argv[8]), std::atoi(argv[9]));
    std::fprintf(stderr,
                 "usage: screens_shots shoot GAME_DIR OUT_DIR [WIDTH HEIGHT]\n"
                 "       screens_shots compare BEFORE_DIR AFTER_DIR [SIDE_BY_SIDE_DIR]\n"
                 "       screens_shots zoom BEFORE.ppm AFTER.ppm OUT.png X Y WIDTH HEIGHT SCALE\n");
    return 2;
}
