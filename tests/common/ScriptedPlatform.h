// The one scripted stand-in for the operating system's services in tests: keys and mouse
// buttons set by the test (the left button is virtual key VK_LBUTTON), a pointer, a client
// area of 800 x 600 unless changed, a clock the test moves, and recorded sleeps and
// message boxes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/PlatformServices.h"
#include "system/WinMessage.h"

namespace lumoratest {

class ScriptedPlatform : public lumora::PlatformServices {
public:
    bool keys[256] = {};
    int cursorX = 0, cursorY = 0;
    bool pointerOverWindow = true;
    int width = 800, height = 600;
    mutable uint32_t timeMs = 0;
    uint32_t msPerReading = 0;  // the clock moves on this much at each reading
    std::vector<uint32_t> sleeps;
    std::vector<std::string> messageBoxes;  // "title: text"

    bool IsKeyDown(uint32_t vk) const override { return vk < 256 && keys[vk]; }
    bool IsLeftButtonDownNow() const override { return keys[lumora::VK_LBUTTON]; }
    void GetCursorPos(int& x, int& y) const override {
        x = cursorX;
        y = cursorY;
    }
    bool IsPointerOverWindow() const override { return pointerOverWindow; }
    void GetClientSize(int& w, int& h) const override {
        w = width;
        h = height;
    }
    uint32_t TimeMs() const override {
        const uint32_t now = timeMs;
        timeMs += msPerReading;
        return now;
    }
    void SleepMs(uint32_t ms) override { sleeps.push_back(ms); }
    void MessageBox(const std::string& title, const std::string& text) override {
        messageBoxes.push_back(title + ": " + text);
    }
};

}  // namespace lumoratest
