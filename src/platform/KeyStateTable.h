// Key and button state as of the last message taken (what GetKeyState reports), kept by the
// frame beside its message queue. SDL-free: it follows the game's window messages.
#pragma once

#include <bitset>
#include <cstdint>

#include "system/WinMessage.h"

namespace lumora {

class KeyStateTable {
public:
    // Updates the state from a message as it is taken from the queue.
    void Apply(const WinMessage& msg);
    bool IsDown(uint32_t virtualKey) const { return virtualKey < 256 && down_[virtualKey]; }
    void Clear() { down_.reset(); }

private:
    std::bitset<256> down_;
};

}  // namespace lumora
