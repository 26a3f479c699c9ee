// Time per frame of the rules (UpdateGame plus AdvanceAnimations).
#include <benchmark/benchmark.h>

#include "game/HeadlessDriver.h"
#include "game/Rules.h"
#include "system/WinMessage.h"

namespace lumora {
namespace {

// A classic game played frame by frame; restarted whenever it ends.
void BM_ClassicFrame(benchmark::State& st) {
    HeadlessDriver d;
    d.Start(0, 5);
    uint32_t games = 0, frame = 0;
    for (auto _ : st) {
        if (d.services.screen != ScreenState::Playing) d.Start(0, ++games);
        d.SetKey(VK_RIGHT, (frame++ / 40) % 3 == 0);
        d.Frame();
        benchmark::DoNotOptimize(d.state.score);
    }
}
BENCHMARK(BM_ClassicFrame);

// The worst case for matching: a colour-blocks glass full up to row 2, with colours laid
// so that no run forms, every cell resting, the piece sliding in.
void FillNearlyFull(GameState& g) {
    g.glass.settledCells.Clear();
    for (int y = 4; y <= kGlassRows; ++y)
        for (int x = 1; x <= kGlassColumns; ++x) {
            CellRecord c;
            c.x = x;
            c.y = y;
            c.colour = (x + 2 * y) % 6;
            g.glass.settledCells.Append(c);
        }
}

void BM_ColourBlocksNearlyFullFrame(benchmark::State& st) {
    HeadlessDriver d;
    d.Start(2, 5);
    FillNearlyFull(d.state);
    for (auto _ : st) {
        d.state.piece.entering = true;  // keep it sliding in: no spawn, no lock
        d.state.piece.entryProgress = 0;
        d.Frame();
        benchmark::DoNotOptimize(d.state.glass.settledCells.count());
    }
    st.counters["cells"] = d.state.glass.settledCells.count();
}
BENCHMARK(BM_ColourBlocksNearlyFullFrame);

// The matching step alone on that glass, and the occupancy answers by index and by scan.
void BM_FindAndRemoveMatchesNearlyFull(benchmark::State& st) {
    GameState g;
    FillNearlyFull(g);
    for (auto _ : st) benchmark::DoNotOptimize(FindAndRemoveMatches(g));
}
BENCHMARK(BM_FindAndRemoveMatchesNearlyFull);

void BM_OccupancyIndexed(benchmark::State& st) {
    GameState g;
    FillNearlyFull(g);
    for (auto _ : st)
        for (int y = 1; y <= kGlassRows; ++y)
            for (int x = 1; x <= kGlassColumns; ++x) benchmark::DoNotOptimize(g.glass.settledCells.FirstAt(x, y));
}
BENCHMARK(BM_OccupancyIndexed);

void BM_OccupancyScan(benchmark::State& st) {
    GameState g;
    FillNearlyFull(g);
    for (auto _ : st)
        for (int y = 1; y <= kGlassRows; ++y)
            for (int x = 1; x <= kGlassColumns; ++x) benchmark::DoNotOptimize(g.glass.settledCells.FirstAtByScan(x, y));
}
BENCHMARK(BM_OccupancyScan);

}  // namespace
}  // namespace lumora
