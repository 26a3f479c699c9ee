// SDL events become the game's window messages; key state follows the messages taken.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/KeyStateTable.h"
#include "platform/SdlMessages.h"

using namespace lumora;

namespace {

SDL_Event Key(uint32_t type, SDL_Keycode sym, SDL_Scancode sc, uint16_t mod = 0, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

SDL_Event Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

SDL_Event Window(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    return e;
}

std::vector<WinMessage> Translate(const SDL_Event& e, MessageContext ctx = {}) {
    std::vector<WinMessage> out;
    TranslateSdlEvent(e, ctx, out);
    return out;
}

}  // namespace

TEST(SdlMessages, MouseEventsCarryClientPositionAndButtonFlags) {
    MessageContext fullScreen;
    fullScreen.pictureX = 112;  // a 4:3 picture centred on a wider desktop
    fullScreen.keyModifiers = KMOD_LSHIFT;

    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 512;
    move.motion.y = 300;
    move.motion.state = SDL_BUTTON_LMASK;
    auto m = Translate(move, fullScreen);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(LoWordSigned(m[0].lParam), 400);
    EXPECT_EQ(HiWordSigned(m[0].lParam), 300);
    EXPECT_EQ(m[0].wParam, MK_LBUTTON | MK_SHIFT);

    move.motion.x = 100;  // on the black border left of the picture
    EXPECT_EQ(LoWordSigned(Translate(move, fullScreen)[0].lParam), -12);

    struct Case { uint32_t type; uint8_t button; uint32_t message; uintptr_t flags; } cases[] = {
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, WM_LBUTTONDOWN, MK_LBUTTON},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, WM_LBUTTONUP, 0},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, WM_RBUTTONDOWN, MK_RBUTTON},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, WM_RBUTTONUP, 0},
    };
    for (const auto& c : cases) {
        SDL_Event b{};
        b.type = c.type;
        b.button.button = c.button;
        b.button.x = 20;
        b.button.y = 30;
        auto r = Translate(b);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].message, c.message);
        EXPECT_EQ(r[0].wParam, c.flags);
        EXPECT_EQ(r[0].lParam, MakeLParam(20, 30));
    }
    SDL_Event middle{};
    middle.type = SDL_MOUSEBUTTONDOWN;
    middle.button.button = SDL_BUTTON_MIDDLE;
    EXPECT_TRUE(Translate(middle).empty());
}

TEST(SdlMessages, KeysBecomeVirtualKeyMessagesWithRepeatsMarked) {
    struct Case { SDL_Keycode sym; SDL_Scancode sc; uint32_t vk; } keys[] = {
        {SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT},     {SDLK_SPACE, SDL_SCANCODE_SPACE, VK_SPACE},
        {SDLK_p, SDL_SCANCODE_P, 'P'},               {SDLK_7, SDL_SCANCODE_7, '7'},
        {SDLK_F1, SDL_SCANCODE_F1, VK_F1},           {SDLK_PAUSE, SDL_SCANCODE_PAUSE, VK_PAUSE},
        {SDLK_z, SDL_SCANCODE_W, 'Z'},  // by the layout's character, not the position
    };
    for (const auto& k : keys) {
        auto down = Translate(Key(SDL_KEYDOWN, k.sym, k.sc));
        ASSERT_EQ(down.size(), 1u) << k.vk;
        EXPECT_EQ(down[0].message, WM_KEYDOWN);
        EXPECT_EQ(down[0].wParam, k.vk);
        EXPECT_EQ(down[0].lParam & (1 << 30), 0);
        auto up = Translate(Key(SDL_KEYUP, k.sym, k.sc));
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].message, WM_KEYUP);
        EXPECT_EQ(up[0].wParam, k.vk);
    }
    auto repeat = Translate(Key(SDL_KEYDOWN, SDLK_DOWN, SDL_SCANCODE_DOWN, 0, true));
    ASSERT_EQ(repeat.size(), 1u);
    EXPECT_EQ(repeat[0].message, WM_KEYDOWN);
    EXPECT_NE(repeat[0].lParam & (1 << 30), 0);
    EXPECT_TRUE(Translate(Key(SDL_KEYDOWN, SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK)).empty());
}

// The keypad: digits with Num Lock on, the keys printed beside them with it off, so its
// arrows turn, move and drop the piece like the arrow keys (keypad 5 is Clear, which turns).
TEST(SdlMessages, KeypadKeysFollowNumLock) {
    struct Case { SDL_Keycode sym; SDL_Scancode sc; uint32_t numLockOn, numLockOff; } keys[] = {
        {SDLK_KP_8, SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP},
        {SDLK_KP_2, SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN},
        {SDLK_KP_4, SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT},
        {SDLK_KP_6, SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT},
        {SDLK_KP_5, SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR},
        {SDLK_KP_7, SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME},
        {SDLK_KP_3, SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, VK_NUMPAD0, VK_INSERT},
    };
    for (const auto& k : keys) {
        for (bool numLock : {true, false}) {
            const uint16_t mod = numLock ? KMOD_NUM : 0;
            const uint32_t vk = numLock ? k.numLockOn : k.numLockOff;
            auto down = Translate(Key(SDL_KEYDOWN, k.sym, k.sc, mod));
            ASSERT_EQ(down.size(), 1u);
            EXPECT_EQ(down[0].wParam, vk) << "scancode " << k.sc << " num lock " << numLock;
            auto up = Translate(Key(SDL_KEYUP, k.sym, k.sc, mod));
            ASSERT_EQ(up.size(), 1u);
            EXPECT_EQ(up[0].message, WM_KEYUP);
            EXPECT_EQ(up[0].wParam, vk);
        }
    }
    // Held with Num Lock off, the keypad's Left is the held Left of the key state.
    KeyStateTable state;
    for (const auto& m : Translate(Key(SDL_KEYDOWN, SDLK_KP_4, SDL_SCANCODE_KP_4, 0))) state.Apply(m);
    EXPECT_TRUE(state.IsDown(VK_LEFT));
}

TEST(SdlMessages, AltEnterIsTheFullScreenCommandAndAltMakesSystemKeys) {
    auto cmd = Translate(Key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT));
    ASSERT_EQ(cmd.size(), 1u);
    EXPECT_EQ(cmd[0].message, WM_COMMAND);
    EXPECT_EQ(cmd[0].wParam & 0xFFFF, IDM_TOGGLEFULLSCREEN);
    // Holding the keys does not toggle back and forth.
    EXPECT_TRUE(Translate(Key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT, true)).empty());

    auto alt = Translate(Key(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT));
    ASSERT_EQ(alt.size(), 1u);
    EXPECT_EQ(alt[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(alt[0].wParam, VK_MENU);
    auto altLeft = Translate(Key(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LALT));
    EXPECT_EQ(altLeft[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(Translate(Key(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT))[0].message, WM_SYSKEYUP);
}

TEST(SdlMessages, EnterBackspaceTabAndEscapeAlsoTypeTheirCharacter) {
    struct Case { SDL_Keycode sym; SDL_Scancode sc; uint32_t vk; uintptr_t ch; } cases[] = {
        {SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN, 13},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, VK_BACK, 8},
        {SDLK_TAB, SDL_SCANCODE_TAB, VK_TAB, 9},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE, 27},
    };
    for (const auto& c : cases) {
        auto r = Translate(Key(SDL_KEYDOWN, c.sym, c.sc));
        ASSERT_EQ(r.size(), 2u) << c.vk;
        EXPECT_EQ(r[0].message, WM_KEYDOWN);
        EXPECT_EQ(r[0].wParam, c.vk);
        EXPECT_EQ(r[1].message, WM_CHAR);
        EXPECT_EQ(r[1].wParam, c.ch);
    }
}

TEST(SdlMessages, TypedTextBecomesSingleByteCharactersOfTheCodePage) {
    auto r = Translate(Text("a\xC3\xA9\xE2\x82\xAC\xE4\xB8\xADZ"));  // a, e-acute, euro, a CJK sign, Z
    std::vector<uintptr_t> chars;
    for (const auto& m : r) {
        EXPECT_EQ(m.message, WM_CHAR);
        chars.push_back(m.wParam);
    }
    // Windows-1252 has e-acute at 0xE9 and the euro at 0x80; the CJK sign has no byte, so it
    // comes as the untypable character, for the game to refuse.
    EXPECT_EQ(chars, (std::vector<uintptr_t>{'a', 0xE9, 0x80, kUntypableCharacter, 'Z'}));
    // L with stroke: none in Windows-1252, 0xA3 in Windows-1250.
    std::vector<uint32_t> codes;
    TypedCharacters("\xC5\x81", "WINDOWS-1252", codes);
    TypedCharacters("\xC5\x81", "WINDOWS-1250", codes);
    EXPECT_EQ(codes, (std::vector<uint32_t>{kUntypableCharacter, 0xA3}));

    EXPECT_EQ(Utf8ToCodePage("\xD0\x96", "WINDOWS-1251"), "\xC6");  // Cyrillic Zhe in its page
    EXPECT_EQ(Utf8ToCodePage("\xD0\x96x", "WINDOWS-1252"), "x");
    EXPECT_EQ(Utf8ToCodePage("ok\xC3\xA9", "NO-SUCH-PAGE"), "ok");
}

TEST(SdlMessages, WindowEventsBecomeFocusAndCloseMessages) {
    struct Case { SDL_Event e; uint32_t message; uintptr_t wParam; } cases[] = {
        {Window(SDL_WINDOWEVENT_FOCUS_LOST), WM_ACTIVATEAPP, 0},
        {Window(SDL_WINDOWEVENT_FOCUS_GAINED), WM_ACTIVATEAPP, 1},
        {Window(SDL_WINDOWEVENT_CLOSE), WM_CLOSE, 0},
    };
    for (const auto& c : cases) {
        auto r = Translate(c.e);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].message, c.message);
        EXPECT_EQ(r[0].wParam, c.wParam);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(Translate(quit).at(0).message, WM_CLOSE);
    EXPECT_TRUE(Translate(Window(SDL_WINDOWEVENT_MOVED)).empty());
}

TEST(KeyStateTable, FollowsTheMessagesTakenAndForgetsKeysOnFocusLoss) {
    KeyStateTable keys;
    std::vector<WinMessage> queue;
    TranslateSdlEvent(Key(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT), {}, queue);
    TranslateSdlEvent(Key(SDL_KEYUP, SDLK_LEFT, SDL_SCANCODE_LEFT), {}, queue);
    ASSERT_EQ(queue.size(), 2u);
    // The release is waiting in the queue: the key still counts as down.
    keys.Apply(queue[0]);
    EXPECT_TRUE(keys.IsDown(VK_LEFT));
    EXPECT_FALSE(keys.IsDown(VK_RIGHT));
    keys.Apply(queue[1]);
    EXPECT_FALSE(keys.IsDown(VK_LEFT));

    keys.Apply({WM_LBUTTONDOWN, MK_LBUTTON, 0});
    keys.Apply({WM_SYSKEYDOWN, VK_MENU, 0});
    EXPECT_TRUE(keys.IsDown(VK_LBUTTON));
    EXPECT_TRUE(keys.IsDown(VK_MENU));
    keys.Apply({WM_LBUTTONUP, 0, 0});
    EXPECT_FALSE(keys.IsDown(VK_LBUTTON));
    keys.Apply({WM_ACTIVATEAPP, 0, 0});
    EXPECT_FALSE(keys.IsDown(VK_MENU));
    EXPECT_FALSE(keys.IsDown(100000));
}

namespace {

SDL_Event PadButton(SDL_JoystickID pad, uint8_t button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = button;
    return e;
}

SDL_Event PadAxis(SDL_JoystickID pad, uint8_t axis, int16_t value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

SDL_Event PadRemoved(SDL_JoystickID pad) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = pad;
    return e;
}

}  // namespace

// Two pads and the keyboard's arrows share one set of arrow keys: a direction goes up only
// when no pad holds it; the stick holds from 16000 and lets go below 8000; a pad pulled out
// lets go of what it held.
TEST(PadKeys, DirectionsOfEveryPadMakeOneArrowKey) {
    struct Step {
        SDL_Event event;
        std::vector<std::pair<uint32_t, uint32_t>> messages;  // (message, wParam)
    };
    const Step steps[] = {
        {PadAxis(2, SDL_CONTROLLER_AXIS_LEFTY, 0), {}},
        {PadButton(1, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true), {{WM_KEYDOWN, VK_LEFT}}},
        {PadAxis(2, SDL_CONTROLLER_AXIS_LEFTX, -20000), {}},  // already held by pad 1
        {PadButton(1, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false), {}},  // pad 2 still holds it
        {PadAxis(2, SDL_CONTROLLER_AXIS_LEFTX, -10000), {}},  // within the hysteresis
        {PadAxis(2, SDL_CONTROLLER_AXIS_LEFTX, -7000), {{WM_KEYUP, VK_LEFT}}},
        {PadAxis(2, SDL_CONTROLLER_AXIS_LEFTX, 15000), {}},  // not yet far enough
        {PadAxis(2, SDL_CONTROLLER_AXIS_LEFTY, 16000), {{WM_KEYDOWN, VK_DOWN}}},
        {PadAxis(2, SDL_CONTROLLER_AXIS_RIGHTX, -32768), {}},  // the right stick is no arrow
        {PadButton(1, SDL_CONTROLLER_BUTTON_B, true), {{WM_KEYDOWN, VK_GAMEPAD_B}}},
        {PadButton(1, SDL_CONTROLLER_BUTTON_X, true), {}},
        {PadRemoved(2), {{WM_KEYUP, VK_DOWN}, {WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE}}},
    };
    PadKeys pads;
    int i = 0;
    for (const auto& s : steps) {
        std::vector<WinMessage> out;
        pads.Translate(s.event, out);
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (const auto& m : out) got.emplace_back(m.message, static_cast<uint32_t>(m.wParam));
        EXPECT_EQ(got, s.messages) << "step " << i;
        ++i;
    }
}
