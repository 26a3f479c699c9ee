// The program's one random generator: 15-bit draws (0..32767), seeded once by the
// application at start. Every random choice of the game (pieces, colours, bonus places,
// backgrounds, menu decorations, the tune playlist) draws from it.
#pragma once

#include <cstdint>

namespace lumora {

// Largest value a raw draw can give.
constexpr int kRandomMax = 32767;

// Restarts the generator from the given seed (the game uses ten times the tick count).
void SeedRandom(uint32_t seed);

// The generator's inner state; SeedRandom(RandomState()) continues the same sequence.
uint32_t RandomState();

// One raw draw in 0..32767.
int RandomDraw();

// A uniform integer in [lo, hi]: lo + floor((r / 32767) * (hi + 1)) in single precision,
// drawn again while the result lies outside [lo, hi]. A range with hi < lo gives lo
// (it could never be met and would draw for ever).
int RandomInt(int lo, int hi);

}  // namespace lumora
