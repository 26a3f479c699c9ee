/*
 * Maps which tiles of a picture hold a texel with alpha above 0, then uses that map to shrink the
 * quads drawn from it. Trimming first checks the quad's shape, then finds the visible tiles under
 * it, turns them into texel limits and moves the corners in to those limits. The map and the quad
 * must belong to the same picture and size. The vertices are written only in the last loop, so
 * every earlier return leaves the quad as it came.
 */
#include "platform/SpriteTrim.h"

#include <algorithm>
#include <cmath>

namespace lumora {

AlphaTiles FindAlphaTiles(const uint8_t* pixels, int width, int height, int pitch) {
    AlphaTiles t;
    bool anyClear = false;
    for (int y = 0; y < height && !anyClear; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[y * pitch + x * 4 + 3] == 0) {
                anyClear = true;
                break;
            }
    if (!anyClear) return t;
    // Rounded up, so a partial tile at the right or bottom edge counts: a width of 10 gives 3
    // columns, the last covering 2 texels.
    t.columns = (width + kAlphaTile - 1) / kAlphaTile;
    t.rows = (height + kAlphaTile - 1) / kAlphaTile;
    t.any.assign(static_cast<size_t>(t.columns) * t.rows, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[y * pitch + x * 4 + 3] != 0)
                t.any[static_cast<size_t>(y / kAlphaTile) * t.columns + x / kAlphaTile] = 1;
    return t;
}

bool TrimQuad(ScreenVertex v[4], const uint16_t idx[6], const AlphaTiles& tiles, int width,
              int height) {
    if (tiles.any.empty()) return true;
    for (int i = 0; i < 6; ++i)
        if (idx[i] > 3) return true;
    // Two triangles of three corners each, sharing one diagonal, covering all four corners.
    auto corners = [&](int t) { return (1u << idx[3 * t]) | (1u << idx[3 * t + 1]) | (1u << idx[3 * t + 2]); };
    // As bit masks, indices 0,1,2 and 2,1,3 give 7 and 14: together 15, shared 6, so the diagonal
    // runs from corner 1 to corner 2.
    const unsigned a = corners(0), b = corners(1);
    if (__builtin_popcount(a) != 3 || __builtin_popcount(b) != 3 || (a | b) != 15) return true;
    const unsigned shared = a & b;
    int d0 = -1, d1 = -1;
    for (int i = 0; i < 4; ++i)
        if (shared & (1u << i)) (d0 < 0 ? d0 : d1) = i;
    if (v[d0].sx == v[d1].sx || v[d0].sy == v[d1].sy) return true;
    const float x0 = v[d0].sx, x1 = v[d1].sx, y0 = v[d0].sy, y1 = v[d1].sy;
    const float u0 = v[d0].u, u1 = v[d1].u, v0 = v[d0].v, v1 = v[d1].v;
    for (int i = 0; i < 4; ++i) {
        const ScreenVertex& c = v[i];
        // Only positions and texture coordinates move later, so depth and colours must be equal at
        // all corners, or their interpolation would shift.
        if (c.sz != v[0].sz || c.rhw != v[0].rhw || c.diffuse != v[0].diffuse || c.specular != v[0].specular)
            return true;
        const bool atX0 = c.sx == x0 && c.u == u0, atX1 = c.sx == x1 && c.u == u1;
        const bool atY0 = c.sy == y0 && c.v == v0, atY1 = c.sy == y1 && c.v == v1;
        if (!(atX0 || atX1) || !(atY0 || atY1)) return true;
    }
    // The interpolation in cut divides by the difference of these coordinates.
    if (u0 == u1 || v0 == v1) return true;
    // The texels the quad can sample (the filter reaches half a texel beyond its coordinates).
    const float s0 = u0 * static_cast<float>(width), s1 = u1 * static_cast<float>(width);
    const float t0 = v0 * static_cast<float>(height), t1 = v1 * static_cast<float>(height);
    // Coordinates outside the picture fall on its edge tiles. With size 32, 8 to 16 widens to 7 to
    // 17, which is tiles 1 to 4.
    auto tileRange = [](float p, float q, int size, int count, int& first, int& last) {
        const float lo = std::min(p, q) - 1.0f, hi = std::max(p, q) + 1.0f;
        const int texelLo = std::clamp(static_cast<int>(std::floor(lo)), 0, size - 1);
        const int texelHi = std::clamp(static_cast<int>(std::ceil(hi)), 0, size - 1);
        first = texelLo / kAlphaTile;
        last = std::min(texelHi / kAlphaTile, count - 1);
    };
    int cx0, cx1, ry0, ry1;
    tileRange(s0, s1, width, tiles.columns, cx0, cx1);
    tileRange(t0, t1, height, tiles.rows, ry0, ry1);
    int bx0 = tiles.columns, bx1 = -1, by0 = tiles.rows, by1 = -1;
    for (int r = ry0; r <= ry1; ++r)
        for (int c = cx0; c <= cx1; ++c)
            if (tiles.any[static_cast<size_t>(r) * tiles.columns + c]) {
                bx0 = std::min(bx0, c), bx1 = std::max(bx1, c);
                by0 = std::min(by0, r), by1 = std::max(by1, r);
            }
    if (bx1 < 0) return false;
    // Texel coordinates worth drawing: a texel beyond the visible texels on each side; at the
    // picture's edge clamping repeats the edge texel, so nothing is cut there.
    constexpr float kNoLimit = 1e30f;
    // Tiles 2 to 4 of a 32-texel side span texels 8 to 20, so the limits are 7 and 21.
    auto keep = [](int firstTile, int lastTile, int size, float& lo, float& hi) {
        const int first = firstTile * kAlphaTile, end = std::min((lastTile + 1) * kAlphaTile, size);
        lo = first == 0 ? -kNoLimit : static_cast<float>(first - 1);
        hi = end == size ? kNoLimit : static_cast<float>(end + 1);
    };
    float sLo, sHi, tLo, tHi;
    keep(bx0, bx1, width, sLo, sHi);
    keep(by0, by1, height, tLo, tHi);
    // The widened search can find a tile the quad itself doesn't reach: coordinates 0 to 7 find
    // tile 2, whose lower limit is 7, and cutting would leave no width.
    if (std::max(s0, s1) <= sLo || std::min(s0, s1) >= sHi || std::max(t0, t1) <= tLo || std::min(t0, t1) >= tHi)
        return false;
    // Moves a side in to where its coordinate reaches the kept range; an uncut side keeps
    // its exact values.
    auto cut = [](float p0, float p1, float a0, float a1, float lo, float hi, float scale, float& newP0,
                  float& newP1, float& newA0, float& newA1) {
        newP0 = p0, newP1 = p1, newA0 = a0 / scale, newA1 = a1 / scale;
        // Each end is clamped by itself, so mirrored quads work too: x 100 to 132 with texels 32
        // to 0 and limits 7 and 21 becomes 111 to 125.
        const float c0 = std::clamp(a0, lo, hi), c1 = std::clamp(a1, lo, hi);
        auto along = [&](float c) {  // in double: the new corner as near the old line as floats allow
            return static_cast<float>(double{p0} + (double{c} - a0) / (double{a1} - a0) * (double{p1} - p0));
        };
        if (c0 != a0) newP0 = along(c0), newA0 = static_cast<float>(double{c0} / scale);
        if (c1 != a1) newP1 = along(c1), newA1 = static_cast<float>(double{c1} / scale);
    };
    float nx0, nx1, nu0, nu1, ny0, ny1, nv0, nv1;
    cut(x0, x1, s0, s1, sLo, sHi, static_cast<float>(width), nx0, nx1, nu0, nu1);
    cut(y0, y1, t0, t1, tLo, tHi, static_cast<float>(height), ny0, ny1, nv0, nv1);
    // Scaling to texels and back can change the last bit, so a side that did not move gets its
    // original coordinate back.
    if (nx0 == x0) nu0 = u0;
    if (nx1 == x1) nu1 = u1;
    if (ny0 == y0) nv0 = v0;
    if (ny1 == y1) nv1 = v1;
    for (int i = 0; i < 4; ++i) {
        ScreenVertex& c = v[i];
        // Both tests must come before the writes below, which overwrite the position they compare.
        const bool atX0 = c.sx == x0, atY0 = c.sy == y0;
        c.sx = atX0 ? nx0 : nx1;
        c.u = atX0 ? nu0 : nu1;
        c.sy = atY0 ? ny0 : ny1;
        c.v = atY0 ? nv0 : nv1;
    }
    return true;
}

}  // namespace lumora
