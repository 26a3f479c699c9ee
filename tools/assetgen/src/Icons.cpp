// The desktop icons: the game's blocks in its own cell colours, a piece falling onto a
// small stack, on the glossy dark-blue tile of the menu buttons. Each size is drawn on its
// own (four times larger, then box-filtered), so the small ones stay crisp, and written as
// PNG into <folder>/<n>x<n>/apps/lumora.png, the layout of an icon theme.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Assets.h"
#include "Image.h"
#include "Output.h"

namespace assetgen {

namespace {

// The cells' colours, as the block meshes have them.
const Rgba kRed{0.92f, 0.12f, 0.14f, 1};
const Rgba kOrange{1.00f, 0.52f, 0.08f, 1};
const Rgba kYellow{1.00f, 0.88f, 0.15f, 1};
const Rgba kGreen{0.18f, 0.78f, 0.22f, 1};
const Rgba kCyan{0.15f, 0.82f, 0.95f, 1};
const Rgba kViolet{0.68f, 0.25f, 0.95f, 1};

// The menu buttons' body gradient and rim.
const Rgba kTileTop{0.16f, 0.32f, 0.72f, 1};
const Rgba kTileBottom{0.04f, 0.08f, 0.28f, 1};
const Rgba kTileRim{0.55f, 0.75f, 1.0f, 1};

constexpr int kGrid = 4;
// Row by row from the top: a violet piece coming down onto the stack; '.' is empty.
const char* const kCells[kGrid] = {
    ".vvv",
    "..v.",
    "r.yc",
    "rgyc",
};

const Rgba* CellColour(char c) {
    switch (c) {
        case 'r': return &kRed;
        case 'o': return &kOrange;
        case 'y': return &kYellow;
        case 'g': return &kGreen;
        case 'c': return &kCyan;
        case 'v': return &kViolet;
        default: return nullptr;
    }
}

// One bevelled cell filling [x0, x0 + s) x [y0, y0 + s): lit from the top left.
void PaintCell(Image& img, float x0, float y0, float s, const Rgba& colour) {
    const float gap = s * 0.06f, bevel = s * 0.16f;
    const float cx = x0 + s / 2, cy = y0 + s / 2, half = s / 2 - gap;
    for (int y = static_cast<int>(y0); y < static_cast<int>(y0 + s) + 1; ++y)
        for (int x = static_cast<int>(x0); x < static_cast<int>(x0 + s) + 1; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float d = RoundRectDistance(px, py, cx, cy, half, half, s * 0.12f);
            const float cover = Clamp01(0.5f - d);
            if (cover <= 0) continue;
            Rgba c = colour;
            const float inside = -d;  // distance from the edge
            if (inside < bevel) {
                // Upper-left bevel faces light up, lower-right ones fall into shade.
                const float u = (px - cx) + (py - cy);
                c = u < 0 ? Mix(c, {1, 1, 1, 1}, 0.45f) : Scale(c, 0.55f);
            } else {
                // The face: a soft gradient and a small glint near the top-left corner.
                const float t = Clamp01((py - (cy - half)) / (2 * half));
                c = Scale(c, 1.08f - 0.2f * t);
                const float gx = px - (cx - half * 0.45f), gy = py - (cy - half * 0.45f);
                const float glint = std::exp(-(gx * gx + gy * gy) / (s * s * 0.012f));
                c = Mix(c, {1, 1, 1, 1}, 0.55f * glint);
            }
            img.Blend(x, y, c, cover);
        }
}

Image Icon(int size) {
    const int k = 4;  // supersampling
    const float s = static_cast<float>(size * k);
    Image img(size * k, size * k);
    const float margin = s * 0.04f, radius = s * 0.2f;
    const float c = s / 2, half = s / 2 - margin;
    for (int y = 0; y < size * k; ++y)
        for (int x = 0; x < size * k; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float d = RoundRectDistance(px, py, c, c, half, half, radius);
            const float cover = Clamp01(0.5f - d);
            if (cover <= 0) continue;
            const float t = Clamp01((py - margin) / (2 * half));
            Rgba col = Mix(kTileTop, kTileBottom, t);
            const float rim = Smooth(s * 0.035f, 0.5f, -d) * (0.5f + 0.5f * (1 - t));
            col = Mix(col, kTileRim, rim);
            img.Blend(x, y, col, cover);
        }
    const float cell = s * 0.19f;
    const float x0 = c - cell * kGrid / 2, y0 = c - cell * kGrid / 2 + s * 0.01f;
    for (int row = 0; row < kGrid; ++row)
        for (int col = 0; col < kGrid; ++col)
            if (const Rgba* colour = CellColour(kCells[row][col]))
                PaintCell(img, x0 + col * cell, y0 + row * cell, cell, *colour);
    return img.Downsample(k);
}

// ---- PNG: 8-bit RGBA, the image data in stored (uncompressed) deflate blocks -------------

uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBe32(std::vector<uint8_t>& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    PutBe32(png, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutBe32(png, Crc32(body.data(), body.size()));
}

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

std::vector<uint8_t> EncodePng(const Image& img) {
    const int w = img.Width(), h = img.Height();
    std::vector<uint8_t> raw;  // each row: filter type 0, then RGBA
    raw.reserve(static_cast<size_t>(h) * (1 + 4 * w));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        for (int x = 0; x < w; ++x) {
            const Rgba& p = img.At(x, y);
            raw.push_back(ToByte(p.r));
            raw.push_back(ToByte(p.g));
            raw.push_back(ToByte(p.b));
            raw.push_back(ToByte(p.a));
        }
    }
    std::vector<uint8_t> z{0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(n & 0xFF);
        z.push_back((n >> 8) & 0xFF);
        z.push_back(~n & 0xFF);
        z.push_back((~n >> 8) & 0xFF);
        z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    PutBe32(z, (b << 16) | a);

    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, static_cast<uint32_t>(w));
    PutBe32(ihdr, static_cast<uint32_t>(h));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, no interlace
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

}  // namespace

bool GenerateIcons(const std::string& folder) {
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const std::string dir = folder + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec || !WriteBytes(dir + "/lumora.png", EncodePng(Icon(size)))) {
            std::fprintf(stderr, "assetgen: cannot write the %d pixel icon under %s\n", size, folder.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace assetgen
