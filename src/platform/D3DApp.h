// The application frame: owns the window, the message loop and the rendering device.
// The game's application class derives from it and overrides the hooks. On SDL2 with an
// OpenGL 3.3 core context; window events arrive as the game's window-message records.
//
// A change between window and full screen keeps the device and everything loaded on it
// (no loading picture); the clock holds while it lasts.
//
// Create: OneTimeSceneInit (before the window exists), the window "Lumora 2008" with an
// 800 x 600 client area centred on the desktop (resizable: the 4:3 picture keeps the largest
// centred rectangle, black around it; the icon Graphics\icon.tga; cursor shown), the device,
// InitDeviceObjects, the clock base. Run: each pass of the loop takes one waiting message
// (MsgProc) or, when none waits, runs one frame: FrameMove(application seconds), Render,
// present. A negative FrameMove or Render destroys the window; destroying runs
// DeleteDeviceObjects, FinalCleanup and ends the loop.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/KeyStateTable.h"
#include "platform/MessageState.h"
#include "platform/SwapWaitWatch.h"
#include "system/PlatformServices.h"
#include "system/WinMessage.h"
#include "device/RenderDevice.h"

struct SDL_Window;
union SDL_Event;

namespace lumora {

class GlRenderDevice;
class PadKeys;

// Texts of the frame's failure boxes; each box ends with kAppExitSuffix.
constexpr const char* kAppErrOutOfMemory = "Not enough memory!";
constexpr const char* kAppErrNoCompatibleDevices = "Could not find any compatible Direct3D\ndevices.";
constexpr const char* kAppErrCreateDevice = "Could not create the Direct3DDevice object.";
constexpr const char* kAppErrGeneric =
    "Generic application error.\n\nEnable debug output for detailed information.";
constexpr const char* kAppExitSuffix = "\n\nThis sample will now exit.";
constexpr const char* kAppSoftwareSuffix = "\n\nSwitching to software rasterizer.";

class CD3DApplication : public PlatformServices {
public:
    CD3DApplication();
    ~CD3DApplication() override;
    CD3DApplication(const CD3DApplication&) = delete;
    CD3DApplication& operator=(const CD3DApplication&) = delete;

    // ---- hooks, in slot order; negative results are failures ----
    virtual HRESULT_T OneTimeSceneInit() { return kOk; }
    virtual HRESULT_T InitDeviceObjects() { return kOk; }
    virtual HRESULT_T DeleteDeviceObjects() { return kOk; }
    virtual HRESULT_T Render() { return kOk; }
    virtual HRESULT_T FrameMove(float /*appTimeSeconds*/) { return kOk; }
    virtual HRESULT_T RestoreSurfaces() { return kOk; }
    virtual HRESULT_T FinalCleanup() { return kOk; }

    // Builds everything; negative on failure (a message box has then been shown).
    virtual HRESULT_T Create();
    // The message loop; returns the exit code (0) once the window is destroyed.
    virtual int Run();
    // The frame's message handling; the game's override sees each message first and
    // passes it on here. Handles command 40003 (full-screen toggle), WM_CLOSE (destroys
    // the window) and WM_DESTROY (cleanup, end of the loop).
    virtual intptr_t MsgProc(const WinMessage& msg);
    // Nestable; frames run only at count 0, and paused time is kept off the clock.
    virtual void Pause(bool pause);

    // ---- for the game ----
    RenderDevice* Device() const;
    bool IsWindowed() const { return m_windowed; }
    bool IsPaused() const { return m_pauseCount > 0; }
    // Queues a message for the window (PostMessage); a later pass hands it to MsgProc.
    void PostWinMessage(const WinMessage& msg);
    // Closes the window as the system would: WM_CLOSE, then WM_DESTROY.
    void DestroyWindow();
    // The code page typed characters are converted to (iconv name, "WINDOWS-1252" default).
    void SetCodePage(const std::string& codePage) { m_context.codePage = codePage; }
    // Application seconds as FrameMove receives them.
    float AppTime() const;
    // Shows the frame drawn so far (the loading screen draws outside the frame loop).
    void Present();
    // The SDL window, for the platform's own tests (null before Create).
    SDL_Window* Window() const { return m_window; }

    // ---- PlatformServices ----
    bool IsKeyDown(uint32_t virtualKey) const override;
    bool IsLeftButtonDownNow() const override;
    void GetCursorPos(int& x, int& y) const override;
    bool IsPointerOverWindow() const override;
    void GetClientSize(int& width, int& height) const override;
    uint32_t TimeMs() const override;
    void SleepMs(uint32_t ms) override;
    void MessageBox(const std::string& title, const std::string& text) override;
    bool OpenUrl(const std::string& url) override;

protected:
    // Whether the device and what was loaded on it outlive a change of the window's mode:
    // SDL keeps the GL context in both directions, so the switch rebuilds nothing. Where it
    // does not (the context cannot be made current again), the device objects are rebuilt.
    virtual bool DeviceSurvivesModeChange();
    // Whether the buffer swap is trusted to wait for the display (the driver took the swap
    // interval). The frame stops trusting it once swaps keep returning at once.
    void SetPacedBySwap(bool on) {
        m_vsync = on;
        m_swapWatch.Reset();
    }
    // Settings read by Create.
    std::string m_windowTitle = "Lumora 2008";
    int m_clientWidth = 800;
    int m_clientHeight = 600;
    bool m_useDepthBuffer = true;
    bool m_showCursor = true;
    bool m_windowed = true;

private:
    bool CreateWindowAndDevice();
    void UpdatePicture();
    bool ToggleFullScreen();
    bool RebuildForNewMode();
    void SetWindowMode(bool windowed);
    void RunOneFrame();
    void PumpSdl(bool wait);
    void DispatchSdlEvent(const SDL_Event& e);
    void PaceFrame();
    void Cleanup();
    void DeviceFailure(const char* text);

    SDL_Window* m_window = nullptr;
    void* m_glContext = nullptr;
    std::unique_ptr<GlRenderDevice> m_device;
    std::deque<WinMessage> m_queue;
    KeyStateTable m_keys;
    std::unique_ptr<PadKeys> m_pads;    // game pads as arrow keys and buttons
    std::vector<void*> m_controllers;   // the open SDL game controllers
    bool m_padsStarted = false;
    MessageContext m_context;
    int m_pictureW = 800, m_pictureH = 600;
    // The window's place and size before full screen, taken back on the return.
    int m_windowedX = 0, m_windowedY = 0, m_windowedW = 0, m_windowedH = 0;
    bool m_coveringDesktop = false;  // full screen as a borderless window (no window manager)
    bool m_wasMaximized = false;     // the window was maximised when full screen began
    bool m_minimized = false;
    bool m_quit = false;
    bool m_destroyed = false;
    bool m_sdlStarted = false;
    bool m_vsync = false;
    SwapWaitWatch m_swapWatch;  // whether the swap still waits for the display
    int m_pauseCount = 0;
    uint32_t m_pauseStart = 0;
    uint32_t m_baseTime = 0;
    uint32_t m_frameIntervalUs = 16667;
    uint64_t m_lastFrameUs = 0;
};

}  // namespace lumora
