// The glass drawings on the recording device: where cells, pieces, removed cells, bonus
// objects, previews and menu decorations land, and the animation steps they run.
#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestKit.h"
#include "game/Random.h"
#include "render/SceneObjects.h"

using namespace lumoratest;

namespace {

// Positions are compared after float matrix products, so they match to a thousandth of a cell, not
// exactly.
constexpr float kEps = 1e-3f;
// A sideways move advances 24 / frameRate per frame, here 0.000024 and far below kEps, so a
// progress value set by a test is still the one drawn.
constexpr float kTinySteps = 1e6f;  // a frame rate at which one animation step is negligible

// Compares the translation alone; a wrong turn about the mesh's own origin passes unnoticed.
void ExpectAt(const Drawn& d, float x, float y, float z) {
    const Vec3 p = PlaceOf(d);
    EXPECT_NEAR(p.x, x, kEps) << d.what;
    EXPECT_NEAR(p.y, y, kEps) << d.what;
    EXPECT_NEAR(p.z, z, kEps) << d.what;
}

// Columns and rows count from 1 and colours from 0. The remaining fields keep CellRecord's
// defaults, so a test switches on the animation it wants afterwards.
CellRecord Cell(int x, int y, int colour) {
    CellRecord c;
    c.x = x;
    c.y = y;
    c.colour = colour;
    return c;
}

// An active upright bar with cell 0 at (5, 5).
void PlaceActiveBar(GameState& g) {
    g.piece.cellCount = 4;
    g.piece.kind = 1;
    // These two flags decide who draws the piece: DrawBoard draws an active one, DrawEntry one
    // that is still entering.
    g.piece.active = true;
    g.piece.entering = false;
    // Cell 0 is the pivot that turns go about. Rows count downward, so row 4 puts cell 1 directly
    // above it.
    const int rows[4] = {5, 4, 6, 7};
    for (int i = 0; i < 4; ++i) g.piece.cells[i] = Cell(5, rows[i], 2);
}

}  // namespace

// Opposite corners of the 12 x 20 glass pin down the whole mapping: x is column - 6.5 and y is
// 10.5 - row, so (12, 20) lands at (5.5, -9.5).
TEST(GlassDrawing, SettledCellsStandAtTheirCellPositions) {
    SceneRig rig;
    rig.game.glass.settledCells.Append(Cell(1, 1, 0));
    rig.game.glass.settledCells.Append(Cell(12, 20, 6));
    SceneContext c = rig.Context();
    ASSERT_EQ(DrawBoard(c), kOk);
    const auto draws = rig.MeshDraws();
    ASSERT_EQ(draws.size(), 2u);
    // The numbers in mesh names are one higher than the indices: colour 0 of block type 2 is
    // "cell_t3_1.x".
    EXPECT_EQ(draws[0].what, "mesh:cell_t3_1.x");
    ExpectAt(draws[0], -5.5f, 9.5f, 22);
    EXPECT_EQ(draws[1].what, "mesh:cell_t3_7.x");
    ExpectAt(draws[1], 5.5f, -9.5f, 22);
    // Each cell is drawn with specular highlights, switched off again after it.
    for (const DrawRecord& d : rig.device.Draws()) EXPECT_EQ(d.state.Get(RenderState::SpecularEnable), 1u);
    EXPECT_EQ(rig.device.State().Get(RenderState::SpecularEnable), 0u);
}

// A cell's record already holds its target place while an animation runs; the drawing adds the
// part of the way still to go, 1 - progress. A left move at 0.25 therefore shows 0.75 to the right
// of the target column.
TEST(GlassDrawing, PieceAnimationsOffsetTheCellsTowardWhereTheyCameFrom) {
    struct Case {
        const char* name;
        void (*set)(CellRecord&);
        float dx, dy;  // offset of cell 0; cell 1 (one row above it) also turns about cell 0
        float dx1, dy1;
    };
    // Offsets are in world units with y up, measured from cell 0's place. Cell 1 rests at (0, 1),
    // so half a fall puts it at 1.5, and half a turn at 45 degrees to the left, (-0.71, 0.71).
    const Case cases[] = {
        {"left move at 0.25", [](CellRecord& c) { c.movingLeft = 1; c.moveLeftProgress = 0.25f; },
         0.75f, 0, 0.75f, 1},
        {"right move at 0.25", [](CellRecord& c) { c.movingRight = 1; c.moveRightProgress = 0.25f; },
         -0.75f, 0, -0.75f, 1},
        {"fall at 0.5", [](CellRecord& c) { c.falling = 1; c.fallProgress = 0.5f; }, 0, 0.5f, 0, 1.5f},
        {"left move and fall", [](CellRecord& c) {
             c.movingLeft = 1; c.moveLeftProgress = 0.25f; c.falling = 1; c.fallProgress = 0.5f; },
         0.75f, 0.5f, 0.75f, 1.5f},
        // A turn starts a quarter turn counter-clockwise about cell 0: the cell above goes left.
        {"turn just begun", [](CellRecord& c) { c.rotating = 1; c.rotateProgress = 0; }, 0, 0, -1, 0},
        {"turn half done", [](CellRecord& c) { c.rotating = 1; c.rotateProgress = 0.5f; }, 0, 0,
         -std::sqrt(0.5f), std::sqrt(0.5f)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new rig for each case keeps one case's flags and recorded draws out of the next.
        SceneRig rig;
        rig.game.frameRate = kTinySteps;
        PlaceActiveBar(rig.game);
        for (CellRecord& cell : rig.game.piece.cells) k.set(cell);
        SceneContext c = rig.Context();
        ASSERT_EQ(DrawBoard(c), kOk);
        const auto draws = rig.MeshDraws();
        ASSERT_EQ(draws.size(), 4u);
        // The bar's pivot at (5, 5) stands at (-1.5, 5.5).
        const Vec3 pivot = CellPosition(5, 5);
        ExpectAt(draws[0], pivot.x + k.dx, pivot.y + k.dy, 22);
        ExpectAt(draws[1], pivot.x + k.dx1, pivot.y + k.dy1, 22);
    }
}

TEST(GlassDrawing, AnimationStepRunsBeforeTheCellsAreDrawn) {
    SceneRig rig;
    rig.game.frameRate = 10;  // settled cells fall 0.3 of a row per frame
    CellRecord ending = Cell(3, 8, 1);
    ending.falling = 1;
    // 0.9 + 0.3 passes 1, so the fall is over before drawing and the cell shows no remaining
    // offset.
    ending.fallProgress = 0.9f;  // this frame's step clears the flag
    CellRecord midway = Cell(4, 8, 1);
    midway.falling = 1;
    midway.fallProgress = 0.2f;
    rig.game.glass.settledCells.Append(ending);
    rig.game.glass.settledCells.Append(midway);
    SceneContext c = rig.Context();
    DrawBoard(c);
    const auto draws = rig.MeshDraws();
    ASSERT_EQ(draws.size(), 2u);
    ExpectAt(draws[0], -3.5f, 2.5f, 22);         // at its row, no offset
    ExpectAt(draws[1], -2.5f, 2.5f + 0.5f, 22);  // 0.2 + 0.3 = 0.5 of the row still to go
    // DrawBoard writes the step back into the game state, so drawing a frame twice also advances
    // it twice.
    EXPECT_EQ(rig.game.glass.settledCells[0].falling, 0);
    EXPECT_NEAR(rig.game.glass.settledCells[1].fallProgress, 0.5f, 1e-6f);
}

TEST(GlassDrawing, EntrySlideEndsOneRowAboveTheCellsThenTheBoardDrawsThePiece) {
    SceneRig rig;
    GameState& g = rig.game;
    g.kind = GameKind::Classic;
    // The rows below fill four cells, and this test relies on the state's default count instead of
    // setting it.
    ASSERT_TRUE(g.piece.cellCount == 4);
    g.piece.kind = 1;
    g.piece.entering = true;
    g.piece.active = false;
    // 9.8 / 240 is about 0.04, which takes 0.99 past 1. The 1.8 and the 60 are the fall speed and
    // frame rate set by SceneRig.
    g.piece.entryProgress = 0.99f;  // (1.8 + 8) / (4 x 60) ends it this frame
    const int rows[4] = {2, 1, 3, 4};
    for (int i = 0; i < 4; ++i) g.piece.cells[i] = Cell(6, rows[i], 3);

    SceneContext c = rig.Context();
    ASSERT_EQ(DrawEntry(c), kOk);
    // Ending the slide hands the piece over: DrawEntry itself flips both flags, and still draws
    // the piece in that last frame.
    EXPECT_TRUE(g.piece.active);
    EXPECT_FALSE(g.piece.entering);
    auto draws = rig.MeshDraws();
    ASSERT_EQ(draws.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(draws[i].what, "mesh:cell_t3_4.x");
        ExpectAt(draws[i], -0.5f, 10.5f - rows[i] + 1.0f, 22);  // one row above the cell
    }

    // MeshDraws reads the whole recording, so the last slide frame has to be cleared before the
    // next draws are counted.
    rig.device.ClearLog();
    DrawEntry(c);
    EXPECT_TRUE(rig.MeshDraws().empty());
    DrawBoard(c);
    draws = rig.MeshDraws();
    ASSERT_EQ(draws.size(), 4u);
    // Cell 0 is in row 2, and 10.5 - 2 = 8.5: the extra row of the slide is gone.
    ExpectAt(draws[0], -0.5f, 8.5f, 22);
}

// The slide's lift runs from five rows at progress 0 down to the one row checked in the test
// above.
TEST(GlassDrawing, EntrySlideStartsFiveRowsAboveThePivotsCell) {
    SceneRig rig;
    GameState& g = rig.game;
    g.frameRate = kTinySteps;
    g.kind = GameKind::ColorBlocks;
    g.piece.cellCount = 3;
    g.piece.entering = true;
    g.piece.entryProgress = 0;
    for (int i = 0; i < 3; ++i) {
        g.piece.cells[i] = Cell(6, 1 + i, i);
        g.curColours[i] = i;
    }
    SceneContext c = rig.Context();
    DrawEntry(c);
    const auto draws = rig.MeshDraws();
    ASSERT_EQ(draws.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(draws[i].what, "mesh:" + CellMeshName(2, i));
        // Row 1 + i stands at 9.5 - i, so the three cells start at 14.5, 13.5 and 12.5, above the
        // top of the glass.
        ExpectAt(draws[i], -0.5f, 9.5f - i + 5.0f, 22);
    }
}

TEST(GlassDrawing, VanishingCellFliesDownAndTowardTheViewer) {
    SceneRig rig;
    rig.game.frameRate = kTinySteps;
    CellRecord cell = Cell(3, 10, 4);
    cell.fadeProgress = 0.5f;
    rig.game.glass.vanishingCells.Append(cell);
    SceneContext c = rig.Context();
    ASSERT_EQ(DrawVanishing(c), kOk);
    const auto draws = rig.MeshDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].what, "mesh:cell_t3_5.x");
    // Halfway through, the cell keeps its column, has dropped to 0.25 - 7.07 = -6.82 and has come
    // forward from depth 22 to 14.67; a smaller z is nearer the viewer.
    ExpectAt(draws[0], -3.5f, 0.25f - 10.0f * std::sin(3.14159265f / 4), 22.0f - 44.0f / 6);
    EXPECT_NEAR(PlaceOf(draws[0]).y, -6.82f, 0.005f);
    EXPECT_NEAR(PlaceOf(draws[0]).z, 14.67f, 0.005f);
}

// Both contexts share one game and differ only in the screen, which alone decides whether the fade
// advances. The piece's move steps on either way.
TEST(GlassDrawing, WhilePausedVanishingCellsStandStillAndThePieceFinishesItsMove) {
    SceneRig rig;
    rig.game.frameRate = 120;
    PlaceActiveBar(rig.game);
    for (CellRecord& cell : rig.game.piece.cells) cell.movingLeft = 1;
    CellRecord gone = Cell(2, 20, 1);
    gone.fadeProgress = 0.3f;
    rig.game.glass.vanishingCells.Append(gone);
    SceneContext paused = rig.Context(ScreenState::Paused);
    for (int frame = 0; frame < 3; ++frame) {
        DrawBoard(paused);
        DrawVanishing(paused);
    }
    EXPECT_FLOAT_EQ(rig.game.glass.vanishingCells[0].fadeProgress, 0.3f);
    // Each frame adds 24 / 120 = 0.2, so three frames reach 0.6 and the move is still under way.
    EXPECT_NEAR(rig.game.piece.cells[0].moveLeftProgress, 3 * 24.0f / 120, 1e-5f);

    SceneContext playing = rig.Context(ScreenState::Playing);
    DrawVanishing(playing);
    // One playing frame adds 1.5 / 120 = 0.0125, giving 0.3125.
    EXPECT_NEAR(rig.game.glass.vanishingCells[0].fadeProgress, 0.3f + 1.5f / 120, 1e-6f);
}

TEST(GlassDrawing, BonusObjectsSpinJustAboveTheirCell) {
    SceneRig rig;
    SceneContext c = rig.Context();
    ASSERT_EQ(DrawBonusObject(c, 0, 4, 7, 0.0f), kOk);
    ASSERT_EQ(DrawBonusObject(c, 1, 12, 20, 1.0f), kOk);
    const auto draws = rig.MeshDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].what, "mesh:bonus.x");
    // Row 7 stands at 3.5; the object floats 0.55 above that.
    ExpectAt(draws[0], -2.5f, 4.05f, 22);
    EXPECT_EQ(draws[1].what, "mesh:bonus2.x");
    ExpectAt(draws[1], 5.5f, -8.95f, 22);
    // The object's own up axis (z in the mesh) is turned to the world's y.
    const Matrix& w = draws[1].world;
    // Row 2 of the matrix is where the mesh's z axis goes. The spin is about the upright, so it
    // stays there at any time.
    EXPECT_NEAR(w.m[2][1], 1.0f, kEps);
}

TEST(GlassDrawing, ShapesOutsideTheirRangesDrawNothing) {
    // Kinds run from 1 to 7 and colours from 0 to 6; each pair steps just outside one of these
    // limits.
    const int bad[][2] = {{0, 0}, {8, 0}, {-1, 3}, {3, -1}, {3, 7}};
    for (const auto& k : bad) {
        SceneRig rig;
        SceneContext c = rig.Context();
        EXPECT_LT(DrawShape(c, k[0], k[1], 0, 0, 22, 0, 0, 0, 1), 0) << k[0] << "," << k[1];
        // The arguments must be refused before the first cell, or part of a shape would be left on
        // the screen.
        EXPECT_EQ(rig.device.Draws().size(), 0u);
    }
}

TEST(GlassDrawing, NextPiecePreviewInTheGlassOrientation) {
    SceneRig rig;
    GameState& g = rig.game;
    g.now = 0;  // no swing at t = 0
    g.kind = GameKind::Classic;
    SceneContext c = rig.Context();
    DrawNextPiece(c);  // nothing chosen yet
    EXPECT_TRUE(rig.MeshDraws().empty());

    g.nextKind = 7;
    g.nextColour = 2;
    DrawNextPiece(c);
    auto draws = rig.MeshDraws();
    ASSERT_EQ(draws.size(), 4u);
    // The preview's corner is (10, 1), and its second row of cells lies below the first, at y 0.
    const float expected[4][2] = {{10, 1}, {11, 1}, {10, 0}, {11, 0}};  // the square, dy downward
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(draws[i].what, "mesh:cell_t3_3.x");
        ExpectAt(draws[i], expected[i][0], expected[i][1], 22);
    }

    // A colour of -1 marks an empty slot, drawn is the number of colours before the first one, and
    // step leads from one cell to the next.
    struct ColourCase {
        GameKind kind;
        int colours[4];
        int drawn;
        float step[2];
    };
    const ColourCase cases[] = {
        {GameKind::ColorBlocks, {0, 1, 2, -1}, 3, {0, -1}},
        {GameKind::RotatedColorBlocks, {4, 5, 6, -1}, 3, {1, 0}},
        {GameKind::ColorBlocks, {0, -1, 2, -1}, 1, {0, -1}},  // stops at the first missing colour
        {GameKind::ColorBlocks, {-1, -1, -1, -1}, 0, {0, 0}},
    };
    for (const ColourCase& k : cases) {
        rig.device.ClearLog();
        g.kind = k.kind;
        g.piece.cellCount = 3;
        // Fills all four slots, so no colour of the previous case is left behind.
        for (int i = 0; i < 4; ++i) g.nextColours[i] = k.colours[i];
        DrawNextPiece(c);
        draws = rig.MeshDraws();
        ASSERT_EQ(static_cast<int>(draws.size()), k.drawn);
        for (int i = 0; i < k.drawn; ++i) {
            EXPECT_EQ(draws[i].what, "mesh:" + CellMeshName(2, k.colours[i]));
            // ColorBlocks previews hang downward and rotated ones run to the right: the third
            // rotated cell is at (12, 1).
            ExpectAt(draws[i], 10 + k.step[0] * i, 1 + k.step[1] * i, 22);
        }
    }
}

TEST(GlassDrawing, MenuDecorationsFallAndTakeNewLooksOnlyWhenTheyWrap) {
    SceneRig rig;
    // A fixed seed makes the looks the same in every run, which the two checks after the loop
    // depend on.
    rig.game.random.Seed(7);
    MenuDecoration decorations[2];
    // Starts from a three-cell piece to show that the decorations set the count to the four cells
    // their shapes need.
    rig.game.piece.cellCount = 3;
    // One context serves all frames while the time changes under it, so it has to see the rig's
    // live game state.
    SceneContext c = rig.Context(ScreenState::MainMenu);
    bool sawBonus = false, sawShape = false;
    int lastKind[2] = {-1, -1};
    bool everWrapped[2] = {false, false};
    for (int frame = 0; frame < 3000; ++frame) {  // 300 s: twenty passes of each object
        rig.game.now = frame * 0.1f;
        rig.device.ClearLog();
        // Must be read before the draw, which moves previousY on.
        float before[2] = {decorations[0].previousY, decorations[1].previousY};
        SetSceneLight(rig.device, kSceneLight);
        DrawMenuDecorations(c, decorations);
        ASSERT_EQ(rig.game.piece.cellCount, 4);
        for (int e = 0; e < 2; ++e) {
            const MenuDecoration& d = decorations[e];
            // Two rows a second over a pass of 30 rows, from y 15 down to -15; the second object
            // is half a pass ahead in phase.
            const float f = 2 * rig.game.now + 15 * e;
            ASSERT_NEAR(d.y, 15 - std::fmod(f, 30.0f), 1e-3f);
            ASSERT_FLOAT_EQ(d.x, e == 0 ? -11.5f : 11.5f);
            // Objects only fall within a pass, so a greater y than before means a new pass began
            // at the top.
            const bool wrapped = before[e] < d.y;
            if (wrapped) everWrapped[e] = true;
            if (!wrapped && frame > 0) {
                ASSERT_EQ(d.kind, lastKind[e]) << "frame " << frame;
            }
            // No look (nothing drawn) until an object first starts a pass at the top.
            ASSERT_GE(d.kind, everWrapped[e] ? 1 : 0);
            // Kind 0 is no look yet, 1 to 7 are the shapes, and the kinds above them the bonus
            // objects.
            ASSERT_LE(d.kind, everWrapped[e] ? 9 : 0);
            lastKind[e] = d.kind;
        }
        for (const Drawn& d : rig.MeshDraws()) {
            const bool bonus = d.what == "mesh:bonus.x" || d.what == "mesh:bonus2.x";
            sawBonus |= bonus;
            sawShape |= !bonus;
        }
        // Goes back to the raw draws because Drawn keeps no light.
        for (const DrawRecord& d : rig.device.Draws()) {
            const bool bonus = rig.fakes.NameOf(d).rfind("bonus", 0) == 0;
            ASSERT_FLOAT_EQ(d.state.light.diffuse.r, bonus ? 1.0f : 0.55f);
        }
        // A bonus object raises the light for itself and must put the scene level back, or what is
        // drawn next comes out too bright.
        ASSERT_FLOAT_EQ(rig.device.State().light.diffuse.r, 0.55f);
    }
    // Without both sorts having appeared, the light checks above would have proved only half.
    EXPECT_TRUE(sawBonus);
    EXPECT_TRUE(sawShape);
}

TEST(SceneLight, AmbientAndLightFollowTheLevel) {
    const struct {
        float level;
        // The level fills all four bytes, alpha included: 0.55 x 255 = 140.25, cut to 140, is
        // 0x8C.
        uint32_t ambient;
    } cases[] = {{0.55f, 0x8C8C8C8Cu}, {1.0f, 0xFFFFFFFFu}};
    for (const auto& k : cases) {
        RecordingDevice dev;
        SetSceneLight(dev, k.level);
        EXPECT_EQ(dev.State().Get(RenderState::Ambient), k.ambient);
        EXPECT_FLOAT_EQ(dev.State().light.diffuse.g, k.level);
        // The highlights and the direction do not follow the level; ambient and diffuse do.
        EXPECT_FLOAT_EQ(dev.State().light.specular.b, 1.0f);
        EXPECT_FLOAT_EQ(dev.State().light.direction.y, -2.0f);
        EXPECT_TRUE(dev.State().lightEnabled);
    }
}
