// Colour marks through the real GL device: a busy colour game drawn with "Colour marks" on
// in each of the five block looks, the picture seen as the three common colour-vision
// deficiencies see it (Machado's matrices at full severity), and the seven colours' cells
// told apart by the shape of their marks alone: the dark mask on each cell's face differs
// from every other colour's. Needs $DISPLAY and the built game folder.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "AppGlTestKit.h"
#include "render/SceneObjects.h"

using namespace lumora;
using namespace lumoratest;

namespace {

using Matrix3 = std::array<std::array<float, 3>, 3>;

// Machado, Oliveira and Fernandes (2009), severity 1.0, on linear RGB.
const Matrix3 kProtanopia = {{{0.152286f, 1.052583f, -0.204868f},
                              {0.114503f, 0.786281f, 0.099216f},
                              {-0.003882f, -0.048116f, 1.051998f}}};
const Matrix3 kDeuteranopia = {{{0.367322f, 0.860646f, -0.227968f},
                                {0.280085f, 0.672501f, 0.047413f},
                                {-0.011820f, 0.042940f, 0.968881f}}};
const Matrix3 kTritanopia = {{{1.255528f, -0.076749f, -0.178779f},
                              {-0.078411f, 0.930809f, 0.147602f},
                              {0.004733f, 0.691367f, 0.303900f}}};

float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// The relative luminance of a pixel as the deficiency sees it.
float SeenLuminance(uint32_t argb, const Matrix3& m) {
    const float rgb[3] = {Linear(((argb >> 16) & 0xFF) / 255.0f), Linear(((argb >> 8) & 0xFF) / 255.0f),
                          Linear((argb & 0xFF) / 255.0f)};
    float seen[3];
    for (int i = 0; i < 3; ++i)
        seen[i] = std::clamp(m[i][0] * rgb[0] + m[i][1] * rgb[1] + m[i][2] * rgb[2], 0.0f, 1.0f);
    return 0.2126f * seen[0] + 0.7152f * seen[1] + 0.0722f * seen[2];
}

constexpr int kHalf = 12;  // the mask's window: 25 x 25 pixels about the face's centre (a cell is ~27)
using Mask = std::array<bool, (2 * kHalf + 1) * (2 * kHalf + 1)>;

// The pixel the centre of a glass cell's front face falls on.
void FaceCentre(int column, int row, int& px, int& py) {
    const Vec3 p = CellPosition(column, row);
    float clip[4];
    TransformPoint(SceneView() * SceneProjection(), {p.x, p.y, p.z - 0.5f}, clip);
    px = static_cast<int>(std::lround((clip[0] / clip[3] + 1.0f) * 400.0f));
    py = static_cast<int>(std::lround((1.0f - clip[1] / clip[3]) * 300.0f));
}

// The mark's pixels on a cell's face: those the deficiency sees as near black with the marks
// on, where the same picture without marks shows the lit face (some looks have dark
// facets or gaps of their own; those belong to no mark). Within a disc that every look's
// face fills.
Mask MarkMask(const std::vector<uint32_t>& marked, const std::vector<uint32_t>& plain, int column, int row,
              const Matrix3& m, int& count) {
    int cx = 0, cy = 0;
    FaceCentre(column, row, cx, cy);
    Mask mask{};
    count = 0;
    for (int dy = -kHalf; dy <= kHalf; ++dy)
        for (int dx = -kHalf; dx <= kHalf; ++dx) {
            if (dx * dx + dy * dy > 11 * 11) continue;
            const size_t i = static_cast<size_t>(cy + dy) * 800 + static_cast<size_t>(cx + dx);
            const bool dark = SeenLuminance(marked[i], m) < 0.012f && SeenLuminance(plain[i], m) >= 0.012f;
            mask[static_cast<size_t>((dy + kHalf) * (2 * kHalf + 1) + dx + kHalf)] = dark;
            count += dark;
        }
    return mask;
}

float Overlap(const Mask& a, const Mask& b) {  // intersection over union
    int both = 0, either = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either == 0 ? 1.0f : static_cast<float>(both) / static_cast<float>(either);
}

// A colour game with a full glass below row 5, a piece falling, cells flying out and the
// next piece: the glass cells of row 17, columns 1..7, hold the seven colours.
void BusyColourGame(GameState& g) {
    g.gameIndex = 2;
    g.kind = GameKind::ColorBlocks;
    g.glass.settledCells = {};
    for (int y = 5; y <= 20; ++y)
        for (int x = 1; x <= 12; ++x) {
            CellRecord cell;
            cell.x = x, cell.y = y, cell.colour = (x + 3 * y) % 7;
            g.glass.settledCells.Append(cell);
        }
    g.glass.vanishingCells = {};
    for (int x = 1; x <= 12; ++x) {
        CellRecord cell;
        cell.x = x, cell.y = 4, cell.colour = x % 7, cell.fadeProgress = 0.3f;
        g.glass.vanishingCells.Append(cell);
    }
    g.piece.cellCount = 3;
    g.piece.active = true;
    for (int i = 0; i < 3; ++i) {
        g.piece.cells[i] = CellRecord{};
        g.piece.cells[i].x = 9, g.piece.cells[i].y = 1 + i, g.piece.cells[i].colour = i;
    }
    const int32_t next[4] = {4, 5, 6, -1};
    std::copy(next, next + 4, g.nextColours);
    g.bonusCells[PointsBonus] = {};
    g.bonusCells[ClearBonus] = {};
    g.levelAnim = 1.0f;
}

constexpr int kRow = 17;

}  // namespace

TEST(ColourMarksPicture, EverySevenColoursMarkStaysDistinctForTheCommonDeficiencies) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    GlScreens screens;
    std::string error;
    ASSERT_TRUE(screens.Open(LUMORA_TEST_GAME_DIR, error)) << error;
    const struct {
        const char* name;
        const Matrix3* matrix;
    } deficiencies[] = {{"protanopia", &kProtanopia}, {"deuteranopia", &kDeuteranopia}, {"tritanopia", &kTritanopia}};
    for (int look = 0; look < 5; ++look) {
        std::vector<uint32_t> pictures[2];  // without marks, with marks
        for (int marks = 0; marks < 2; ++marks) {
            screens.SetUp({"busy colour game", ScreenState::Playing, look, false}, 12.5f);
            BusyColourGame(screens.Shell().Game());
            screens.Shell().Options().Set(Option::ColourMarks, marks);
            ASSERT_GE(screens.Render(), 0);
            int w = 0, h = 0;
            ASSERT_TRUE(screens.Device().ReadPicture(pictures[marks], w, h));
            ASSERT_EQ(w * h, 800 * 600);
            screens.Window().Swap();
        }
        for (const auto& d : deficiencies) {
            const std::string where = "look " + std::to_string(look + 1) + ", " + d.name;
            Mask masks[7];
            int counts[7];
            for (int x = 1; x <= 7; ++x) {
                const int colour = (x + 3 * kRow) % 7;
                masks[colour] = MarkMask(pictures[1], pictures[0], x, kRow, *d.matrix, counts[colour]);
            }
            for (int a = 0; a < 7; ++a) {
                EXPECT_GT(counts[a], 30) << where << ": colour " << a << " shows no mark";
                for (int b = a + 1; b < 7; ++b)
                    EXPECT_LT(Overlap(masks[a], masks[b]), 0.6f)
                        << where << ": the marks of colours " << a << " and " << b << " look alike";
            }
        }
    }
    screens.Shell().Options().Set(Option::ColourMarks, 0);
}
