// CPU per frame of every screen on the built game folder with the real GL device, uncapped
// (no vsync, no pacing), counted over all the process's threads: the renderer's threads work
// for the game too. Also where the fragments go: per screen, the fragments drawn per pixel
// of the picture, split by kind of draw, with the time each kind's draws took when each waits
// for its count (printed once per screen before its timing, a mean of five steady frames; with
// LP_NUM_THREADS=0 the rasteriser runs on the drawing thread, so that time is the kind's
// whole cost and its nanoseconds a fragment the layer's price).
//
//   DISPLAY=:N [LUMORA_BENCH_GAME=folder] [LUMORA_BENCH_SIZE=1440x1080]
//       build/bench/app/screens_bench [--benchmark_filter=...]
// LUMORA_BENCH_SIZE draws another picture size than the window's 800 x 600 (the full-screen
// picture is 1440 x 1080; the X screen must be at least that large).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "AppGlTestKit.h"

using namespace lumora;
using namespace lumoratest;

namespace {

GlScreens* g_screens = nullptr;
int g_width = GlWindow::kWidth, g_height = GlWindow::kHeight;

void PrintFragments(const ScreenCase& c) {
    static std::map<std::string, bool> printed;  // once per screen, however often it runs
    if (printed[c.name]) return;
    printed[c.name] = true;
    GlRenderDevice& dev = g_screens->Device();
    g_screens->SetUp(c, 12.5f);
    // Steady frames: from the third alike on, the glass's cells are put back as kept. The
    // first frame counted is left out, for the renderer makes its counting shaders then.
    for (int i = 0; i < 2; ++i) g_screens->Render(), g_screens->Window().Swap();
    dev.CountFragments(true);
    g_screens->Render(), g_screens->Window().Swap();
    dev.CountFragments(true);
    constexpr int kFrames = 5;
    for (int i = 0; i < kFrames; ++i) g_screens->Render(), g_screens->Window().Swap();
    auto tallies = dev.Stats().fragments;
    dev.CountFragments(false);
    for (auto& t : tallies) t.fragments /= kFrames, t.draws /= kFrames, t.seconds /= kFrames;
    const double pixels = static_cast<double>(g_width) * g_height;
    double total = 0;
    for (const auto& t : tallies) total += static_cast<double>(t.fragments);
    std::printf("%s: %.2f fragments per pixel\n", c.name.c_str(), total / pixels);
    static const char* kLayouts[] = {"3D quad", "mesh", "sprite", "kept"};
    for (const auto& t : tallies) {
        uint32_t w = 0, h = 0;
        dev.GetTextureSize(t.texture, w, h);
        const double ms = t.seconds * 1e3;
        std::string file = dev.TextureFile(t.texture);
        file = file.substr(file.find_last_of('\\') + 1);
        std::printf("  %-7s %-20s (%4ux%-4u) %s%s%s: %4llu draws, %.3f per pixel, %.2f ms, %.1f ns a fragment\n",
                    kLayouts[t.layout], file.empty() ? "(no texture)" : file.c_str(), w, h, t.blend ? "blended" : "opaque",
                    t.mipFilter == MipLinear ? ", trilinear" : "", t.minFilter == TexLinear ? ", linear" : ", point",
                    static_cast<unsigned long long>(t.draws), static_cast<double>(t.fragments) / pixels, ms,
                    t.fragments ? ms * 1e6 / static_cast<double>(t.fragments) : 0.0);
    }
}

void BM_Screen(benchmark::State& state, ScreenCase c) {
    if (!g_screens) {
        state.SkipWithError("no GL window");
        return;
    }
    PrintFragments(c);
    GlRenderDevice& dev = g_screens->Device();
    float now = 12.5f;
    g_screens->SetUp(c, now);
    for (int i = 0; i < 3; ++i) g_screens->Render(), g_screens->Window().Swap();
    const uint64_t draws = dev.Stats().counts.draws;
    for (auto _ : state) {
        now += 1.0f / 60;
        g_screens->Shell().Game().now = now;
        g_screens->Render();
        g_screens->Window().Swap();
        glFinish();
    }
    state.counters["gl_draws_per_frame"] = benchmark::Counter(
        static_cast<double>(dev.Stats().counts.draws - draws) / static_cast<double>(state.iterations()));
}

// The least a frame can cost here: the picture cleared and shown (pictures 0), or also
// covered once by the still background, one opaque picture drawn point for point (1). With
// blended, that picture goes over itself that many times at half strength, as a menu's
// sprites go over what lies under them; smooth samples it bilinear, as the sprites are.
void BM_Floor(benchmark::State& state, int pictures, bool blended, bool smooth) {
    if (!g_screens) {
        state.SkipWithError("no GL window");
        return;
    }
    GlRenderDevice& dev = g_screens->Device();
    const TextureHandle back = pictures ? dev.CreateTextureFromFile("Graphics\\back_static01.bmp", 1) : 0;
    if (pictures && !back) {
        state.SkipWithError("no still background");
        return;
    }
    const float w = static_cast<float>(g_width) - 0.5f, h = static_cast<float>(g_height) - 0.5f;
    const uint32_t colour = blended ? 0x80FFFFFF : 0xFFFFFFFF;
    const ScreenVertex quad[4] = {{-0.5f, -0.5f, 0, 1, colour, 0, 0, 0}, {w, -0.5f, 0, 1, colour, 0, 1, 0},
                                  {w, h, 0, 1, colour, 0, 1, 1}, {-0.5f, h, 0, 1, colour, 0, 0, 1}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    dev.ResetState();
    for (auto _ : state) {
        dev.BeginScene();
        dev.Clear();
        if (pictures) {
            dev.SetRenderState(RenderState::ZEnable, 0);
            dev.SetRenderState(RenderState::AlphaBlendEnable, blended ? 1 : 0);
            dev.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
            dev.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
            dev.SetTextureStageState(TextureStageState::MinFilter, smooth ? TexLinear : TexPoint);
            dev.SetTextureStageState(TextureStageState::MagFilter, smooth ? TexLinear : TexPoint);
            dev.SetTextureStageState(TextureStageState::AddressU, AddressClamp);
            dev.SetTextureStageState(TextureStageState::AddressV, AddressClamp);
            dev.SetTexture(back);
            for (int p = 0; p < pictures; ++p) dev.DrawIndexedPrimitive(VertexLayout::Screen, quad, 4, indices, 6);
        }
        dev.EndScene();
        g_screens->Window().Swap();
        glFinish();
    }
    dev.ResetState();
    if (back) dev.ReleaseTexture(back);
}

}  // namespace

int main(int argc, char** argv) {
    GlScreens screens;
    std::string error;
    const char* game = std::getenv("LUMORA_BENCH_GAME");  // another built game folder to time
    if (const char* size = std::getenv("LUMORA_BENCH_SIZE")) {
        int w = 0, h = 0;
        if (std::sscanf(size, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) g_width = w, g_height = h;
        else std::fprintf(stderr, "LUMORA_BENCH_SIZE '%s' is not WIDTHxHEIGHT; drawing %dx%d\n", size, g_width, g_height);
    }
    if (screens.Open(game ? game : LUMORA_BENCH_GAME_DIR, error, g_width, g_height)) g_screens = &screens;
    else std::fprintf(stderr, "%s\n", error.c_str());
    for (const ScreenCase& c : AllScreens())
        benchmark::RegisterBenchmark(c.name.c_str(), BM_Screen, c)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->MinTime(2.0);
    const struct {
        const char* name;
        int pictures;
        bool blended, smooth;
    } floors[] = {{"floor: cleared and shown", 0, false, false},
                  {"floor: one still picture", 1, false, false},
                  {"floor: one picture blended", 1, true, false},
                  {"floor: five pictures blended", 5, true, false},
                  {"floor: one picture blended, smoothed", 1, true, true},
                  {"floor: five pictures blended, smoothed", 5, true, true}};
    for (const auto& f : floors)
        benchmark::RegisterBenchmark(f.name, BM_Floor, f.pictures, f.blended, f.smooth)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->MinTime(2.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
