// Whether the buffer swap still looks as if it waits for the display. Some drivers take the
// swap interval and still return from every swap at once (no display to wait for, as under a
// virtual X server); the frame loop then keeps the display's rate itself. Two swaps that each
// wait for the display end at least about one refresh apart, so frames that end much sooner
// than that, three of the last eight, tell that the swap does not wait. The frames between
// need not be quick: on a busy machine, or where a frame's own work takes half a refresh or
// more, quick and slow frames come mixed.
#pragma once

#include <cstdint>

namespace lumora {

class SwapWaitWatch {
public:
    // One frame ended, sinceLastUs after the one before, at a display refresh of intervalUs:
    // whether the swap is still trusted to wait. Once untrusted, it stays so until Reset.
    bool Trusted(uint64_t sinceLastUs, uint64_t intervalUs);
    void Reset() { recent_ = 0; untrusted_ = false; }

private:
    uint8_t recent_ = 0;  // the last eight frames, one bit each: 1 for a quick one
    bool untrusted_ = false;
};

}  // namespace lumora
