#include "platform/D3DApp.h"

#include <SDL_image.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>

#include "files/GamePath.h"
#include "files/Log.h"
#include "platform/GlDevice.h"
#include "platform/ImageFile.h"
#include "platform/RendererThreads.h"
#include "platform/SdlMessages.h"
#include "system/GameFiles.h"
#include "platform/UrlOpener.h"

namespace lumora {

namespace {

uint64_t NowUs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// True when an EWMH window manager runs on the window's X display (one that understands the
// full-screen state SDL asks for); true as well off X11, where SDL's own full screen serves.
bool HasWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after, &data);
    const bool found = status == Success && type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
}

}  // namespace

CD3DApplication::CD3DApplication() : m_pads(std::make_unique<PadKeys>()) {}

CD3DApplication::~CD3DApplication() {
    for (void* c : m_controllers) SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
    m_controllers.clear();
    if (m_padsStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    m_device.reset();
    if (m_glContext) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_glContext));
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_sdlStarted) {
        IMG_Quit();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
    }
}

RenderDevice* CD3DApplication::Device() const { return m_device.get(); }

void CD3DApplication::DeviceFailure(const char* text) {
    MessageBox(m_windowTitle, std::string(text) + kAppExitSuffix);
}

namespace {

// SDL's drivers that draw where nobody sees: SDL falls back to them when no display answers.
bool IsUnseenVideoDriver(const char* driver) {
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                                 std::strcmp(driver, "evdev") == 0);
}

// Starts SDL's video on a display a player can see. When SDL finds no display it takes a
// driver that draws unseen, and the game would run on in the dark: unless that driver was
// asked for by name (SDL_VIDEODRIVER, as the tests do), the X display is tried a few more
// times (a busy server may refuse a connection for a moment), then the start fails.
bool StartVideo() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return false;
    }
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((asked != nullptr && asked[0] != '\0') || !IsUnseenVideoDriver(SDL_GetCurrentVideoDriver())) return true;
    const char* display = SDL_getenv("DISPLAY");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    for (int attempt = 1; attempt <= 5 && display != nullptr && display[0] != '\0'; ++attempt) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        std::fprintf(stderr, "SDL: the display %s does not answer (try %d of 5): %s\n", display, attempt,
                     SDL_GetError());
        SDL_Delay(500);
    }
    std::fprintf(stderr, "SDL: no display to open the game's window on (DISPLAY=%s)\n",
                 display != nullptr ? display : "");
    SDL_QuitSubSystem(SDL_INIT_TIMER);
    return false;
}

}  // namespace

HRESULT_T CD3DApplication::Create() {
    if (!StartVideo()) {
        DeviceFailure(kAppErrNoCompatibleDevices);
        return kFail;
    }
    m_sdlStarted = true;
    IMG_Init(IMG_INIT_PNG);
    // Game pads, plugged in now or later; the game runs as well without them.
    m_padsStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!m_padsStarted) std::fprintf(stderr, "SDL game controllers: %s\n", SDL_GetError());

    // The game's one-time set-up runs before the window exists.
    if (OneTimeSceneInit() < 0) {
        DeviceFailure(kAppErrGeneric);
        return kFail;
    }
    if (!CreateWindowAndDevice()) return kFail;
    if (InitDeviceObjects() < 0) {
        DeviceFailure(kAppErrGeneric);
        DeleteDeviceObjects();
        return kFail;
    }
    m_baseTime = TimeMs();
    m_lastFrameUs = NowUs();
    return kOk;
}

bool CD3DApplication::CreateWindowAndDevice() {
    ChooseSoftwareRendererThreads();  // before any GL driver is loaded
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, m_useDepthBuffer ? 24 : 0);
    // A window the player can resize and maximise; full screen is entered once it exists, so
    // that it fills the desktop with or without a window manager.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    m_window = SDL_CreateWindow(m_windowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                m_clientWidth, m_clientHeight, flags);
    if (!m_window) {
        std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
        DeviceFailure(kAppErrGeneric);
        return false;
    }
    SDL_SetWindowMinimumSize(m_window, m_clientWidth / 4, m_clientHeight / 4);
    if (SDL_Surface* icon = LoadWindowIcon(ResolveGamePath(kWindowIconFile), kWindowIconFile)) {
        SDL_SetWindowIcon(m_window, icon);
        SDL_FreeSurface(icon);
    }
    SDL_ShowCursor(m_showCursor ? SDL_ENABLE : SDL_DISABLE);
    if (!m_windowed) {
        m_windowed = true;
        SetWindowMode(false);
    }

    m_glContext = SDL_GL_CreateContext(m_window);
    if (!m_glContext) {
        // A hardware context that cannot be had: say so and try the software rasteriser.
        std::fprintf(stderr, "GL context: %s\n", SDL_GetError());
        MessageBox(m_windowTitle, std::string(kAppErrCreateDevice) + kAppSoftwareSuffix);
        SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 0);
        m_glContext = SDL_GL_CreateContext(m_window);
    }
    if (!m_glContext) {
        DeviceFailure(kAppErrCreateDevice);
        return false;
    }
    m_device = std::make_unique<GlRenderDevice>();
    if (!m_device->Initialize()) {
        m_device.reset();
        DeviceFailure(kAppErrCreateDevice);
        return false;
    }
    // Vsync where the driver offers it; otherwise the loop sleeps to the display's rate.
    m_vsync = SDL_GL_SetSwapInterval(1) == 0;
    SDL_DisplayMode mode;
    int hz = SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(m_window), &mode) == 0 ? mode.refresh_rate : 0;
    m_frameIntervalUs = 1000000u / static_cast<uint32_t>(hz > 0 ? hz : 60);
    UpdatePicture();
    return true;
}

// The game's picture: the largest 4:3 rectangle centred in the window (or on the desktop in
// full screen), black around it.
void CD3DApplication::UpdatePicture() {
    int fbW = m_clientWidth, fbH = m_clientHeight;
    if (m_window) SDL_GL_GetDrawableSize(m_window, &fbW, &fbH);
    int picW = fbW, picH = fbH;
    if (fbW * m_clientHeight > fbH * m_clientWidth) picW = fbH * m_clientWidth / m_clientHeight;
    else picH = fbW * m_clientHeight / m_clientWidth;
    m_pictureW = picW;
    m_pictureH = picH;
    m_context.pictureX = (fbW - picW) / 2;
    m_context.pictureY = (fbH - picH) / 2;
    if (m_device) m_device->SetPicture(m_context.pictureX, m_context.pictureY, picW, picH, fbW, fbH);
}

bool CD3DApplication::ToggleFullScreen() {
    if (!m_window) return false;
    // The switch is not play time: the clock holds while it lasts, the whole length of a
    // rebuild (with its loading screen) where one is needed, so a game in progress does
    // not run on unseen.
    Pause(true);
    const uint32_t start = TimeMs();
    bool ok = true;
    SetWindowMode(!m_windowed);
    // Let the window manager settle the new size before the picture is measured.
    SDL_PumpEvents();
    UpdatePicture();
    const bool kept = DeviceSurvivesModeChange();
    if (!kept) ok = RebuildForNewMode();
    char line[128];
    std::snprintf(line, sizeof line, "Window mode: %s, the device %s, the clock held %u ms",
                  m_windowed ? "window" : "full screen", kept ? "kept" : "rebuilt",
                  static_cast<unsigned>(TimeMs() - start));
    WriteLog(line);
    Pause(false);
    return ok;
}

bool CD3DApplication::DeviceSurvivesModeChange() {
    return m_glContext != nullptr &&
           SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_glContext)) == 0;
}

// Full screen: with a window manager, SDL's desktop full screen; without one nobody would
// resize the window, so it becomes a borderless window over the whole desktop itself. Back
// in a window, the window takes the place and size it had before.
void CD3DApplication::SetWindowMode(bool windowed) {
    if (windowed == m_windowed) return;
    if (!windowed) {
        SDL_GetWindowPosition(m_window, &m_windowedX, &m_windowedY);
        SDL_GetWindowSize(m_window, &m_windowedW, &m_windowedH);
        m_wasMaximized = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED) != 0;
        m_coveringDesktop = !HasWindowManager(m_window);
        if (m_coveringDesktop) {
            SDL_Rect bounds;
            if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(m_window), &bounds) != 0) {
                std::fprintf(stderr, "SDL display bounds: %s\n", SDL_GetError());
                return;
            }
            SDL_SetWindowBordered(m_window, SDL_FALSE);
            SDL_SetWindowPosition(m_window, bounds.x, bounds.y);
            SDL_SetWindowSize(m_window, bounds.w, bounds.h);
            SDL_RaiseWindow(m_window);
        } else if (SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            std::fprintf(stderr, "SDL full screen: %s\n", SDL_GetError());
            return;
        }
    } else {
        if (m_coveringDesktop) SDL_SetWindowBordered(m_window, SDL_TRUE);
        else SDL_SetWindowFullscreen(m_window, 0);
        m_coveringDesktop = false;
        if (m_wasMaximized) {
            // Maximised again by the window manager, which knows the room its panels leave;
            // the size kept is the maximised one and would leave the window too tall.
            SDL_MaximizeWindow(m_window);
        } else if (m_windowedW > 0 && m_windowedH > 0) {
            SDL_SetWindowSize(m_window, m_windowedW, m_windowedH);
            SDL_SetWindowPosition(m_window, m_windowedX, m_windowedY);
        } else {
            SDL_SetWindowSize(m_window, m_clientWidth, m_clientHeight);
            SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    m_windowed = windowed;
}

// The window has its new mode already.
bool CD3DApplication::RebuildForNewMode() {
    DeleteDeviceObjects();
    // A rebuilt device starts from the initial states; the game sets its own again.
    m_device->ResetState();
    if (InitDeviceObjects() < 0) {
        DeviceFailure(kAppErrGeneric);
        DestroyWindow();
        return false;
    }
    return true;
}

void CD3DApplication::PostWinMessage(const WinMessage& msg) { m_queue.push_back(msg); }

void CD3DApplication::Present() {
    if (m_window != nullptr) SDL_GL_SwapWindow(m_window);
}

void CD3DApplication::DestroyWindow() {
    if (m_destroyed) return;
    m_destroyed = true;
    // The game sees WM_DESTROY first; the frame's own handling cleans up and ends the loop.
    MsgProc(WinMessage{WM_DESTROY, 0, 0});
}

void CD3DApplication::Cleanup() {
    if (m_quit) return;
    m_quit = true;
    DeleteDeviceObjects();
    FinalCleanup();
    if (m_window) SDL_HideWindow(m_window);
}

intptr_t CD3DApplication::MsgProc(const WinMessage& msg) {
    switch (msg.message) {
        case WM_COMMAND:
            if ((msg.wParam & 0xFFFF) == IDM_TOGGLEFULLSCREEN) ToggleFullScreen();
            return 0;
        case WM_CLOSE:
            DestroyWindow();
            return 0;
        case WM_DESTROY:
            m_destroyed = true;
            Cleanup();
            return 0;
        default:
            return 0;
    }
}

void CD3DApplication::Pause(bool pause) {
    if (pause) {
        if (m_pauseCount++ == 0) m_pauseStart = TimeMs();
    } else if (m_pauseCount > 0) {
        if (--m_pauseCount == 0) m_baseTime += TimeMs() - m_pauseStart;
    }
}

float CD3DApplication::AppTime() const {
    uint32_t now = m_pauseCount > 0 ? m_pauseStart : TimeMs();
    return static_cast<float>(now - m_baseTime) * 0.001f;
}

void CD3DApplication::DispatchSdlEvent(const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
            case SDL_WINDOWEVENT_MINIMIZED: m_minimized = true; break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED: m_minimized = false; break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: UpdatePicture(); break;
            default: break;
        }
    }
    // A pad plugged in (also those present at start) is opened; one pulled out is closed
    // after its directions are let go.
    if (e.type == SDL_CONTROLLERDEVICEADDED) {
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
            m_controllers.push_back(c);
            SDL_Event added = e;  // the instance id, which later events carry
            added.cdevice.which = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            std::vector<WinMessage> out;
            m_pads->Translate(added, out);
            for (const auto& m : out) m_queue.push_back(m);
        }
        return;
    }
    m_context.keyModifiers = static_cast<uint16_t>(SDL_GetModState());
    std::vector<WinMessage> out;
    TranslateSdlEvent(e, m_context, out);
    m_pads->Translate(e, out);
    if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
        if (SDL_GameController* c = SDL_GameControllerFromInstanceID(e.cdevice.which)) {
            SDL_GameControllerClose(c);
            std::erase(m_controllers, static_cast<void*>(c));
        }
    }
    for (const auto& m : out) m_queue.push_back(m);
}

void CD3DApplication::PumpSdl(bool wait) {
    SDL_Event e;
    if (wait) {
        if (SDL_WaitEvent(&e)) DispatchSdlEvent(e);
    }
    while (SDL_PollEvent(&e)) DispatchSdlEvent(e);
}

void CD3DApplication::PaceFrame() {
    uint64_t now = NowUs();
    if (!m_vsync) {
        uint64_t due = m_lastFrameUs + m_frameIntervalUs;
        if (now < due) {
            std::this_thread::sleep_for(std::chrono::microseconds(due - now));
            now = NowUs();
        }
        // A late frame starts a new rhythm rather than racing to catch up.
        m_lastFrameUs = now - m_lastFrameUs > 4ull * m_frameIntervalUs ? now : m_lastFrameUs + m_frameIntervalUs;
        if (m_lastFrameUs > now) m_lastFrameUs = now;
    } else {
        // A swap that does not wait for the display: the loop keeps the display's rate itself.
        if (!m_swapWatch.Trusted(now - m_lastFrameUs, m_frameIntervalUs)) m_vsync = false;
        m_lastFrameUs = now;
    }
}

void CD3DApplication::RunOneFrame() {
    if (FrameMove(AppTime()) < 0 || Render() < 0) {
        DestroyWindow();
        return;
    }
    if (m_quit) return;
    SDL_GL_SwapWindow(m_window);
    if (RestoreSurfaces() < 0) {
        DestroyWindow();
        return;
    }
    PaceFrame();
}

int CD3DApplication::Run() {
    while (!m_quit) {
        if (m_queue.empty()) PumpSdl(m_minimized || m_pauseCount > 0);
        if (!m_queue.empty()) {
            WinMessage msg = m_queue.front();
            m_queue.pop_front();
            m_keys.Apply(msg);
            MsgProc(msg);
            continue;
        }
        if (!m_minimized && m_pauseCount == 0 && !m_quit) RunOneFrame();
    }
    return 0;
}

bool CD3DApplication::IsKeyDown(uint32_t virtualKey) const { return m_keys.IsDown(virtualKey); }

bool CD3DApplication::IsLeftButtonDownNow() const {
    return (SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
}

void CD3DApplication::GetCursorPos(int& x, int& y) const {
    // Over the window, the pointer as the latest pointer event left it. The global state of
    // the X11 back end is refreshed only by mouse-device input, so it would keep a stale
    // place after the pointer was moved by another program (remote desktops, input tools).
    if (m_window && SDL_GetMouseFocus() == m_window) {
        int px = 0, py = 0;
        SDL_GetMouseState(&px, &py);
        x = px - m_context.pictureX;
        y = py - m_context.pictureY;
        return;
    }
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    if (m_window) SDL_GetWindowPosition(m_window, &wx, &wy);
    x = gx - wx - m_context.pictureX;
    y = gy - wy - m_context.pictureY;
}

// SDL follows the pointer's entering and leaving the window; the global pointer state may
// be stale when another program moved the pointer.
bool CD3DApplication::IsPointerOverWindow() const {
    return m_window != nullptr && SDL_GetMouseFocus() == m_window;
}

void CD3DApplication::GetClientSize(int& width, int& height) const {
    width = m_pictureW;
    height = m_pictureH;
}

// Milliseconds of a clock that runs from system start, as the game seeds its random
// generator from it.
uint32_t CD3DApplication::TimeMs() const {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void CD3DApplication::SleepMs(uint32_t ms) { SDL_Delay(ms); }

void CD3DApplication::MessageBox(const std::string& title, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    if (std::getenv("LUMORA_NO_MESSAGE_BOX")) return;  // unattended runs print only
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), m_window);
}

bool CD3DApplication::OpenUrl(const std::string& url) { return LaunchUrl(url); }

}  // namespace lumora
