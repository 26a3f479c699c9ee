#include "platform/SwapWaitWatch.h"

#include <bit>

namespace lumora {

bool SwapWaitWatch::Trusted(uint64_t sinceLastUs, uint64_t intervalUs) {
    if (untrusted_) return false;
    // Three quarters of a refresh leaves room for a late wake-up after a swap that waited.
    const bool quick = sinceLastUs * 4 < intervalUs * 3;
    recent_ = static_cast<uint8_t>((recent_ << 1) | (quick ? 1 : 0));
    if (std::popcount(recent_) >= 3) untrusted_ = true;
    return !untrusted_;
}

}  // namespace lumora
