// What the frame keeps beside its message queue: how window coordinates and typed text map
// onto what the game sees (the key state lives in KeyStateTable.h). SDL-free, so the frame's
// header can hold it without showing SDL to the game.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace lumora
