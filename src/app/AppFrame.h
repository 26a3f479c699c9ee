// What the game asks of the application frame that owns the window, the device and the
// message loop. Game_Application answers it from the real SDL frame; tests answer it with
// a scripted frame, so the whole message handling and start-up run without a window.
#pragma once

#include <cstdint>
#include <string>

#include "system/PlatformServices.h"
#include "system/WinMessage.h"
#include "device/RenderDevice.h"

namespace lumora {

class AppFrame {
public:
    virtual ~AppFrame() = default;

    // The frame's windowed flag: false while the game runs full screen.
    virtual bool FrameWindowed() const = 0;
    // Sends a command message (WM_COMMAND) to the application window; the full-screen
    // toggle is IDM_TOGGLEFULLSCREEN.
    virtual void SendCommand(uint32_t command) = 0;
    // Sends the close message to the application window; the frame then ends the program.
    virtual void CloseWindow() = 0;
    // The frame's own handling of a message, after the game has seen it.
    virtual intptr_t FrameMsgProc(const WinMessage& msg) = 0;

    // The single-byte code page typed characters reach the game in (an iconv name such as
    // "WINDOWS-1251"): the current language's, so a name is typed in its letters.
    virtual void SetTypingCodePage(const std::string& codePage) = 0;

    // The device of the current device-object generation (null before the first one).
    virtual RenderDevice* FrameDevice() = 0;
    // Key state, pointer, client size, clock, sleep and message boxes.
    virtual PlatformServices& Platform() = 0;
    // Shows what was drawn on the device since the last presentation (the loading screen
    // is drawn and shown from inside InitDeviceObjects, before the loop runs).
    virtual void PresentNow() = 0;
};

}  // namespace lumora
