// SDL events turned into the game's window-message records, with the Win32 message ids
// and virtual-key codes.
// Pure functions of their inputs, so tests feed them synthetic SDL_Event values.
#pragma once

#include <SDL.h>

#include <array>
#include <map>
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
//   (kUntypableCharacter for a character it lacks); focus lost/gained -> WM_ACTIVATEAPP 0/1; a close
//   request or quit -> WM_CLOSE. Anything else appends nothing.
void TranslateSdlEvent(const SDL_Event& event, const MessageContext& context,
                       std::vector<WinMessage>& out);

// Game pads (SDL game controllers) as keys. The D-pad and the left stick of every pad are
// the four arrow keys: WM_KEYDOWN when a direction is first held by any pad, WM_KEYUP when
// no pad holds it any more, so the key state and the game's own repeat treat them as the
// arrows. A, B and Start are WM_KEYDOWN/WM_KEYUP of VK_GAMEPAD_A, VK_GAMEPAD_B and
// VK_GAMEPAD_MENU. A pad that comes or goes is WM_DEVICECHANGE with DBT_DEVICEARRIVAL or
// DBT_DEVICEREMOVECOMPLETE; a pad that goes lets go of its directions first.
class PadKeys {
public:
    // The stick counts as held past this deflection and as let go below the lower one.
    static constexpr int kStickOn = 16000;
    static constexpr int kStickOff = 8000;

    void Translate(const SDL_Event& event, std::vector<WinMessage>& out);

private:
    struct Pad {
        std::array<bool, 4> dpad{};   // left, up, right, down
        std::array<bool, 4> stick{};
    };
    void SendChanges(std::vector<WinMessage>& out);

    std::map<SDL_JoystickID, Pad> pads_;
    std::array<bool, 4> sent_{};  // the directions as last sent
};

// UTF-8 text to bytes of a single-byte code page; characters the page lacks are dropped.
std::string Utf8ToCodePage(const std::string& utf8, const std::string& codePage);
// The typed characters of UTF-8 text, one per character: its byte in the code page, or
// kUntypableCharacter when the page lacks it.
void TypedCharacters(const std::string& utf8, const std::string& codePage, std::vector<uint32_t>& out);

}  // namespace lumora
