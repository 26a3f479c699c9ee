// Coverage masks (one float per pixel) and text rasterised with FreeType into them: the
// font image, the title and the loading picture are built from these.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

struct Mask {
    int w = 0, h = 0;
    std::vector<float> a;
    Mask() = default;
    Mask(int width, int height) : w(width), h(height), a(static_cast<size_t>(width) * height, 0.0f) {}
    float At(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0.0f : a[static_cast<size_t>(y) * w + x]; }
    float& Ref(int x, int y) { return a[static_cast<size_t>(y) * w + x]; }
};

// Grows the covered area by radius pixels (a round pen), soft at its rim.
Mask Dilate(const Mask& m, float radius);
// Gaussian blur with the given standard deviation in pixels.
Mask Blur(const Mask& m, float sigma);
// m shifted by (dx, dy) whole pixels, same size.
Mask Shift(const Mask& m, int dx, int dy);

// One glyph as rendered by FreeType: its coverage and where it sits against the pen.
struct Glyph {
    Mask mask;
    int left = 0;     // from the pen position to the mask's left column
    int top = 0;      // from the baseline up to the mask's top row
    float advance = 0;  // pen advance in pixels
};

class TextRaster {
public:
    explicit TextRaster(const std::string& fontFile);
    ~TextRaster();
    TextRaster(const TextRaster&) = delete;
    TextRaster& operator=(const TextRaster&) = delete;

    bool Ok() const { return face_ != nullptr; }
    // The glyph of a Unicode code point at a pixel size (em height).
    // xScale below 1 narrows the glyph (and its advance) without changing its height;
    // yScale below 1 flattens it without changing its width.
    Glyph Render(unsigned codePoint, int pixelSize, float xScale = 1.0f, float yScale = 1.0f) const;
    // A line of text (code points) on one mask, padded by pad pixels on every side;
    // baseline receives the baseline's row in the mask.
    Mask Line(const std::u32string& text, int pixelSize, int pad, int& baseline) const;

private:
    void* library_ = nullptr;
    void* face_ = nullptr;
};

}  // namespace assetgen
