// What the frame keeps beside its message queue: how window coordinates and typed text map
// onto what the game sees, and the key state as of the last message taken. SDL-free, so
// the frame's header can hold them without showing SDL to the game.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "system/WinMessage.h"

namespace lumora {

// How window coordinates and text map onto what the game sees.
struct MessageContext {
    // Top-left of the game's picture inside the window (full screen centres a 4:3 picture);
    // mouse positions are made relative to it.
    int pictureX = 0, pictureY = 0;
    // The single-byte code page typed text is converted to (an iconv name).
    std::string codePage = "WINDOWS-1252";
    // Shift and Control as SDL_Keymod bits at the time of the event (mouse events lack them).
    uint16_t keyModifiers = 0;
};

// Key and button state as of the last message taken (what GetKeyState reports).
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
