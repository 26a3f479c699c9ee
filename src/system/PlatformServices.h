// What the game asks of the operating system outside drawing and sound: key state,
// the pointer, the client area, the clock, message boxes, opening an address in the browser. The SDL back end fills it;
// tests hand in a scripted one.
#pragma once

#include <cstdint>
#include <string>

namespace lumora {

class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // Key or mouse-button state as of the last message taken from the queue
    // (GetKeyState): true while the virtual key is down.
    virtual bool IsKeyDown(uint32_t virtualKey) const = 0;
    // The left mouse button at the moment of the call (GetAsyncKeyState).
    virtual bool IsLeftButtonDownNow() const = 0;
    // Pointer position in client pixels at the moment of the call.
    virtual void GetCursorPos(int& x, int& y) const = 0;
    // False when the pointer is known to be outside the game's window (over another window
    // or off it), whatever GetCursorPos says; true where that cannot be known.
    virtual bool IsPointerOverWindow() const { return true; }
    // Client area size in pixels.
    virtual void GetClientSize(int& width, int& height) const = 0;
    // System time in milliseconds (timeGetTime); also the tick count.
    virtual uint32_t TimeMs() const = 0;
    virtual void SleepMs(uint32_t ms) = 0;
    // A modal message box with a title and a text.
    virtual void MessageBox(const std::string& title, const std::string& text) = 0;
    // Hands an address to the desktop's opener, which shows it in the browser, without
    // waiting for it. True when the opener was started; a system without one opens nothing.
    virtual bool OpenUrl(const std::string& /*url*/) { return false; }
};

}  // namespace lumora
