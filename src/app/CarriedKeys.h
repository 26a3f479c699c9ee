// Keys still held from before a screen came: a player holding Space (the hard drop) when the
// high-score table appears must not type blanks into the name. Each key down at the start
// is carried until it is let go; its key-downs, auto-repeats included, and the characters
// they type are taken away from the screen. A key pressed afresh after its release counts.
#pragma once

#include <bitset>
#include <cstdint>

#include "system/PlatformServices.h"
#include "system/WinMessage.h"

namespace lumora {

class CarriedKeys {
public:
    // The keys down now (as of the last message taken) are carried from here on.
    void Start(const PlatformServices& platform) {
        carried_.reset();
        for (uint32_t vk = 0; vk < 256; ++vk)
            if (vk != VK_LBUTTON && vk != VK_RBUTTON && platform.IsKeyDown(vk)) carried_.set(vk);
        swallowing_ = false;
    }
    // Forgets every carried key.
    void Clear() {
        carried_.reset();
        swallowing_ = false;
    }

    // True when the message belongs to a carried key: its key-down or repeat, or a
    // character that follows one. A key's release ends its carrying (the release itself is
    // let through).
    bool Swallow(const WinMessage& msg) {
        switch (msg.message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                swallowing_ = msg.wParam < 256 && carried_.test(msg.wParam);
                return swallowing_;
            case WM_KEYUP:
            case WM_SYSKEYUP:
                if (msg.wParam < 256) carried_.reset(msg.wParam);
                swallowing_ = false;
                return false;
            case WM_CHAR:
                return swallowing_;
            case WM_ACTIVATEAPP:
                // Keys let go in another window are never seen going up.
                if (msg.wParam == 0) Clear();
                return false;
            default:
                return false;
        }
    }

    bool Carrying() const { return carried_.any(); }

private:
    std::bitset<256> carried_;
    bool swallowing_ = false;  // the last key-down was a carried key's: its characters go too
};

}  // namespace lumora
