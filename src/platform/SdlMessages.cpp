/*
 * Turns SDL events into the window messages the game reads, appending to the caller's list; one
 * event may give none, one or several. TranslateSdlEvent covers mouse, keyboard, text and window
 * events and keeps no state: picture offset, code page and mouse modifiers come from the context.
 * Characters reach the game by two ways, text events through TypedCharacters and control
 * characters straight after their key-down. PadKeys does keep state: it remembers what each
 * controller holds and sends arrow keys only when the combined state changes.
 */
#include "platform/SdlMessages.h"

#include <iconv.h>

namespace lumora {

namespace {

// These are bits of a key message's lParam as Windows lays it out: 29 for Alt held, 30 for a key
// that was already down, 31 for a release. The low word is the repeat count, 1 throughout this
// code.
constexpr intptr_t kRepeatBit = intptr_t{1} << 30;
constexpr intptr_t kKeyUpBits = (intptr_t{1} << 30) | (intptr_t{1} << 31);
constexpr intptr_t kAltBit = intptr_t{1} << 29;

// Buttons other than left and right are left out; either Shift or either Control key sets its
// flag.
uintptr_t MouseKeys(uint32_t buttons, uint16_t mod) {
    uintptr_t mk = 0;
    if (buttons & SDL_BUTTON_LMASK) mk |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) mk |= MK_RBUTTON;
    if (mod & KMOD_SHIFT) mk |= MK_SHIFT;
    if (mod & KMOD_CTRL) mk |= MK_CONTROL;
    return mk;
}

// The character Windows' key translation adds after a key-down for keys that type no text
// through SDL's text events.
int ControlCharacter(uint32_t vk) {
    switch (vk) {
        case VK_BACK: return 8;
        case VK_TAB: return 9;
        case VK_RETURN: return 13;
        case VK_ESCAPE: return 27;
        default: return -1;
    }
}

}  // namespace

// Goes from the most specific rule to the least: number pad without Num Lock, then the character
// the layout gives the key, then the key's position. The order matters because one key can match
// several rules. 0 means the key has no code here, and the caller then sends no key message.
uint32_t VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode, uint16_t modifiers) {
    // Must come before the scancode rules below, which would give these same keys their digit
    // codes.
    if ((modifiers & KMOD_NUM) == 0) {
        switch (scancode) {
            case SDL_SCANCODE_KP_8: return VK_UP;
            case SDL_SCANCODE_KP_2: return VK_DOWN;
            case SDL_SCANCODE_KP_4: return VK_LEFT;
            case SDL_SCANCODE_KP_6: return VK_RIGHT;
            case SDL_SCANCODE_KP_5: return VK_CLEAR;
            case SDL_SCANCODE_KP_7: return VK_HOME;
            case SDL_SCANCODE_KP_1: return VK_END;
            case SDL_SCANCODE_KP_9: return VK_PRIOR;
            case SDL_SCANCODE_KP_3: return VK_NEXT;
            case SDL_SCANCODE_KP_0: return VK_INSERT;
            case SDL_SCANCODE_KP_PERIOD: return VK_DELETE;
            default: break;
        }
    }
    // Virtual-key codes of letters and digits equal their upper-case ASCII codes, so SDLK_c gives
    // 'A' + 2 = 'C'. Going by keycode first makes letters follow the player's layout.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + static_cast<uint32_t>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + static_cast<uint32_t>(key - SDLK_0);
    switch (scancode) {
        case SDL_SCANCODE_BACKSPACE: return VK_BACK;
        case SDL_SCANCODE_TAB: return VK_TAB;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
        // The left and right keys of a pair share one code.
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL: return VK_CONTROL;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT: return VK_MENU;
        case SDL_SCANCODE_PAUSE: return VK_PAUSE;
        case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
        case SDL_SCANCODE_SPACE: return VK_SPACE;
        case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
        case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
        case SDL_SCANCODE_END: return VK_END;
        case SDL_SCANCODE_HOME: return VK_HOME;
        case SDL_SCANCODE_LEFT: return VK_LEFT;
        case SDL_SCANCODE_UP: return VK_UP;
        case SDL_SCANCODE_RIGHT: return VK_RIGHT;
        case SDL_SCANCODE_DOWN: return VK_DOWN;
        case SDL_SCANCODE_INSERT: return VK_INSERT;
        case SDL_SCANCODE_DELETE: return VK_DELETE;
        case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
        default: break;
    }
    // SDL numbers the pad keys 1 to 9 and then 0, so 0 has its own case above and the range starts
    // at 1: KP_3 gives VK_NUMPAD0 + 1 + 2, which is VK_NUMPAD3.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return VK_NUMPAD0 + 1 + static_cast<uint32_t>(scancode - SDL_SCANCODE_KP_1);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return VK_F1 + static_cast<uint32_t>(scancode - SDL_SCANCODE_F1);
    // Letters and digits by position when the layout gives them no Latin character.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 'A' + static_cast<uint32_t>(scancode - SDL_SCANCODE_A);
    // Also serves layouts whose number row types signs without Shift, such as the French one. As
    // on the number pad, SDL places 0 after 9, so it is tested apart.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + static_cast<uint32_t>(scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0) return '0';
    return 0;
}

void TypedCharacters(const std::string& utf8, const std::string& codePage, std::vector<uint32_t>& out) {
    iconv_t cd = iconv_open(codePage.c_str(), "UTF-8");
    const bool known = cd != reinterpret_cast<iconv_t>(-1);
    // One character at a time, so that a character the page lacks stands alone.
    for (size_t i = 0; i < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14, so three.
        // A stray continuation byte counts as one, which keeps the loop moving.
        size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
        // A character cut off at the end of the text is dropped without a code.
        if (i + len > utf8.size()) break;
        std::string ch = utf8.substr(i, len);
        i += len;
        if (!known) {
            // Unknown code page: the ASCII characters, which every code page shares.
            out.push_back(lead < 0x80 ? lead : kUntypableCharacter);
            continue;
        }
        char buf[8];
        char* inPtr = ch.data();
        size_t inLeft = ch.size();
        char* outPtr = buf;
        size_t outLeft = sizeof buf;
        // Puts the converter back in its initial state, so that a character that failed cannot
        // affect the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Accepted only when the whole character was used up and made exactly one byte. In
        // WINDOWS-1252 the bytes C3 A9 (é) give E9; a character the page lacks makes iconv fail
        // and becomes kUntypableCharacter.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0 &&
            outPtr - buf == 1)
            out.push_back(static_cast<unsigned char>(buf[0]));
        else
            out.push_back(kUntypableCharacter);
    }
    if (known) iconv_close(cd);
}

// Characters the page lacks are left out, so the result can hold fewer characters than the input.
std::string Utf8ToCodePage(const std::string& utf8, const std::string& codePage) {
    std::vector<uint32_t> codes;
    TypedCharacters(utf8, codePage, codes);
    std::string out;
    for (uint32_t c : codes)
        if (c != kUntypableCharacter) out += static_cast<char>(c);
    return out;
}

void TranslateSdlEvent(const SDL_Event& event, const MessageContext& context,
                       std::vector<WinMessage>& out) {
    switch (event.type) {
        case SDL_MOUSEMOTION: {
            const auto& m = event.motion;
            // Left of or above the picture the coordinates are negative: with the picture at x
            // 240, a pointer at 100 gives -140.
            out.push_back({WM_MOUSEMOVE, MouseKeys(m.state, context.keyModifiers),
                           MakeLParam(m.x - context.pictureX, m.y - context.pictureY)});
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const auto& b = event.button;
            bool down = event.type == SDL_MOUSEBUTTONDOWN;
            uint32_t msg;
            uint32_t mask;
            if (b.button == SDL_BUTTON_LEFT) {
                msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                mask = SDL_BUTTON_LMASK;
            } else if (b.button == SDL_BUTTON_RIGHT) {
                msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                mask = SDL_BUTTON_RMASK;
            } else {
                // Leaves the whole switch, so other buttons send nothing and msg and mask are set
                // whenever the push below is reached.
                break;
            }
            // The event does not say which other buttons are held, so a press names only its own
            // button and a release names none.
            out.push_back({msg, MouseKeys(down ? mask : 0, context.keyModifiers),
                           MakeLParam(b.x - context.pictureX, b.y - context.pictureY)});
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const auto& k = event.key;
            uint32_t vk = VirtualKeyFromSdl(k.keysym.sym, k.keysym.scancode, k.keysym.mod);
            // Such a key can still type: its text comes separately as SDL_TEXTINPUT.
            if (vk == 0) break;
            bool alt = (k.keysym.mod & KMOD_ALT) != 0;
            if (event.type == SDL_KEYUP) {
                // Alt is also recognised by its code, since its own release may arrive with the
                // modifier already cleared.
                out.push_back({alt || vk == VK_MENU ? WM_SYSKEYUP : WM_KEYUP, vk,
                               1 | kKeyUpBits | (alt ? kAltBit : 0)});
                break;
            }
            // Repeats are swallowed, so holding Alt+Enter toggles once. No key-down or character
            // goes out for this Enter, though its release is still sent as a key-up.
            if (alt && vk == VK_RETURN) {
                // The frame's accelerator: the key-down becomes the full-screen command.
                if (!k.repeat) out.push_back({WM_COMMAND, IDM_TOGGLEFULLSCREEN, 0});
                break;
            }
            intptr_t lParam = 1 | (k.repeat ? kRepeatBit : 0) | (alt ? kAltBit : 0);
            out.push_back({alt || vk == VK_MENU ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, lParam});
            // The character must follow its key-down: Enter gives WM_KEYDOWN, then WM_CHAR 13.
            // Keys that type text get no character here, or it would arrive twice, once more from
            // SDL_TEXTINPUT.
            int ch = ControlCharacter(vk);
            if (ch >= 0 && !alt) out.push_back({WM_CHAR, static_cast<uintptr_t>(ch), lParam});
            break;
        }
        case SDL_TEXTINPUT: {
            std::vector<uint32_t> codes;
            TypedCharacters(event.text.text, context.codePage, codes);
            // One text event can carry several characters. Unlike Utf8ToCodePage, this passes
            // kUntypableCharacter on to the receiver.
            for (uint32_t c : codes) out.push_back({WM_CHAR, c, 1});
            break;
        }
        case SDL_WINDOWEVENT:
            // The 0 in wParam is what makes KeyStateTable::Apply release every key.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) out.push_back({WM_ACTIVATEAPP, 0, 0});
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) out.push_back({WM_ACTIVATEAPP, 1, 0});
            else if (event.window.event == SDL_WINDOWEVENT_CLOSE) out.push_back({WM_CLOSE, 0, 0});
            break;
        // SDL also sends this after its last window is asked to close, so one closing can give
        // WM_CLOSE twice.
        case SDL_QUIT:
            out.push_back({WM_CLOSE, 0, 0});
            break;
        default:
            break;
    }
}

namespace {

// Direction index of a D-pad button (left, up, right, down), or -1.
int DpadDirection(uint8_t button) {
    // These indexes are shared with kKeys in SendChanges and with the stick entries set in
    // Translate; change them together.
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return 0;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return 1;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return 2;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return 3;
        default: return -1;
    }
}

uint32_t PadButtonKey(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return VK_GAMEPAD_A;
        case SDL_CONTROLLER_BUTTON_B: return VK_GAMEPAD_B;
        case SDL_CONTROLLER_BUTTON_START: return VK_GAMEPAD_MENU;
        default: return 0;
    }
}

// One axis of the stick with its two directions (negative, positive), with hysteresis.
void StickAxis(int value, bool& negative, bool& positive) {
    // Between the two thresholds a direction keeps its former value, so a stick trembling near one
    // of them does not press and release over and over. This needs kStickOff to be below kStickOn.
    if (value <= -PadKeys::kStickOn) negative = true;
    else if (value > -PadKeys::kStickOff) negative = false;
    if (value >= PadKeys::kStickOn) positive = true;
    else if (value < PadKeys::kStickOff) positive = false;
}

}  // namespace

void PadKeys::Translate(const SDL_Event& event, std::vector<WinMessage>& out) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            pads_[event.cdevice.which];
            out.push_back({WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0});
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            pads_.erase(event.cdevice.which);
            // Comes after the erase, so directions held only by the removed pad are released,
            // while one that another pad still holds stays down.
            SendChanges(out);
            out.push_back({WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0});
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
            const int direction = DpadDirection(event.cbutton.button);
            // A direction is only recorded here and SendChanges decides whether a message is due;
            // the other mapped buttons are sent at once.
            if (direction >= 0) {
                pads_[event.cbutton.which].dpad[static_cast<size_t>(direction)] = down;
                SendChanges(out);
            } else if (const uint32_t vk = PadButtonKey(event.cbutton.button)) {
                out.push_back({down ? WM_KEYDOWN : WM_KEYUP, vk, down ? 1 : (1 | kKeyUpBits)});
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            Pad& pad = pads_[event.caxis.which];
            // SDL's Y axis grows downwards, so negative Y is up (1) and positive Y is down (3).
            // Other axes send nothing.
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                StickAxis(event.caxis.value, pad.stick[0], pad.stick[2]);
            else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                StickAxis(event.caxis.value, pad.stick[1], pad.stick[3]);
            else
                break;
            SendChanges(out);
            break;
        }
        default:
            break;
    }
}

void PadKeys::SendChanges(std::vector<WinMessage>& out) {
    static constexpr uint32_t kKeys[4] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};
    for (size_t d = 0; d < 4; ++d) {
        bool held = false;
        // A direction is held while any pad holds it by D-pad or stick. Pressing D-pad left with
        // the stick already left sends no second key-down, and the key-up waits until both have
        // let go.
        for (const auto& [id, pad] : pads_) held = held || pad.dpad[d] || pad.stick[d];
        if (held == sent_[d]) continue;
        // sent_ holds what the game was last told, so it must change together with each message.
        sent_[d] = held;
        out.push_back({held ? WM_KEYDOWN : WM_KEYUP, kKeys[d], held ? 1 : (1 | kKeyUpBits)});
    }
}

}  // namespace lumora
