// Sprite trimming, plain code with no GL: where a sprite picture is not fully transparent
// (in tiles), and a sprite quad cut down to that part, so that blended sprites leave out the
// borders that would change no pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "device/RenderDevice.h"

namespace lumora {

// Where a picture is not fully transparent, in tiles of kAlphaTile x kAlphaTile texels: one
// byte per tile, 1 where some texel of it has alpha above 0. Empty when no texel is fully
// transparent (nothing to trim).
constexpr int kAlphaTile = 4;
struct AlphaTiles {
    int columns = 0, rows = 0;
    std::vector<uint8_t> any;
};

// pixels: RGBA bytes, rows of pitch bytes.
AlphaTiles FindAlphaTiles(const uint8_t* pixels, int width, int height, int pitch);

// A sprite quad cut down to the part of it whose texels are not all fully transparent, with
// one texel to spare on every side so that filtering sees the same neighbours. Only an
// axis-aligned rectangle of two triangles, one colour, texture coordinates following the
// screen axes qualifies. Blended by source alpha, the pixels cut away would have kept what
// was under them exactly; those kept sample where they did up to float rounding, which
// bilinear filtering turns into at most a step of the last bit. Returns false when the whole
// quad is transparent.
// width and height: the picture's size in texels.
bool TrimQuad(ScreenVertex v[4], const uint16_t idx[6], const AlphaTiles& tiles, int width,
              int height);

}  // namespace lumora
