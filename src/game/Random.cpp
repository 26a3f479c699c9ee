#include "game/Random.h"

#include <cmath>

namespace lumora {

namespace {
// Linear congruential generator with 15-bit output, started from 1 like the C library's.
uint32_t g_randomState = 1;
}  // namespace

void SeedRandom(uint32_t seed) { g_randomState = seed; }

uint32_t RandomState() { return g_randomState; }

int RandomDraw() {
    g_randomState = g_randomState * 214013u + 2531011u;
    return static_cast<int>((g_randomState >> 16) & 0x7FFFu);
}

int RandomInt(int lo, int hi) {
    if (hi < lo) return lo;
    for (;;) {
        const float r = static_cast<float>(RandomDraw());
        const float scaled = (r / static_cast<float>(kRandomMax)) * static_cast<float>(hi + 1);
        const int value = lo + static_cast<int>(std::floor(scaled));
        if (value >= lo && value <= hi) return value;
    }
}

}  // namespace lumora
