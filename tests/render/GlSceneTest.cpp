// A known board drawn by the real OpenGL device: cells land on the pixels the camera puts
// them on.
#include <gtest/gtest.h>

#include "RenderGlTestKit.h"
#include "render/SceneObjects.h"
#include "device/TextureRegistry.h"

using namespace lumoratest;

TEST(GlScene, CellsOfAKnownBoardLandOnTheirPixels) {
    GlWindow gl;
    if (!gl.Open()) GTEST_SKIP() << "no OpenGL 3.3 here: " << gl.Error();
    RenderDevice& dev = gl.Device();

    MeshRegistry meshes([](const std::string& path, MeshFile& out) {
        const bool red = path.find("cell_t3_1") != std::string::npos;
        // Without highlights, so that every visible face shows its colour exactly.
        MakeCube(out, red ? ColorValue{1, 0, 0, 1} : ColorValue{0, 0, 1, 1}, "", false);
        return true;
    });
    meshes.LoadMesh("Graphics\\", "cell_t3_1.x");
    meshes.LoadMesh("Graphics\\", "cell_t3_2.x");
    CellMeshes cells;
    SelectCellMeshes(cells, meshes, 2);
    TextureRegistry textures;
    GameState game;
    game.frameRate = 60;
    CellRecord cell;
    cell.x = 1, cell.y = 1, cell.colour = 0;
    game.glass.settledCells.Append(cell);
    cell.x = 12, cell.y = 20, cell.colour = 1;
    game.glass.settledCells.Append(cell);

    ASSERT_EQ(SetSceneCamera(dev), kOk);
    ASSERT_EQ(dev.BeginScene(), kOk);
    ASSERT_EQ(dev.Clear(), kOk);
    SetSceneLight(dev, kSceneLight);
    SceneContext c{dev, textures, meshes, cells, game, ScreenState::Playing};
    ASSERT_EQ(DrawBoard(c), kOk);
    dev.EndScene();

    // Cell (1, 1) projects to about (252, 45), cell (12, 20) to about (547, 555); a cell
    // spans some 27 pixels.
    const struct {
        int x, y;
        int r, g, b;
    } expected[] = {
        {252, 45, 255, 0, 0},    {246, 40, 255, 0, 0}, {258, 50, 255, 0, 0},
        {547, 554, 0, 0, 255},   {541, 560, 0, 0, 255},
        {279, 45, 0, 0, 0},      // column 2 of row 1 is empty
        {252, 72, 0, 0, 0},      // and so is row 2 of column 1
        {400, 300, 0, 0, 0},     {520, 554, 0, 0, 0},
    };
    for (const auto& e : expected) {
        int rgb[3];
        gl.Pixel(e.x, e.y, rgb);
        EXPECT_NEAR(rgb[0], e.r, 2) << e.x << "," << e.y;
        EXPECT_NEAR(rgb[1], e.g, 2) << e.x << "," << e.y;
        EXPECT_NEAR(rgb[2], e.b, 2) << e.x << "," << e.y;
    }
}
