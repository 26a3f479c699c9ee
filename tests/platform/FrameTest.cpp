// The application frame in a real window: hook order, the one-message-or-one-frame loop,
// ending on a failed frame or a close, pause time, Alt+Enter to full screen and back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "PlatformPointerTestKit.h"
#include "platform/D3DApp.h"

using namespace lumora;

namespace {

class ProbeApp : public CD3DApplication {
public:
    std::vector<std::string> log;
    std::vector<float> times;
    std::vector<WinMessage> messages;
    std::function<HRESULT_T(ProbeApp&, int)> onFrame;  // frame number from 1; result of FrameMove
    int initDelayMs = 0;  // how long InitDeviceObjects takes, like the game's loading screen
    std::optional<uint32_t> scriptedMs;  // set: the application's clock reads this instead
    bool deviceLost = false;  // a change of mode loses the device, as on a driver that does

    uint32_t TimeMs() const override { return scriptedMs ? *scriptedMs : CD3DApplication::TimeMs(); }
    void TrustTheSwap() { SetPacedBySwap(true); }
    bool DeviceSurvivesModeChange() override {
        return !deviceLost && CD3DApplication::DeviceSurvivesModeChange();
    }

    HRESULT_T OneTimeSceneInit() override {
        log.push_back(Window() ? "OneTimeSceneInit with window" : "OneTimeSceneInit");
        return kOk;
    }
    HRESULT_T InitDeviceObjects() override {
        log.push_back("InitDeviceObjects");
        // On the scripted clock the rebuild's time passes on that clock, exactly.
        if (scriptedMs)
            *scriptedMs += static_cast<uint32_t>(initDelayMs);
        else if (initDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(initDelayMs));
        return Device() ? kOk : kFail;
    }
    HRESULT_T DeleteDeviceObjects() override {
        log.push_back("DeleteDeviceObjects");
        return kOk;
    }
    HRESULT_T FinalCleanup() override {
        log.push_back("FinalCleanup");
        return kOk;
    }
    HRESULT_T FrameMove(float t) override {
        times.push_back(t);
        log.push_back("FrameMove");
        return onFrame ? onFrame(*this, static_cast<int>(times.size())) : kFail;
    }
    HRESULT_T Render() override {
        log.push_back("Render");
        Device()->BeginScene();
        Device()->Clear();
        Device()->EndScene();
        return kOk;
    }
    intptr_t MsgProc(const WinMessage& msg) override {
        messages.push_back(msg);
        if (msg.message == WM_DESTROY) log.push_back("WM_DESTROY");
        if (msg.message == WM_KEYDOWN) log.push_back(IsKeyDown(msg.wParam) ? "key down seen" : "key not down");
        return CD3DApplication::MsgProc(msg);
    }
    size_t Count(const std::string& entry) const {
        return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
    }
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        setenv("LUMORA_NO_MESSAGE_BOX", "1", 1);
    }
};

}  // namespace

TEST_F(FrameTest, CreatesTheWindowAndRunsHooksInOrderUntilAFrameFails) {
    ProbeApp app;
    app.onFrame = [](ProbeApp& a, int n) {
        if (n == 1) {
            // The window as the game expects it.
            SDL_Window* w = a.Window();
            EXPECT_STREQ(SDL_GetWindowTitle(w), "Lumora 2008");
            int cw = 0, ch = 0;
            a.GetClientSize(cw, ch);
            EXPECT_EQ(cw, 800);
            EXPECT_EQ(ch, 600);
            // The player may resize and maximise it.
            EXPECT_NE(SDL_GetWindowFlags(w) & SDL_WINDOW_RESIZABLE, 0u);
            SDL_Rect desk;
            SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w), &desk);
            int x = 0, y = 0;
            SDL_GetWindowPosition(w, &x, &y);
            EXPECT_NEAR(x, desk.x + (desk.w - 800) / 2, 1);
            EXPECT_NEAR(y, desk.y + (desk.h - 600) / 2, 1);
            EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
        }
        return n < 10 ? kOk : kFail;
    };
    ASSERT_EQ(app.Create(), kOk);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(app.Run(), 0);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

    ASSERT_GE(app.log.size(), 4u);
    EXPECT_EQ(app.log[0], "OneTimeSceneInit");
    EXPECT_EQ(app.log[1], "InitDeviceObjects");
    EXPECT_EQ(app.Count("FrameMove"), 10u);
    EXPECT_EQ(app.Count("Render"), 9u);  // the failing FrameMove renders nothing
    std::vector<std::string> tail(app.log.end() - 3, app.log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"WM_DESTROY", "DeleteDeviceObjects", "FinalCleanup"}));
    // Application time only grows; the frames are paced rather than spun (9 intervals at
    // the display's rate, 60 Hz here).
    for (size_t i = 1; i < app.times.size(); ++i) EXPECT_GE(app.times[i], app.times[i - 1]);
    EXPECT_GE(ms, 100);
}

// A driver that takes the swap interval but returns from each swap at once must not make
// the loop spin: the frames still keep the display's rate.
TEST_F(FrameTest, FramesKeepTheirPaceWhenTheSwapDoesNotWait) {
    ProbeApp app;
    app.onFrame = [](ProbeApp&, int n) { return n < 20 ? kOk : kFail; };
    ASSERT_EQ(app.Create(), kOk);
    app.TrustTheSwap();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(app.Run(), 0);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // 19 intervals at the display's rate (60 Hz here), less the few quick frames it took to
    // notice. (On a busy machine the swaps may be slow enough to be trusted; the pace holds
    // either way.)
    EXPECT_GE(ms, 200);
}

TEST_F(FrameTest, TakesOneWaitingMessagePerPassBeforeFramesAndEndsOnClose) {
    ProbeApp app;
    app.onFrame = [](ProbeApp& a, int n) {
        if (n == 1) {
            EXPECT_TRUE(a.IsKeyDown(VK_LEFT));  // as of the last message taken
            a.PostWinMessage({WM_KEYUP, VK_LEFT, 0});
            a.PostWinMessage({WM_CLOSE, 0, 0});
        }
        EXPECT_LE(n, 1) << "no frame after the close";
        return kOk;
    };
    ASSERT_EQ(app.Create(), kOk);
    app.PostWinMessage({WM_KEYDOWN, VK_LEFT, 1});
    app.PostWinMessage({WM_KEYDOWN, VK_RIGHT, 1});
    EXPECT_EQ(app.Run(), 0);
    ASSERT_GE(app.messages.size(), 5u);
    EXPECT_EQ(app.messages[0].wParam, VK_LEFT);
    EXPECT_EQ(app.messages[1].wParam, VK_RIGHT);
    EXPECT_EQ(app.log[2], "key down seen");
    EXPECT_EQ(app.log[4], "FrameMove");  // both messages before the first frame
    EXPECT_FALSE(app.IsKeyDown(VK_LEFT));
    EXPECT_TRUE(app.IsKeyDown(VK_RIGHT));
    EXPECT_EQ(app.Count("FinalCleanup"), 1u);
    EXPECT_EQ(app.Count("DeleteDeviceObjects"), 1u);
    bool closeThenDestroy = false;
    for (size_t i = 1; i < app.messages.size(); ++i)
        closeThenDestroy |= app.messages[i - 1].message == WM_CLOSE && app.messages[i].message == WM_DESTROY;
    EXPECT_TRUE(closeThenDestroy);
}

TEST_F(FrameTest, PausedTimeIsKeptOffTheClockAndPausesNest) {
    // On the probe's scripted clock, so the figures are exact however busy the machine is.
    ProbeApp app;
    app.scriptedMs = 50000u;
    ASSERT_EQ(app.Create(), kOk);
    *app.scriptedMs += 1000;
    const float before = app.AppTime();
    app.Pause(true);
    *app.scriptedMs += 100;
    app.Pause(true);  // nested: the pause still began at the first
    *app.scriptedMs += 150;
    EXPECT_EQ(app.AppTime(), before) << "the clock holds while paused";
    app.Pause(false);
    EXPECT_TRUE(app.IsPaused());
    *app.scriptedMs += 150;
    EXPECT_EQ(app.AppTime(), before) << "still paused: the pauses nest";
    app.Pause(false);
    EXPECT_FALSE(app.IsPaused());
    EXPECT_FLOAT_EQ(app.AppTime(), before);
    *app.scriptedMs += 250;
    EXPECT_NEAR(app.AppTime() - before, 0.25f, 1e-4f) << "running again, without the 0.4 s paused";
    app.DestroyWindow();
    EXPECT_EQ(app.Count("FinalCleanup"), 1u);
}

TEST_F(FrameTest, AltEnterSendsTheFullScreenCommandAndKeepsTheDeviceObjects) {
    ProbeApp app;
    int cw = 0, ch = 0;
    SDL_Rect desk{};
    app.onFrame = [&](ProbeApp& a, int n) {
        if (n == 1) {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = SDLK_RETURN;
            e.key.keysym.scancode = SDL_SCANCODE_RETURN;
            e.key.keysym.mod = KMOD_LALT;
            SDL_PushEvent(&e);
        }
        if (n == 2) {
            EXPECT_FALSE(a.IsWindowed());
            a.GetClientSize(cw, ch);
            SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(a.Window()), &desk);
            a.PostWinMessage({WM_COMMAND, IDM_TOGGLEFULLSCREEN, 0});
        }
        if (n == 3) {
            EXPECT_TRUE(a.IsWindowed());
            int w = 0, h = 0;
            a.GetClientSize(w, h);
            EXPECT_EQ(w, 800);
            EXPECT_EQ(h, 600);
            return kFail;
        }
        return kOk;
    };
    ASSERT_EQ(app.Create(), kOk);
    ASSERT_TRUE(app.IsWindowed());
    app.Run();
    bool sawCommand = false;
    for (const auto& m : app.messages) sawCommand |= m.message == WM_COMMAND && (m.wParam & 0xFFFF) == 40003;
    EXPECT_TRUE(sawCommand);
    // The GL context outlives both switches: nothing is rebuilt, only the close deletes.
    EXPECT_EQ(app.Count("InitDeviceObjects"), 1u);
    EXPECT_EQ(app.Count("DeleteDeviceObjects"), 1u);
    // Full screen covers the desktop with an undistorted 4:3 picture as large as fits.
    EXPECT_EQ(cw * 3, ch * 4);
    EXPECT_TRUE(cw == desk.w || ch == desk.h) << cw << "x" << ch << " on " << desk.w << "x" << desk.h;
}

TEST_F(FrameTest, TheClockHoldsWhileTheDeviceIsRebuiltForAModeChange) {
    ProbeApp app;
    float before = 0, after = 0;
    app.onFrame = [&](ProbeApp& a, int n) {
        if (n == 1) {
            a.initDelayMs = 1000;
            before = a.AppTime();
            a.PostWinMessage({WM_COMMAND, IDM_TOGGLEFULLSCREEN, 0});
        }
        if (n == 2) {
            after = a.AppTime();
            return kFail;
        }
        return kOk;
    };
    app.scriptedMs = 70000u;  // only the rebuild moves this clock
    app.deviceLost = true;
    ASSERT_EQ(app.Create(), kOk);
    app.Run();
    ASSERT_EQ(app.Count("InitDeviceObjects"), 2u);
    // The 1 s rebuild is not counted.
    EXPECT_EQ(after - before, 0.0f);
}

TEST_F(FrameTest, TheCursorIsReadWhereThePointerWasMovedTo) {
    // A pointer moved by another program without a mouse device (as remote desktops and
    // input tools do) is seen as well as one moved by a mouse.
    ProbeApp app;
    lumoratest::OtherClientPointer other;
    ASSERT_TRUE(other.Connected()) << "no second connection to the X display";
    struct Place {
        int x, y;
    };
    const Place places[] = {{123, 45}, {700, 512}, {1, 598}};
    std::vector<Place> seen;
    // The pointer events reach the game when the X server and the scheduler get to them:
    // each place is read every frame until it is seen, for up to a generous wall-clock
    // deadline, so a loaded machine only makes the test slower.
    constexpr auto kPatience = std::chrono::seconds(10);
    size_t step = 0;
    bool moved = false;
    std::chrono::steady_clock::time_point movedAt;
    Place last{-1, -1};
    app.onFrame = [&](ProbeApp& a, int) {
        if (step >= 3) return kFail;
        if (!moved) {
            int wx = 0, wy = 0;
            SDL_GetWindowPosition(a.Window(), &wx, &wy);
            EXPECT_TRUE(other.MoveTo(wx + places[step].x, wy + places[step].y));
            moved = true;
            movedAt = std::chrono::steady_clock::now();
            return kOk;
        }
        a.GetCursorPos(last.x, last.y);
        const bool there = last.x == places[step].x && last.y == places[step].y;
        if (there || std::chrono::steady_clock::now() - movedAt > kPatience) {
            seen.push_back(last);
            ++step;
            moved = false;
        }
        return kOk;
    };
    ASSERT_EQ(app.Create(), kOk);
    app.Run();
    ASSERT_EQ(seen.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].x, places[i].x) << "place " << i;
        EXPECT_EQ(seen[i].y, places[i].y) << "place " << i;
    }
}

// A game pad plugged in while the game runs (SDL's virtual joystick): its D-pad and left
// stick reach the game as the arrow keys, with the key state following them, A, B and Start
// as their pad keys, and pulling it out lets go of a held direction and says it went.
TEST_F(FrameTest, AVirtualPadIsTheArrowKeysAndItsButtonsAndComesAndGoes) {
    // The pad's events reach a window without the focus (Xvfb has no window manager).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ProbeApp app;
    int device = -1;
    SDL_Joystick* pad = nullptr;
    std::vector<std::string> seen;  // the key state at each step, as the game would poll it
    app.onFrame = [&](ProbeApp& a, int n) -> HRESULT_T {
        switch (n) {
            case 2: {
                SDL_VirtualJoystickDesc desc;
                SDL_zero(desc);
                desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
                desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
                desc.naxes = SDL_CONTROLLER_AXIS_MAX;
                desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
                desc.name = "Test pad";
                device = SDL_JoystickAttachVirtualEx(&desc);
                EXPECT_GE(device, 0) << SDL_GetError();
                pad = SDL_JoystickOpen(device);
                EXPECT_NE(pad, nullptr) << SDL_GetError();
                break;
            }
            case 10: SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1); break;
            case 14:
                seen.push_back(a.IsKeyDown(VK_LEFT) ? "left held" : "left up");
                SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
                break;
            case 18:
                seen.push_back(a.IsKeyDown(VK_LEFT) ? "left held" : "left up");
                SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 30000);
                SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -30000);
                break;
            case 22:
                seen.push_back(a.IsKeyDown(VK_RIGHT) && a.IsKeyDown(VK_UP) ? "right and up held" : "not held");
                // Back near the middle, within the stick's play: let go.
                SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 4000);
                SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
                break;
            case 26:
                seen.push_back(a.IsKeyDown(VK_RIGHT) || a.IsKeyDown(VK_UP) ? "still held" : "let go");
                SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
                SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
                SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 1);
                break;
            case 30:
                SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
                SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 0);
                SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 0);
                SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
                break;
            case 34:
                seen.push_back(a.IsKeyDown(VK_DOWN) ? "down held" : "down up");
                SDL_JoystickClose(pad);
                SDL_JoystickDetachVirtual(device);
                break;
            case 40:
                seen.push_back(a.IsKeyDown(VK_DOWN) ? "down held" : "down up");
                return kFail;
            default: break;
        }
        return kOk;
    };
    ASSERT_EQ(app.Create(), kOk);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"left held", "left up", "right and up held", "let go",
                                              "down held", "down up"}));
    // The messages of the pad, in order: its comings and goings and the keys it makes. Key
    // messages of other keys (from any other client of the display) are not the pad's.
    std::vector<std::string> pads;
    for (const auto& m : app.messages) {
        if (m.message == WM_DEVICECHANGE)
            pads.push_back(m.wParam == DBT_DEVICEARRIVAL ? "came" : m.wParam == DBT_DEVICEREMOVECOMPLETE ? "went" : "?");
        if (m.message == WM_KEYDOWN || m.message == WM_KEYUP) {
            const char* name = m.wParam == VK_LEFT ? "Left" : m.wParam == VK_RIGHT ? "Right"
                               : m.wParam == VK_UP ? "Up" : m.wParam == VK_DOWN ? "Down"
                               : m.wParam == VK_GAMEPAD_A ? "A" : m.wParam == VK_GAMEPAD_B ? "B"
                               : m.wParam == VK_GAMEPAD_MENU ? "Start" : nullptr;
            if (name != nullptr) pads.push_back(std::string(name) + (m.message == WM_KEYDOWN ? " down" : " up"));
        }
    }
    EXPECT_EQ(pads, (std::vector<std::string>{"came", "Left down", "Left up", "Right down", "Up down",
                                              "Right up", "Up up", "A down", "B down", "Start down",
                                              "A up", "B up", "Start up", "Down down", "Down up",
                                              "went"}));
}
