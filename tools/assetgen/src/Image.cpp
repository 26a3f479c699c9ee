/*
 * Holds the bulkier jobs of the float picture: adding spots of light, shrinking by a box filter
 * and writing the two file formats. Both writers build the whole file in memory, header first and
 * then the rows from last to first, and return what WriteBytes reports. Channels stay floats until
 * then and may pass 1 after Glow; ToByte brings them into range on the way out.
 */
#include "Image.h"

#include <cstdio>

#include "Output.h"

namespace assetgen {

namespace {

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

// Low byte first, as both file formats want it.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

}  // namespace

void Image::Glow(float cx, float cy, float radius, const Rgba& c, float k, bool wrap) {
    // At 2.5 radii the falloff is exp(-6.25), about 0.0019 and just under the cut-off below, so
    // pixels further out would be skipped anyway.
    int r = static_cast<int>(std::ceil(radius * 2.5f));
    for (int y = static_cast<int>(cy) - r; y <= static_cast<int>(cy) + r; ++y)
        for (int x = static_cast<int>(cx) - r; x <= static_cast<int>(cx) + r; ++x) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float f = std::exp(-(dx * dx + dy * dy) / (radius * radius));
            if (f < 0.002f) continue;
            if (wrap)
                AddWrap(x, y, c, k * f);
            else
                Add(x, y, c, k * f);
        }
}

Image Image::Downsample(int factor) const {
    // The division rounds down, so a rest that fills no whole block is left out: 10 columns by a
    // factor of 4 give 2.
    Image out(w_ / factor, h_ / factor);
    const float n = static_cast<float>(factor * factor);
    for (int y = 0; y < out.h_; ++y)
        for (int x = 0; x < out.w_; ++x) {
            // Average colour weighted by alpha, so transparent pixels do not darken edges.
            float r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i) {
                    const Rgba& p = At(x * factor + i, y * factor + j);
                    r += p.r * p.a;
                    g += p.g * p.a;
                    b += p.b * p.a;
                    a += p.a;
                }
            Rgba& o = out.At(x, y);
            // Colour is divided by the alpha sum but alpha by the pixel count: one opaque red
            // pixel and three clear ones give full red at alpha 0.25. A wholly clear block would
            // divide by zero, hence the other branch.
            if (a > 0) o = {r / a, g / a, b / a, a / n};
            else o = {0, 0, 0, 0};
        }
    return out;
}

bool Image::SaveBmp(const std::string& path) const {
    // BMP rows fill up to a multiple of four bytes: 5 pixels take 15 bytes and are stored as 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(w_) * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(h_);
    std::vector<uint8_t> b;
    b.reserve(54 + dataBytes);
    b.push_back('B');
    b.push_back('M');
    Put32(b, 54 + dataBytes);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);  // BITMAPINFOHEADER
    Put32(b, static_cast<uint32_t>(w_));
    Put32(b, static_cast<uint32_t>(h_));  // positive: rows bottom-up
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);  // no compression
    Put32(b, dataBytes);
    Put32(b, 2835);  // 72 dpi
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    for (int y = h_ - 1; y >= 0; --y) {
        for (int x = 0; x < w_; ++x) {
            const Rgba& p = At(x, y);
            b.push_back(ToByte(p.b));
            b.push_back(ToByte(p.g));
            b.push_back(ToByte(p.r));
        }
        for (uint32_t pad = static_cast<uint32_t>(w_) * 3; pad < rowBytes; ++pad) b.push_back(0);
    }
    return WriteBytes(path, b);
}

bool Image::SaveTga(const std::string& path) const {
    std::vector<uint8_t> b;
    b.reserve(18 + static_cast<size_t>(w_) * h_ * 4);
    b.push_back(0);  // no image id
    b.push_back(0);  // no colour map
    b.push_back(2);  // uncompressed true colour
    // The colour map's description, all zero as there is no map; the two values after it are the
    // picture's origin.
    for (int i = 0; i < 5; ++i) b.push_back(0);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, static_cast<uint32_t>(w_));
    Put16(b, static_cast<uint32_t>(h_));
    b.push_back(32);
    b.push_back(8);  // 8 alpha bits, rows bottom-up
    for (int y = h_ - 1; y >= 0; --y)
        for (int x = 0; x < w_; ++x) {
            const Rgba& p = At(x, y);
            b.push_back(ToByte(p.b));
            b.push_back(ToByte(p.g));
            b.push_back(ToByte(p.r));
            b.push_back(ToByte(p.a));
        }
    return WriteBytes(path, b);
}

}  // namespace assetgen
