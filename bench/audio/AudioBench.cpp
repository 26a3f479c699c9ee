// The music's cost: memory for the five tunes once they are ready, and the time the main
// thread spends starting the next tune (the playlist does it between two frames). Runs on
// SDL's disk driver writing to /dev/null, so no sound card is needed.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio/Midi.h"
#include "files/GamePath.h"
#include "platform/audio/SdlAudio.h"

using namespace lumora;

namespace {

long PeakRssKiB() {
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Music {
    lumora::SdlAudioBackend audio;
    lumora::CMidi midi;
    bool ready = false;
    Music() {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        SetGameFolder(LUMORA_BENCH_GAME_DIR);
        ready = midi.InitMidi(audio);
        for (const char* f : lumora::kTuneFiles) ready = midi.AddTune(f) && ready;
    }
    ~Music() { midi.CloseMidi(); }
};

// Peak memory grown by starting the music and playing each of the five tunes once.
void BM_MusicMemory(benchmark::State& state) {
    long grown = 0;
    for (auto _ : state) {
        const long before = PeakRssKiB();
        Music music;
        if (!music.ready) {
            state.SkipWithError("no music player");
            return;
        }
        for (const char* f : lumora::kTuneFiles) music.midi.PlayTune(f, 0);
        grown = PeakRssKiB() - before;
    }
    state.counters["peak_rss_grown_KiB"] = static_cast<double>(grown);
}
BENCHMARK(BM_MusicMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// One playlist step: the tune that plays is stopped and the next one started.
void BM_NextTune(benchmark::State& state) {
    Music music;
    if (!music.ready) {
        state.SkipWithError("no music player");
        return;
    }
    int pick = 0;
    for (auto _ : state) {
        music.midi.PlayNextTune(true, [&pick](int lo, int hi) { return lo + pick++ % (hi - lo + 1); });
        // As in the game, the mixer renders between two steps (they come 0.5 s apart at most).
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NextTune)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
