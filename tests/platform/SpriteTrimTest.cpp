// Sprite trimming without GL: the transparent-tile map of a picture and the sprite quad cut
// down to its visible texels with one texel to spare on each side.
#include "platform/SpriteTrim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace lumora {
namespace {

// An RGBA picture, fully transparent, rows of pitch bytes.
struct Picture {
    int width, height, pitch;
    std::vector<uint8_t> bytes;
    Picture(int w, int h, int padding = 0)
        : width(w), height(h), pitch(w * 4 + padding), bytes(static_cast<size_t>(pitch) * h, 0) {}
    // Alpha of the texels x0 <= x < x1, y0 <= y < y1.
    Picture& Fill(int x0, int y0, int x1, int y1, uint8_t alpha) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) bytes[static_cast<size_t>(y) * pitch + x * 4 + 3] = alpha;
        return *this;
    }
    AlphaTiles Tiles() const { return FindAlphaTiles(bytes.data(), width, height, pitch); }
};

std::vector<uint8_t> TileRows(std::initializer_list<const char*> rows) {
    std::vector<uint8_t> out;
    for (const char* r : rows)
        for (; *r; ++r) out.push_back(*r == '#' ? 1 : 0);
    return out;
}

TEST(SpriteTrimTiles, OpaquePictureHasNothingToTrim) {
    EXPECT_TRUE(Picture(8, 8).Fill(0, 0, 8, 8, 255).Tiles().any.empty());
    // Nearly transparent is not transparent.
    EXPECT_TRUE(Picture(8, 8).Fill(0, 0, 8, 8, 1).Tiles().any.empty());
}

TEST(SpriteTrimTiles, MarksEachTileHoldingAVisibleTexel) {
    // 10 x 6 texels: tiles of 4, the last column and row of tiles partial; a padded pitch.
    Picture p(10, 6, 8);
    p.Fill(5, 0, 6, 1, 7).Fill(9, 5, 10, 6, 255);
    const AlphaTiles t = p.Tiles();
    EXPECT_EQ(t.columns, 3);
    EXPECT_EQ(t.rows, 2);
    EXPECT_EQ(t.any, TileRows({".#.", "..#"}));
}

// A sprite quad of two triangles over a picture of w x h texels: screen x0..x1, y0..y1
// showing texture coordinates u0..u1, v0..v1.
struct Quad {
    ScreenVertex v[4];
    uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
        v[0] = {x0, y0, 0.5f, 1.0f, 0xFFFFFFFF, 0, u0, v0};
        v[1] = {x1, y0, 0.5f, 1.0f, 0xFFFFFFFF, 0, u1, v0};
        v[2] = {x1, y1, 0.5f, 1.0f, 0xFFFFFFFF, 0, u1, v1};
        v[3] = {x0, y1, 0.5f, 1.0f, 0xFFFFFFFF, 0, u0, v1};
    }
    float Left() const { return std::min({v[0].sx, v[1].sx, v[2].sx, v[3].sx}); }
    float Right() const { return std::max({v[0].sx, v[1].sx, v[2].sx, v[3].sx}); }
    float Top() const { return std::min({v[0].sy, v[1].sy, v[2].sy, v[3].sy}); }
    float Bottom() const { return std::max({v[0].sy, v[1].sy, v[2].sy, v[3].sy}); }
};

bool SameVertices(const Quad& a, const Quad& b) {
    for (int i = 0; i < 4; ++i)
        if (a.v[i].sx != b.v[i].sx || a.v[i].sy != b.v[i].sy || a.v[i].u != b.v[i].u || a.v[i].v != b.v[i].v)
            return false;
    return true;
}

TEST(SpriteTrimQuad, CutsToTheVisibleTilesWithATexelToSpare) {
    // 16 x 16 texels drawn 1:1 at (100, 50); visible only texels 5..6 x 9..10, all in tile (1, 2).
    const AlphaTiles tiles = Picture(16, 16).Fill(5, 9, 7, 11, 255).Tiles();
    Quad q(100, 50, 116, 66, 0, 0, 1, 1);
    ASSERT_TRUE(TrimQuad(q.v, q.idx, tiles, 16, 16));
    // Tile (1, 2) is texels 4..7 x 8..11: kept with one texel more, 3..9 x 7..13.
    EXPECT_FLOAT_EQ(q.Left(), 103);
    EXPECT_FLOAT_EQ(q.Right(), 109);
    EXPECT_FLOAT_EQ(q.Top(), 57);
    EXPECT_FLOAT_EQ(q.Bottom(), 63);
    for (const ScreenVertex& c : q.v) {
        // Each corner still shows the texel it showed before the cut.
        EXPECT_FLOAT_EQ(c.u * 16, c.sx - 100);
        EXPECT_FLOAT_EQ(c.v * 16, c.sy - 50);
    }
}

TEST(SpriteTrimQuad, KeepsTheExactSideWhereVisibleTexelsReachThePictureEdge) {
    // Visible in the top-left tile only: the left and top sides stay as they were, bit for bit.
    const AlphaTiles tiles = Picture(16, 16).Fill(0, 0, 2, 2, 255).Tiles();
    const float third = 1.0f / 3.0f;
    Quad q(10.25f, 20.75f, 42.25f, 52.75f, third, third, 1, 1);  // a sub-picture, scaled 3:1
    // The quad starts at texel 5.33: even a texel further out it samples no visible tile.
    EXPECT_FALSE(TrimQuad(q.v, q.idx, tiles, 16, 16));

    Quad whole(10.25f, 20.75f, 42.25f, 52.75f, 0, 0, 1, 1);  // 2 pixels a texel
    ASSERT_TRUE(TrimQuad(whole.v, whole.idx, tiles, 16, 16));
    EXPECT_EQ(whole.Left(), 10.25f);
    EXPECT_EQ(whole.Top(), 20.75f);
    EXPECT_FLOAT_EQ(whole.Right(), 10.25f + 5 * 2);  // texels 0..3 and one spare
    EXPECT_FLOAT_EQ(whole.Bottom(), 20.75f + 5 * 2);
    EXPECT_EQ(whole.v[0].u, 0.0f);
    EXPECT_EQ(whole.v[0].v, 0.0f);
}

TEST(SpriteTrimQuad, AnUncutSideKeepsItsExactCoordinates) {
    // 12 texels wide: u = 0.45 is texel 5.4, which back in texture units is not 0.45 again.
    const AlphaTiles tiles = Picture(12, 12).Fill(4, 0, 8, 12, 255).Tiles();
    Quad q(0, 0, 20, 12, 0.45f, 0, 1, 1);
    ASSERT_TRUE(TrimQuad(q.v, q.idx, tiles, 12, 12));
    EXPECT_EQ(q.v[0].u, 0.45f);
    EXPECT_EQ(q.v[3].u, 0.45f);
    EXPECT_EQ(q.Left(), 0.0f);
    EXPECT_FLOAT_EQ(q.Right(), 20 * (9 - 5.4f) / (12 - 5.4f));  // up to texel 9

    // Clamped beyond the picture's edge, the edge texel repeats: not cut there either.
    const AlphaTiles edge = Picture(16, 16).Fill(12, 0, 16, 16, 255).Tiles();
    Quad past(0, 0, 20, 16, 0, 0, 1.25f, 1);
    ASSERT_TRUE(TrimQuad(past.v, past.idx, edge, 16, 16));
    EXPECT_EQ(past.Right(), 20.0f);
    EXPECT_EQ(past.v[1].u, 1.25f);
    EXPECT_FLOAT_EQ(past.Left(), 11 * 20 / 20.0f);  // from texel 11
}

TEST(SpriteTrimQuad, MirroredCoordinatesAreCutOnTheirOwnSide) {
    // u runs right to left: the visible texels 12..15 show at the quad's left.
    const AlphaTiles tiles = Picture(16, 16).Fill(12, 0, 16, 16, 255).Tiles();
    Quad q(0, 0, 16, 16, 1, 0, 0, 1);
    ASSERT_TRUE(TrimQuad(q.v, q.idx, tiles, 16, 16));
    EXPECT_EQ(q.Left(), 0.0f);
    EXPECT_FLOAT_EQ(q.Right(), 5);  // texels 16..11
    EXPECT_EQ(q.Top(), 0.0f);
    EXPECT_EQ(q.Bottom(), 16.0f);
}

TEST(SpriteTrimQuad, WhollyTransparentQuadDrawsNothing) {
    const AlphaTiles tiles = Picture(16, 16).Fill(0, 0, 4, 4, 255).Tiles();
    Quad q(0, 0, 8, 8, 0.5f, 0.5f, 1, 1);  // the bottom-right quarter: texels 8..15
    EXPECT_FALSE(TrimQuad(q.v, q.idx, tiles, 16, 16));
}

TEST(SpriteTrimQuad, LeavesAloneWhatItCannotCutSafely) {
    const AlphaTiles tiles = Picture(16, 16).Fill(5, 5, 7, 7, 255).Tiles();
    struct Case {
        const char* what;
        void (*change)(Quad&);
    };
    const Case cases[] = {
        {"nothing transparent in the picture", nullptr},
        {"an index beyond the four corners", [](Quad& q) { q.idx[5] = 4; }},
        {"two triangles that do not cover the rectangle", [](Quad& q) { q.idx[4] = 1; }},
        {"corners of two colours", [](Quad& q) { q.v[2].diffuse = 0xFF00FF00; }},
        {"a specular colour on one corner", [](Quad& q) { q.v[1].specular = 0x00101010; }},
        {"depth not flat", [](Quad& q) { q.v[3].sz = 0.25f; }},
        {"not axis-aligned", [](Quad& q) { q.v[1].sy += 1; }},
        {"texture not following the screen axes", [](Quad& q) { std::swap(q.v[1].u, q.v[3].u); }},
        {"no texture extent", [](Quad& q) { q.v[1].u = q.v[2].u = 0; }},
    };
    for (const Case& c : cases) {
        Quad q(0, 0, 16, 16, 0, 0, 1, 1);
        if (c.change) c.change(q);
        const Quad before = q;
        const AlphaTiles use = c.change ? tiles : Picture(16, 16).Fill(0, 0, 16, 16, 255).Tiles();
        EXPECT_TRUE(TrimQuad(q.v, q.idx, use, 16, 16)) << c.what;
        EXPECT_TRUE(SameVertices(q, before)) << c.what;
    }
}

}  // namespace
}  // namespace lumora
