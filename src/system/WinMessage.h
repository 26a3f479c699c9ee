// The game's window-message record. The window back end translates its events into
// these, with the classic Windows message ids and virtual-key codes, so the message
// handler, the menus and the player controls read the messages the game was built on.
#pragma once

#include <cstdint>

namespace lumora {

struct WinMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// Message ids.
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;  // wParam 0: focus lost
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_KEYDOWN = 0x0100;     // wParam virtual key; lParam bit 30 set on repeats
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;        // wParam single-byte character code
// The wParam of a WM_CHAR for a typed letter the current code page cannot hold (the Unicode
// replacement character, above every single-byte code): a key was typed, but no byte stands
// for it.
constexpr uint32_t kUntypableCharacter = 0xFFFD;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;  // key down with Alt held
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_COMMAND = 0x0111;     // wParam low word: command id
constexpr uint32_t WM_CONTEXTMENU = 0x007B;  // asks for a context menu; the game swallows it
constexpr uint32_t WM_MOUSEMOVE = 0x0200;   // lParam: x low word, y high word (client pixels)
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_DEVICECHANGE = 0x0219;  // wParam: DBT_ code (a game pad came or went)

constexpr uintptr_t DBT_DEVICEARRIVAL = 0x8000;
constexpr uintptr_t DBT_DEVICEREMOVECOMPLETE = 0x8004;

// The frame's full-screen toggle command (Alt+Enter).
constexpr uint32_t IDM_TOGGLEFULLSCREEN = 40003;

// Virtual-key codes.
constexpr uint32_t VK_LBUTTON = 0x01;
constexpr uint32_t VK_RBUTTON = 0x02;
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_CLEAR = 0x0C;  // keypad 5 with Num Lock off
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_MENU = 0x12;  // Alt
constexpr uint32_t VK_PAUSE = 0x13;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21;
constexpr uint32_t VK_NEXT = 0x22;
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_DELETE = 0x2E;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A, as their ASCII codes.
constexpr uint32_t VK_NUMPAD0 = 0x60;
constexpr uint32_t VK_F1 = 0x70;
constexpr uint32_t VK_F12 = 0x7B;
// Game-pad buttons that are no arrow (the D-pad and the left stick send the arrow keys).
constexpr uint32_t VK_GAMEPAD_A = 0xC3;
constexpr uint32_t VK_GAMEPAD_B = 0xC4;
constexpr uint32_t VK_GAMEPAD_MENU = 0xCF;  // Start

inline int LoWordSigned(intptr_t l) { return static_cast<int16_t>(l & 0xFFFF); }
inline int HiWordSigned(intptr_t l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }
inline intptr_t MakeLParam(int lo, int hi) {
    return static_cast<intptr_t>((static_cast<uint32_t>(hi & 0xFFFF) << 16) |
                                 static_cast<uint32_t>(lo & 0xFFFF));
}

}  // namespace lumora
