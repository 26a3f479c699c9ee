// The 3D objects of the game: the glass, the falling piece with its move, turn and fall
// animations, the settled cells, the piece sliding in after a spawn, the removed cells
// flying out, the spinning bonus objects, the next-piece preview and the pieces falling
// behind the menus.
//
// World units are cells. The camera looks from (0, 0, -5) toward (0, 0, 22); the glass
// cells lie in the plane z = 22, column 1 at x = -5.5, row 1 at y = 9.5.
//
// The drawings of the glass run the game's animation step right before the cells it
// concerns are drawn, so game progress is the same whether a window draws it or a
// headless driver runs AdvanceAnimations. Each drawing sets the world transform itself
// before every mesh; a failed transform stops that drawing and is returned.
#pragma once

#include "game/GameState.h"
#include "render/MeshRegistry.h"
#include "device/RenderDevice.h"

namespace lumora {

// What the glass drawings work on.
struct SceneContext {
    RenderDevice& device;
    TextureRegistry& textures;  // the mesh textures
    const MeshRegistry& meshes;
    const CellMeshes& cells;
    GameState& game;
    ScreenState screen;
    bool marks = false;  // each cell carries its colour's mark (CellMeshes::MarkFor)
};

// One of the two pieces falling behind the menus; zero at program start.
struct MenuDecoration {
    int kind = 0;  // 1..7 a piece shape, 8 bonus.x, 9 bonus2.x, 0 not chosen yet
    int colour = 0;
    float y = 0;
    float previousY = 0;
    float x = 0;
};

constexpr float kPi = 3.14159265358979f;
constexpr float kSceneLight = 0.55f;  // the level everything is lit at
constexpr float kBonusLight = 1.0f;   // the level of the bonus objects

// World position of a glass cell: (column - 6.5, 10.5 - row, 22).
Vec3 CellPosition(int column, int row);

// The camera: view from (0, 0, -5) toward (0, 0, 22), up (0, 1, 0); projection with a
// vertical field of view of pi/4, x scaled by 0.75 of y, depth 1..100 mapped to 0..1.
Matrix SceneView();
Matrix SceneProjection();
// Sets both; returns the first failure.
HRESULT_T SetSceneCamera(RenderDevice& device);

// Ambient trunc(level x 255) in every byte; light 0 directional along (-1, -2, 1) with
// diffuse (level, level, level), white specular; light 0 on.
void SetSceneLight(RenderDevice& device, float level);

// The glass mesh, specular on while it is drawn.
void DrawGlass(SceneContext& c);

// The active piece (animation step 1 per cell, then move, turn and fall offsets about
// cell 0) and the settled cells (step 2 per cell, then their fall offset).
HRESULT_T DrawBoard(SceneContext& c);

// A classic shape away from the glass: cells at the shape's offsets, scaled, turned about
// x, y and z (each only when not 0 / not 1) and placed at (x, y, z). Fails, drawing
// nothing, for a kind outside 1..7 or a colour outside 0..6.
HRESULT_T DrawShape(SceneContext& c, int kind, int colour, float x, float y, float z, float ax,
                    float ay, float az, float scale);

// A colour-kind piece away from the glass: cell i at (0, i) for Color Blocks and (i, 0)
// for the rotated kind. Stops at the first colour outside 0..6.
HRESULT_T DrawColumn(SceneContext& c, const int32_t colours[4], float x, float y, float z,
                     float ax, float ay, float az, float scale);

// While the piece is entering: animation step 3, then the piece drawn sliding down four
// rows onto the row above its cells.
HRESULT_T DrawEntry(SceneContext& c);

// Animation step 4 (not while paused), then every vanishing cell dropping and coming
// toward the viewer as it fades.
HRESULT_T DrawVanishing(SceneContext& c);

// Bonus object which (0 bonus.x, 1 bonus2.x) spinning 0.55 above a glass cell.
HRESULT_T DrawBonusObject(SceneContext& c, int which, int column, int row, float t);

// The next piece to the right of the glass, swinging about the vertical axis.
void DrawNextPiece(SceneContext& c);

// The two pieces falling behind the menus; sets the piece's cell count to 4.
void DrawMenuDecorations(SceneContext& c, MenuDecoration (&decorations)[2]);

}  // namespace lumora
