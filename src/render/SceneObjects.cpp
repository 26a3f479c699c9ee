/*
 * Places the scene's 3D objects and draws them along one path: build a world matrix, set it on the
 * device, draw the mesh under it. The board, the entry and the vanishing cells first step the
 * animation progress kept in the game state, then draw the offset still left, so drawing moves the
 * game on and belongs once in a frame. Transforms, light and the specular flag are device state
 * that the functions share. SetSceneCamera must have set the view and projection before.
 */
#include "render/SceneObjects.h"

#include <cmath>

#include "game/Random.h"
#include "game/Rules.h"
#include "system/GameFiles.h"

namespace lumora {

namespace {

constexpr float kFlyOutDepth = 14.666667f;  // 44/3: how far a removed cell comes forward

HRESULT_T DrawMeshOf(SceneContext& c, MeshFile* mesh) {
    return c.meshes.DrawMesh(c.device, c.textures, mesh);
}

// A cell mesh with specular highlights on for just that mesh.
void DrawShinyMesh(SceneContext& c, MeshFile* mesh) {
    c.device.SetRenderState(RenderState::SpecularEnable, 1);
    DrawMeshOf(c, mesh);
    c.device.SetRenderState(RenderState::SpecularEnable, 0);
}

// A cell of a colour at the world transform set: its mesh, shiny, and its colour's mark on
// its faces when the marks are on, so the mark turns, moves and fades with it.
void DrawCell(SceneContext& c, int colour, bool shiny = true) {
    if (shiny)
        DrawShinyMesh(c, c.cells.ForColour(colour));
    else
        DrawMeshOf(c, c.cells.ForColour(colour));
    if (c.marks)
        if (MeshFile* mark = c.cells.MarkFor(colour)) DrawMeshOf(c, mark);
}

// The optional scale and turns of a shape away from the glass, in their order.
Matrix ShapePose(Matrix world, float ax, float ay, float az, float scale) {
    // Factors multiplied on the right act later, so the cell's offset is scaled too: an offset of
    // 2 at scale 0.5 becomes 1 and the cells stay joined. Neutral values skip their step.
    if (scale != 1.0f) world = world * Scaling(scale, scale, scale);
    if (ax != 0.0f) world = world * RotationX(ax);
    if (ay != 0.0f) world = world * RotationY(ay);
    if (az != 0.0f) world = world * RotationZ(az);
    return world;
}

// Held to 0..4, since the loops use it to index arrays such as colours[4]. Next pieces and
// decorations are counted by the piece in play as well.
int UsedCells(const GameState& g) {
    const int n = g.piece.cellCount;
    return n < 0 ? 0 : (n > 4 ? 4 : n);
}

float FrameRateOf(const GameState& g) { return SafeFrameRate(g.frameRate); }

}  // namespace

// Rows count downward while y points up: column 3, row 2 stands at (-3.5, 8.5, 22).
Vec3 CellPosition(int column, int row) {
    return {static_cast<float>(column) - 6.5f, 10.5f - static_cast<float>(row), 22.0f};
}

Matrix SceneView() { return LookAtLH({0, 0, -5}, {0, 0, 22}, {0, 1, 0}); }

Matrix SceneProjection() {
    // The vertical field of view is 45 degrees, ys about 2.414, and 0.75 fits it to a 4:3 picture.
    // At the glass, 27 in front of the eye, about 11.2 is visible above and below the centre.
    const float ys = 1.0f / std::tan(kPi / 8);
    const float q = 100.0f / 99.0f;  // far / (far - near) with near 1, far 100
    Matrix p;
    p.m[0][0] = 0.75f * ys;
    p.m[1][1] = ys;
    p.m[2][2] = q;
    p.m[2][3] = 1.0f;
    p.m[3][2] = -q;
    p.m[3][3] = 0.0f;
    return p;
}

HRESULT_T SetSceneCamera(RenderDevice& device) {
    if (HRESULT_T hr = device.SetTransform(TransformType::View, SceneView()); hr < 0) return hr;
    return device.SetTransform(TransformType::Projection, SceneProjection());
}

void SetSceneLight(RenderDevice& device, float level) {
    // The level becomes a byte repeated in all four channels: 0.5 gives 127 and so 0x7F7F7F7F. The
    // mask wraps instead of limiting, so level must lie within 0..1.
    const uint32_t b = static_cast<uint32_t>(level * 255.0f) & 0xFFu;
    device.SetRenderState(RenderState::Ambient, b * 0x01010101u);
    Light light;
    light.diffuse = {level, level, level, 0};
    light.specular = {1, 1, 1, 0};
    light.ambient = {0, 0, 0, 0};
    light.direction = {-1, -2, 1};
    device.SetLight(light);
    device.LightEnable(true);
}

void DrawGlass(SceneContext& c) {
    static const Matrix world = RotationX(-kPi / 2) * RotationY(kPi) * Translation(0, -0.5f, 22);
    c.device.SetTransform(TransformType::World, world);
    DrawShinyMesh(c, c.meshes.FindMesh(kGlassMesh));
}

HRESULT_T DrawBoard(SceneContext& c) {
    GameState& g = c.game;
    const float frameRate = FrameRateOf(g);
    if (g.piece.active) {
        // Cells are laid out around cell 0, turned there, shifted, and only then moved to its
        // place, so the piece turns about cell 0 and the shifts stay along the screen's axes.
        const Vec3 pivot = CellPosition(g.piece.cells[0].x, g.piece.cells[0].y);
        for (int i = 0; i < UsedCells(g); ++i) {
            CellRecord& cell = g.piece.cells[i];
            AdvancePieceCell(cell, g.fallSpeed, frameRate);
            const Vec3 p = CellPosition(cell.x, cell.y);
            Matrix world = Translation(p.x - pivot.x, p.y - pivot.y, 0);
            // The record already holds the cell's new place, and the progress says how much of the
            // way is done. At 0.25 the cell is still turned by 67.5 degrees, or stands 0.75 of a
            // cell back toward where it came from.
            if (cell.rotating) world = world * RotationZ((1.0f - cell.rotateProgress) * kPi / 2);
            if (cell.movingLeft) world = world * Translation(1.0f - cell.moveLeftProgress, 0, 0);
            if (cell.movingRight)
                world = world * Translation(-(1.0f - cell.moveRightProgress), 0, 0);
            if (cell.falling) world = world * Translation(0, 1.0f - cell.fallProgress, 0);
            world = world * Translation(pivot.x, pivot.y, 22);
            if (HRESULT_T hr = c.device.SetTransform(TransformType::World, world); hr < 0)
                return hr;
            DrawCell(c, cell.colour);
        }
    }
    // The settled cells are the same from one frame to the next but when a piece lands or
    // lines go: the device may put back their picture instead of drawing them again.
    c.device.BeginStillRun();
    HRESULT_T result = kOk;
    for (CellRecord& cell : g.glass.settledCells) {
        AdvanceSettledFall(cell, frameRate);
        const Vec3 p = CellPosition(cell.x, cell.y);
        const float lift = cell.falling ? 1.0f - cell.fallProgress : 0.0f;
        result = c.device.SetTransform(TransformType::World, Translation(p.x, p.y + lift, 22));
        // Leaves the loop without returning, so that the still run begun above is ended on failure
        // too.
        if (result < 0) break;
        DrawCell(c, cell.colour);
    }
    c.device.EndStillRun();
    return result;
}

HRESULT_T DrawShape(SceneContext& c, int kind, int colour, float x, float y, float z, float ax,
                    float ay, float az, float scale) {
    if (kind < 1 || kind > 7 || colour < 0 || colour > 6) return kFail;
    for (int i = 0; i < UsedCells(c.game); ++i) {
        const ShapeOffset o = ShapeTable[kind][i];
        const Matrix world =
            ShapePose(Translation(static_cast<float>(o.dx), static_cast<float>(o.dy), 0), ax, ay,
                      az, scale) *
            Translation(x, y, z);
        if (HRESULT_T hr = c.device.SetTransform(TransformType::World, world); hr < 0) return hr;
        DrawCell(c, colour);
    }
    return kOk;
}

HRESULT_T DrawColumn(SceneContext& c, const int32_t colours[4], float x, float y, float z,
                     float ax, float ay, float az, float scale) {
    // ColorBlocks stacks its cells along y; the other kinds lay them along x.
    const bool upright = c.game.kind == GameKind::ColorBlocks;
    for (int i = 0; i < UsedCells(c.game); ++i) {
        const float step = static_cast<float>(i);
        const Matrix world =
            ShapePose(upright ? Translation(0, step, 0) : Translation(step, 0, 0), ax, ay, az,
                      scale) *
            Translation(x, y, z);
        if (HRESULT_T hr = c.device.SetTransform(TransformType::World, world); hr < 0) return hr;
        if (colours[i] < 0 || colours[i] > 6) return kFail;
        DrawCell(c, colours[i]);
    }
    return kOk;
}

HRESULT_T DrawEntry(SceneContext& c) {
    GameState& g = c.game;
    if (!g.piece.entering) return kOk;
    // The step comes first and entering is not looked at again, so a frame whose step ends the
    // slide still draws the piece.
    AdvanceEntry(g, FrameRateOf(g));
    const float q = g.piece.entryProgress;
    const CellRecord& pivot = g.piece.cells[0];
    // Four rows of slide, ending one row above the cells (11.5, not 10.5).
    const float x = static_cast<float>(pivot.x) - 6.5f;
    // With the pivot in row 1 and progress 0.25, y is 11.5 - 1 + 3 = 13.5; at progress 1 it has
    // come down to 10.5.
    const float y = 11.5f - static_cast<float>(pivot.y) + 4.0f * (1.0f - q);
    // The half turn about x makes the offsets run downward, as the rows of the glass do.
    if (g.kind == GameKind::Classic)
        return DrawShape(c, g.piece.kind, pivot.colour, x, y, 22, kPi, 0, 0, 1);
    return DrawColumn(c, g.curColours, x, y, 22, kPi, 0, 0, 1);
}

HRESULT_T DrawVanishing(SceneContext& c) {
    GameState& g = c.game;
    // While paused the cells keep their progress but are still drawn.
    if (c.screen != ScreenState::Paused) AdvanceVanishing(g, FrameRateOf(g));
    for (const CellRecord& cell : g.glass.vanishingCells) {
        const float p = cell.fadeProgress;
        const float x = static_cast<float>(cell.x) - 6.5f;
        // From its own place at p 0 the cell moves to y -10 and z 7.33 at p 1, below the lower
        // edge of the view there, so it has left the picture by the end. A cell at y 0.5 stands at
        // about -6.8 halfway.
        const float y = (1.0f - p) * (10.5f - static_cast<float>(cell.y)) -
                        10.0f * std::sin(p * kPi / 2);
        const float z = 22.0f - kFlyOutDepth * p;
        if (HRESULT_T hr = c.device.SetTransform(TransformType::World, Translation(x, y, z)); hr < 0)
            return hr;
        DrawCell(c, cell.colour, false);
    }
    return kOk;
}

HRESULT_T DrawBonusObject(SceneContext& c, int which, int column, int row, float t) {
    // Turns about the vertical axis at 2 radians a second, a full turn in about 3.1 seconds.
    const Matrix world = RotationX(-kPi / 2) * RotationY(2.0f * t) *
                         Translation(static_cast<float>(column) - 6.5f,
                                     11.05f - static_cast<float>(row), 22);
    if (HRESULT_T hr = c.device.SetTransform(TransformType::World, world); hr < 0) return hr;
    return DrawMeshOf(c, c.meshes.FindMesh(kBonusMeshes[which == 0 ? 0 : 1]));
}

void DrawNextPiece(SceneContext& c) {
    const GameState& g = c.game;
    if (!g.showNext) return;
    // Swings half a radian to each side, there and back in about 4.2 seconds.
    const float swing = 0.5f * std::sin(1.5f * g.now);
    if (g.kind == GameKind::Classic)
        DrawShape(c, g.nextKind, g.nextColour, 10, 1, 22, kPi, swing, 0, 1);
    else if (g.nextColours[0] != -1)
        DrawColumn(c, g.nextColours, 10, 1, 22, kPi, swing, 0, 1);
}

void DrawMenuDecorations(SceneContext& c, MenuDecoration (&decorations)[2]) {
    const float t = c.game.now;
    // DrawShape takes its cell count from the piece in play, so without this a decoration would
    // show only as many cells as that piece last had.
    c.game.piece.cellCount = 4;
    for (int e = 0; e < 2; ++e) {
        MenuDecoration& d = decorations[e];
        d.x = (static_cast<float>(e) - 0.5f) * 23.0f;
        const float f = 2.0f * t + 15.0f * static_cast<float>(e);
        // Falls 2 units a second from 15 to -15, one pass in 15 seconds. At t 10 the first has f
        // 20 and y -5; the second has f 35, which wraps to 5, and y 10, half a pass apart.
        d.y = 15.0f - (f - 30.0f * std::trunc(f / 30.0f));
        if (d.previousY < d.y) {  // wrapped to the top: a new look for the next pass
            // Both numbers are drawn on each wrap, even when the kind has no use for a colour, so
            // a wrap takes the same two calls from the game's generator.
            d.kind = c.game.random.Int(1, 9);
            d.colour = c.game.random.Int(0, 6);
        }
        d.previousY = d.y;
        if (d.kind >= 1 && d.kind <= 7) {
            DrawShape(c, d.kind, d.colour, d.x, d.y, 22, 0, t, 0, 1);
        } else if (d.kind == 8 || d.kind == 9) {
            const Matrix world = RotationX(-kPi / 2) * RotationY(2.0f * t) * Translation(d.x, d.y, 22);
            c.device.SetTransform(TransformType::World, world);
            SetSceneLight(c.device, kBonusLight);
            DrawMeshOf(c, c.meshes.FindMesh(kBonusMeshes[d.kind == 8 ? 0 : 1]));
            // Put back for the next decoration and the steps after it, which are drawn at the
            // scene level.
            SetSceneLight(c.device, kSceneLight);
        }
    }
}

}  // namespace lumora
