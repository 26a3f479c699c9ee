/*
 * Steps a 32-bit state with wrapping arithmetic, then scales draws into a range by rejection.
 */
#include "game/Random.h"

#include <cmath>

namespace lumora {

int RandomSource::Draw() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
}

int RandomSource::Int(int lo, int hi) {
    if (hi < lo) return lo;
    for (;;) {
        const float r = static_cast<float>(Draw());
        const float scaled = (r / static_cast<float>(kRandomMax)) * static_cast<float>(hi + 1);
        const int value = lo + static_cast<int>(std::floor(scaled));
        // Int(1, 7) reaches 1..9 here, so 8 and 9 are redrawn, each retry advancing the state.
        if (value >= lo && value <= hi) return value;
    }
}

}  // namespace lumora
