// The game's random generator: 15-bit draws (0..32767) of a linear congruential generator,
// seeded by the application at start. A game owns one (GameState::random) and every random
// choice made for it (pieces, colours, bonus places, backgrounds, menu decorations, the
// tune playlist) draws from it, so a test seeds the game it plays and two games never
// share draws.
#pragma once

#include <cstdint>

namespace lumora {

// Largest value a raw draw can give.
constexpr int kRandomMax = 32767;

class RandomSource {
public:
    // Started from 1 like the C library's generator.
    explicit RandomSource(uint32_t seed = 1) : state_(seed) {}

    // Restarts the generator from the given seed (the game uses ten times the tick count).
    void Seed(uint32_t seed) { state_ = seed; }

    // The generator's inner state; Seed(State()) continues the same sequence.
    uint32_t State() const { return state_; }

    // One raw draw in 0..32767.
    int Draw();

    // A uniform integer in [lo, hi]: lo + floor((r / 32767) * (hi + 1)) in single precision,
    // drawn again while the result lies outside [lo, hi]. A range with hi < lo gives lo
    // (it could never be met and would draw for ever).
    int Int(int lo, int hi);

private:
    uint32_t state_;
};

}  // namespace lumora
