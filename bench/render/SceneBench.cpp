// Frame time of the busiest play screen: a glass full of cells, the falling piece, a
// removed row flying out, both bonus objects, the next piece, the HUD and the level-up
// banner over the drifting background. Drawn with the real OpenGL device (800 x 600, under
// Xvfb or offscreen) and, for the CPU side alone, with the recording device.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

#include "RenderGlTestKit.h"
#include "RenderTestKit.h"
#include "files/Log.h"

using namespace lumoratest;

namespace {

// A 24-bit BMP of w x h pixels in a checker of two colours.
void WriteBmp(const std::filesystem::path& path, int w, int h, uint32_t a, uint32_t b) {
    // A BMP row is padded to a multiple of four bytes: w = 5 needs 15 bytes and gets 16, while w =
    // 256 needs 768 and gets no padding. The buffer starts zeroed, so padding and unset header
    // fields stay zero.
    const int row = (w * 3 + 3) & ~3;
    const uint32_t dataSize = static_cast<uint32_t>(row * h), fileSize = 54 + dataSize;
    std::vector<unsigned char> f(fileSize, 0);
    // Writes the lowest byte first, as BMP requires, whatever the byte order of the machine.
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) f[at + i] = (v >> (8 * i)) & 0xFF; };
    f[0] = 'B', f[1] = 'M';
    put32(2, fileSize);
    // Pixel data starts at byte 54, after the 14-byte file header and the 40-byte info header
    // whose size is written next.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    f[26] = 1, f[28] = 24;
    put32(34, dataSize);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Squares are 16 pixels wide: (0, 0) gives 0 and takes b, (16, 0) gives 1 and takes a,
            // (16, 16) gives 2 and takes b again.
            const uint32_t c = ((x / 16 + y / 16) & 1) ? a : b;
            unsigned char* p = &f[54 + y * row + x * 3];
            // Colours come as 0xRRGGBB but a 24-bit BMP stores blue first, so 0x204080 is written
            // as 80 40 20.
            p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF;
        }
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be loaded straight away.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
}

// The busiest play screen in a game state, on meshes and textures of a scratch game folder.
struct BusyScene {
    // Members are built in this order and destroyed in reverse, so the folder is there before the
    // others and outlasts them.
    RenderGameFolder folder;
    lumoratest::ScriptedPlatform platform;
    CSpriteManager sprites;
    // Stands in for reading mesh files: each path yields a cube, and only a path containing
    // "bonus" changes its colour. The cubes name cell.bmp, which the constructor writes into
    // Graphics.
    SceneRenderer scene{[](const std::string& path, MeshFile& out) {
        const bool bonus = path.find("bonus") != std::string::npos;
        MakeCube(out, bonus ? ColorValue{1, 0.8f, 0.2f, 1} : ColorValue{0.6f, 0.7f, 1, 1}, "cell.bmp");
        return true;
    }};
    GameState game;
    CMenu inGame;

    // The order matters: the language file, pictures and menu are written before the menu, font
    // and mesh textures are loaded from them, and the meshes are loaded before their textures. The
    // device must outlive this object.
    explicit BusyScene(RenderDevice& device) {
        folder.WriteLanguage();
        const auto g = folder.Dir() / "Graphics";
        for (const char* name : {"back_up_1.bmp", "back_down_1.bmp", "horizgrd.bmp", "cell.bmp",
                                 "font01.bmp", "ingame.bmp"})
            WriteBmp(g / name, 256, 256, 0x204080, 0x80C0FF);
        folder.Write("menu-ingame.xml",
                     "<Screen bgImage=\"Graphics\\ingame.bmp\" xc=\"0.5\" yc=\"0.5\" width=\"1\" height=\"1\">"
                     "<Text name=\"txtLevelNum\" xc=\"0.85\" yc=\"0.3\" size=\"0.04\" text=\"Level\"/>"
                     "<Text name=\"txtTimeNum\" xc=\"0.85\" yc=\"0.4\" size=\"0.04\" text=\"Time\"/>"
                     "<Text name=\"txtScoreNum\" xc=\"0.85\" yc=\"0.5\" size=\"0.04\" text=\"Score\"/>"
                     "<Text name=\"txtLineNum\" xc=\"0.85\" yc=\"0.6\" size=\"0.04\" text=\"Lines\"/>"
                     "</Screen>");
        inGame.Load("menu-ingame.xml");
        sprites.Initialize(&platform, &device);
        sprites.LoadFont("Graphics\\font01.bmp");
        LoadSceneMeshes(scene.Meshes());
        scene.LoadMeshTextures(device, "Graphics\\");
        scene.SelectCellMeshes(kDefaultBlocksType);
        SetSceneCamera(device);

        // Rows 2..20 full, a bar falling in row 1 area, row 21's worth flying out.
        game.kind = GameKind::Classic;
        game.frameRate = 1e9f;  // animations stand (nearly) still, so every frame is as busy
        game.fallSpeed = 1.8f;
        game.level = 7;
        game.score = 123456;
        game.lines = 321;
        game.elapsedSeconds = 725;
        // 19 rows of 12 make 228 settled cells. The benchmarks only render and call no rules step
        // themselves, so these full rows remain for every frame. Colours run from 0 to 6, and
        // cells side by side or one above the other differ.
        for (int y = 2; y <= 20; ++y)
            for (int x = 1; x <= 12; ++x) {
                CellRecord c;
                c.x = x, c.y = y, c.colour = (x + y) % 7;
                game.glass.settledCells.Append(c);
            }
        // These twelve cells go in a separate list and share y = 12 with a settled row, so they
        // add to the 228 instead of replacing any. Their fade is held partway.
        for (int x = 1; x <= 12; ++x) {
            CellRecord c;
            c.x = x, c.y = 12, c.colour = x % 7, c.fadeProgress = 0.4f;
            game.glass.vanishingCells.Append(c);
        }
        game.piece.cellCount = 4;
        game.piece.kind = 1;
        game.piece.active = true;
        // The bar covers x = 3 to 6 at y = 1, just above the topmost settled row, and is caught
        // halfway through a move to the left.
        for (int i = 0; i < 4; ++i) {
            game.piece.cells[i].x = 3 + i;
            game.piece.cells[i].y = 1;
            game.piece.cells[i].colour = 3;
            game.piece.cells[i].movingLeft = 1;
            game.piece.cells[i].moveLeftProgress = 0.5f;
        }
        game.nextKind = 6;
        game.nextColour = 2;
        game.bonusCells[PointsBonus] = {true, 4, 8, 0};
        game.bonusCells[ClearBonus] = {true, 9, 15, 0};
        game.levelAnim = 0.6f;
    }

    // The frame holds pointers into this object and to the device, so both must stay alive and in
    // place while it is used. In return, a change to game shows in the next Render without
    // building the frame again.
    SceneFrame Frame(RenderDevice& device) {
        SceneFrame f;
        f.device = &device;
        f.sprites = &sprites;
        f.platform = &platform;
        f.game = &game;
        f.screen = ScreenState::Playing;
        f.look = ScreenLook{true, false, MenuPlace::UnderScene, nullptr};  // the play screen's
        f.dynamicBack = true;
        f.menu = &inGame;
        f.hudMenu = &inGame;
        return f;
    }
};

void BM_BusyPlayFrameGl(benchmark::State& state) {
    // Declared before busy so that it is destroyed after it: the scene goes while the window and
    // its device still exist.
    GlWindow gl;
    if (!gl.Open()) {
        state.SkipWithError(gl.Error().c_str());
        return;
    }
    BusyScene busy(gl.Device());
    SceneFrame frame = busy.Frame(gl.Device());
    for (int i = 0; i < 5; ++i) busy.scene.Render(frame), gl.Swap();  // textures in, caches warm
    // The counters are read after the warm-up frames, so loading is left out of the per-frame
    // figures. With 1000 draws before the loop and 6000 after 100 iterations, the result is 50 a
    // frame.
    const uint64_t changesBefore = gl.Device().Stats().stateChanges;
    const uint64_t drawsBefore = gl.Device().Stats().counts.draws;
    for (auto _ : state) {
        busy.game.now += 1.0f / 60;
        busy.scene.Render(frame);
        gl.Swap();
        // Waits until the drawing is complete, so each iteration pays for its own frame instead of
        // leaving work queued for a later one.
        glFinish();
    }
    state.counters["gl_state_changes_per_frame"] = benchmark::Counter(
        static_cast<double>(gl.Device().Stats().stateChanges - changesBefore) /
        static_cast<double>(state.iterations()));
    state.counters["gl_draws_per_frame"] = benchmark::Counter(
        static_cast<double>(gl.Device().Stats().counts.draws - drawsBefore) / static_cast<double>(state.iterations()));
    // A rate counter is divided by the measured time, which is wall-clock time because of
    // UseRealTime, so iterations become frames per second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
// Process CPU time includes the threads of a software renderer, which the main thread's time alone
// would miss.
BENCHMARK(BM_BusyPlayFrameGl)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(3.0);

void BM_BusyPlayFrameRecording(benchmark::State& state) {
    RecordingDevice device;
    BusyScene busy(device);
    SceneFrame frame = busy.Frame(device);
    for (auto _ : state) {
        // Clearing before the frame, not after it, leaves the last frame's draws in the log for
        // the counter below.
        device.ClearLog();
        busy.game.now += 1.0f / 60;
        busy.scene.Render(frame);
    }
    state.counters["draws_per_frame"] = static_cast<double>(device.Draws().size());
}
BENCHMARK(BM_BusyPlayFrameRecording)->Unit(benchmark::kMicrosecond);

}  // namespace
