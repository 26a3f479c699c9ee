// Keys held from before the name entry began type nothing until they are let go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CarriedKeys.h"
#include "common/ScriptedPlatform.h"

namespace lumoratest {
namespace {

using namespace lumora;

// Bit 30 of a key message's lParam is the previous key state: set when the key was already down,
// which marks an auto-repeat.
constexpr intptr_t kRepeat = intptr_t{1} << 30;

// A fresh press carries 1, a repeat count of one with bit 30 clear.
WinMessage Down(uint32_t vk, bool repeat = false) { return {WM_KEYDOWN, vk, repeat ? kRepeat : 1}; }
WinMessage Up(uint32_t vk) { return {WM_KEYUP, vk, 0}; }
// The step through unsigned char keeps a negative char from sign-extending into a huge wParam.
WinMessage Char(char c) { return {WM_CHAR, static_cast<uintptr_t>(static_cast<unsigned char>(c)), 1}; }

// One message and the result Swallow must give for it; false means the message is left to count as
// typing.
struct Step {
    WinMessage msg;
    bool swallowed;
};

// The steps of a case share one CarriedKeys, so their order matters. In the first case the release
// of Space is itself not swallowed, but it ends the hold: the same Down and blank that were taken
// before it now pass.
TEST(CarriedKeys, HeldKeysAndTheirCharactersAreTakenUntilLetGo) {
    struct Case {
        const char* what;
        std::vector<uint32_t> heldAtStart;
        std::vector<Step> steps;
    } cases[] = {
        {"Space held: its repeats and blanks go, until it is let go",
         {VK_SPACE},
         {{Down(VK_SPACE, true), true}, {Char(' '), true}, {Down(VK_SPACE, true), true},
          {Char(' '), true}, {Up(VK_SPACE), false}, {Down(VK_SPACE), false}, {Char(' '), false}}},
        {"another key typed while Space is held counts",
         {VK_SPACE},
         {{Down(VK_SPACE, true), true}, {Char(' '), true}, {Down('A'), false}, {Char('a'), false},
          {Down(VK_SPACE, true), true}, {Char(' '), true}}},
        {"a key pressed afresh after the start counts, its repeats too",
         {},
         {{Down('B'), false}, {Char('b'), false}, {Down('B', true), false}, {Char('b'), false}}},
        {"Enter held from End Game ends nothing",
         {VK_RETURN},
         {{Down(VK_RETURN, true), true}, {Char('\r'), true}, {Up(VK_RETURN), false},
          {Down(VK_RETURN), false}}},
        {"focus lost: keys let go elsewhere are forgotten",
         {VK_SPACE},
         {{WinMessage{WM_ACTIVATEAPP, 0, 0}, false}, {Down(VK_SPACE), false}, {Char(' '), false}}},
        {"the mouse buttons are no keys",
         {VK_LBUTTON},
         {{Down(VK_LBUTTON), false}}},
    };
    for (const auto& c : cases) {
        ScriptedPlatform platform;
        // The keys must be down before Start is given the platform. They stay down there through
        // all the steps, so a release shows only in the messages.
        for (uint32_t vk : c.heldAtStart) platform.keys[vk] = true;
        CarriedKeys carried;
        carried.Start(platform);
        // A mismatch does not stop the loop, so one wrong step can make later ones of the same
        // case fail too.
        for (size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(carried.Swallow(c.steps[i].msg), c.steps[i].swallowed) << c.what << ", step " << i;
    }
}

}  // namespace
}  // namespace lumoratest
