// Replays of long games: the size of a 10-minute game's replay, and the cost of playing it
// back (the rules' frames fed from the record) as the high-score screen plays it at x8.
//
// The game is played headless by a scripted player on the application's clock (a 60 Hz
// display: the system clock steps 16 or 17 ms, the application time is the millisecond
// count times 0.001, and now and then the two clocks' steps differ by a millisecond).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "game/HeadlessDriver.h"
#include "game/Replay.h"
#include "game/ReplayFile.h"
#include "game/Rules.h"
#include "system/WinMessage.h"

namespace lumora {
namespace {

constexpr int kTenMinutes = 10 * 60 * 60;  // frames at 60 Hz

struct Recorded {
    ReplayRecord record;
    size_t bytes = 0;
};

// The lowest column of the glass (the fewest settled cells), the one after `from` on ties.
int LowestColumn(const GameState& g, int from) {
    int best = 1, bestHeight = kGlassRows + 1;
    for (int k = 0; k < kGlassColumns; ++k) {
        const int x = 1 + (from + k) % kGlassColumns;
        int height = 0;
        for (int y = 1; y <= kGlassRows; ++y) height += IsOccupied(g, x, y) ? 1 : 0;
        if (height < bestHeight) {
            best = x;
            bestHeight = height;
        }
    }
    return best;
}

// Plays the given game for up to ten minutes (or to its end); the scripted player steers
// toward the lowest column, turns, and drops now and then.
Recorded RecordGame(int gameIndex, uint32_t seed) {
    HeadlessDriver d;
    ReplayRecorder rec(d.services);
    uint32_t appMs = 3000, sysMs = 50000000;
    d.update = [&](float) {
        d.services.timeMs = sysMs;  // the display's clock, not the driver's even steps
        rec.Frame(d.state, static_cast<float>(appMs) * 0.001f);
    };
    d.state.gameIndex = gameIndex;
    d.state.random.Seed(seed);
    rec.Start(d.state, 2);
    for (int frame = 0; frame < kTenMinutes && rec.Recording(); ++frame) {
        GameState& g = d.state;
        const int target = LowestColumn(g, frame / 400);
        const int x = g.piece.cells[0].x;
        d.SetKey(VK_RIGHT, x < target && frame % 30 < 20);
        d.SetKey(VK_LEFT, x > target && frame % 30 < 20);
        d.SetKey(VK_DOWN, frame % 300 > 250);
        if (frame % 53 == 7) rec.Controls(g, WinMessage{WM_KEYDOWN, VK_UP, 0}, 0);
        if (frame % 211 == 100) rec.Controls(g, WinMessage{WM_KEYDOWN, VK_SPACE, 0}, 0);
        const uint32_t step = (frame % 3 == 0) ? 16 : 17;
        sysMs += step;
        appMs += (frame % 97 == 0) ? step + 1 : step;  // the clocks drift apart now and then
        d.Frame();
    }
    if (rec.Recording()) rec.End(d.state);
    Recorded out;
    out.record = rec.Record();
    out.bytes = EncodeReplay(out.record).size();
    return out;
}

const Recorded& LongGame() {
    // The first game the script keeps going for ten minutes (of the six, a few seeds each),
    // else the longest.
    static const Recorded longest = [] {
        Recorded best;
        for (uint32_t seed = 1; seed <= 8; ++seed)
            for (int index = 0; index < 6; ++index) {
                Recorded r = RecordGame(index, seed * 10 + static_cast<uint32_t>(index));
                if (r.record.frames.size() > best.record.frames.size()) best = std::move(r);
                if (best.record.frames.size() >= static_cast<size_t>(kTenMinutes)) return best;
            }
        return best;
    }();
    return longest;
}

// The size of the replay: reported as counters (the loop only writes the file again).
void BM_ReplayOfALongGame(benchmark::State& st) {
    const Recorded& g = LongGame();
    for (auto _ : st) benchmark::DoNotOptimize(EncodeReplay(g.record).size());
    const double minutes = static_cast<double>(g.record.frames.size()) / 3600.0;
    st.counters["game"] = g.record.gameIndex;
    st.counters["seed"] = g.record.seed;
    st.counters["minutes"] = minutes;
    st.counters["events"] = static_cast<double>(g.record.events.size());
    st.counters["bytes"] = static_cast<double>(g.bytes);
    st.counters["bytes_per_10min"] = static_cast<double>(g.bytes) * 10.0 / minutes;
}
BENCHMARK(BM_ReplayOfALongGame)->Unit(benchmark::kMillisecond);

// Reading the file back.
void BM_ReadReplayOfALongGame(benchmark::State& st) {
    const std::vector<uint8_t> bytes = EncodeReplay(LongGame().record);
    for (auto _ : st) {
        ReplayRecord r;
        benchmark::DoNotOptimize(DecodeReplay(bytes.data(), bytes.size(), r));
    }
}
BENCHMARK(BM_ReadReplayOfALongGame)->Unit(benchmark::kMillisecond);

// The whole game played back, as the watching screen does at x8: eight rules frames and
// animation steps per shown frame. Reported per played frame and as the CPU time
// one second of x8 on a 60 Hz display takes (480 played frames).
void BM_PlaybackOfALongGameAtX8(benchmark::State& st) {
    const Recorded& g = LongGame();
    size_t frames = 0;
    for (auto _ : st) {
        HeadlessDriver d;
        ReplayPlayer player(d.services);
        d.update = [&](float) { player.Frame(d.state); };
        player.Start(d.state, g.record);
        while (!player.Done()) d.Frame();
        frames += player.FramesPlayed();
        if (d.state.score != g.record.score) st.SkipWithError("the playback did not end as the game did");
    }
    st.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
    st.counters["x8_cpu_per_second"] =
        benchmark::Counter(static_cast<double>(frames) / 480.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlaybackOfALongGameAtX8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumora
