// SDL events turned into the game's window-message records, with the Win32 message ids
// and virtual-key codes, and the key-state table that follows the messages taken.
// Pure functions of their inputs, so tests feed them synthetic SDL_Event values.
#pragma once

#include <SDL.h>

#include <bitset>
#include <string>
#include <vector>

#include "platform/api/WinMessage.h"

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

// Mouse-key flags of the mouse messages' wParam.
constexpr uintptr_t MK_LBUTTON = 0x0001;
constexpr uintptr_t MK_RBUTTON = 0x0002;
constexpr uintptr_t MK_SHIFT = 0x0004;
constexpr uintptr_t MK_CONTROL = 0x0008;

// The virtual-key code of an SDL key (letters and digits by the key's character, the rest
// by position); 0 for keys the game has no code for.
uint32_t VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode);

// Appends the messages that one SDL event stands for:
//   mouse motion -> WM_MOUSEMOVE; left/right button -> WM_[LR]BUTTONDOWN/UP (wParam MK_ flags,
//   lParam client x | y << 16); key down -> WM_KEYDOWN (WM_SYSKEYDOWN with Alt held), repeats
//   with lParam bit 30 set, followed for Enter, Backspace, Tab and Escape by their WM_CHAR as
//   Windows' translation gives it; key up -> WM_KEYUP / WM_SYSKEYUP; Alt+Enter -> WM_COMMAND
//   40003 instead of the key-down; typed text -> one WM_CHAR per character in the code page
//   (characters it lacks are dropped); focus lost/gained -> WM_ACTIVATEAPP 0/1; a close
//   request or quit -> WM_CLOSE. Anything else appends nothing.
void TranslateSdlEvent(const SDL_Event& event, const MessageContext& context,
                       std::vector<WinMessage>& out);

// UTF-8 text to bytes of a single-byte code page; characters the page lacks are dropped.
std::string Utf8ToCodePage(const std::string& utf8, const std::string& codePage);

// Key and button state as of the last message taken (what GetKeyState reports).
class KeyStateTable {
public:
    // Updates the state from a message as it is taken from the queue.
    void Apply(const WinMessage& msg);
    bool IsDown(uint32_t virtualKey) const { return virtualKey < 256 && down_[virtualKey]; }
    void Clear() { down_.reset(); }

private:
    std::bitset<256> down_;
};

}  // namespace lumora
