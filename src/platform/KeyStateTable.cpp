/*
 * Keeps one bit per virtual key by following the window messages: key and mouse button messages
 * set or clear it, and losing the focus clears them all.
 */
#include "platform/KeyStateTable.h"

namespace lumora {

void KeyStateTable::Apply(const WinMessage& msg) {
    switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // The table has 256 bits and indexing past them is undefined, so larger codes are
            // dropped.
            if (msg.wParam < 256) down_[msg.wParam] = true;
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (msg.wParam < 256) down_[msg.wParam] = false;
            break;
        case WM_LBUTTONDOWN: down_[VK_LBUTTON] = true; break;
        case WM_LBUTTONUP: down_[VK_LBUTTON] = false; break;
        case WM_RBUTTONDOWN: down_[VK_RBUTTON] = true; break;
        case WM_RBUTTONUP: down_[VK_RBUTTON] = false; break;
        case WM_ACTIVATEAPP:
            // Keys released while another window has the focus never reach us.
            if (msg.wParam == 0) down_.reset();
            break;
        default: break;
    }
}

}  // namespace lumora
