// SDL events turned into the game's window-message records, with the Win32 message ids
// and virtual-key codes, and the key-state table that follows the messages taken.
// Pure functions of their inputs, so tests feed them synthetic SDL_Event values.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/MessageState.h"
#include "system/WinMessage.h"

namespace lumora {

// Mouse-key flags of the mouse messages' wParam.
constexpr uintptr_t MK_LBUTTON = 0x0001;
constexpr uintptr_t MK_RBUTTON = 0x0002;
constexpr uintptr_t MK_SHIFT = 0x0004;
constexpr uintptr_t MK_CONTROL = 0x0008;

// The virtual-key code of an SDL key (letters and digits by the key's character, the rest
// by position); 0 for keys the game has no code for. With Num Lock off (no KMOD_NUM in
// modifiers) the keypad's keys are the arrows, Home, End, Page Up/Down, Insert, Delete and
// Clear they are printed with.
uint32_t VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode, uint16_t modifiers = KMOD_NUM);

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

}  // namespace lumora
