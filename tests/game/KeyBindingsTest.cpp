/*
 * Checks which keys set off the player's actions, from the default rows through rebinding and
 * config text to a piece in play. Bind changes one row of a KeyBindings, while FromLines builds a
 * whole set from text. In both, a key given to one action is taken from the action that had it,
 * which may leave that row empty. The last test carries one fixture through polling, drop speed
 * and key messages, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include <map>

#include "GameTestKit.h"
#include "game/Controls.h"
#include "game/KeyBindings.h"

namespace lumoratest {
namespace {

using lumora::KeyAction;
using lumora::KeyBindings;

// Turns a braced key list into a vector; the call's parentheses also keep the commas inside the
// braces from splitting the arguments of EXPECT_EQ. K({}) is an empty row.
std::vector<uint32_t> K(std::initializer_list<uint32_t> keys) { return keys; }

TEST(KeyBindings, DefaultsAreTheGamesOwnKeys) {
    const KeyBindings d = KeyBindings::Defaults();
    EXPECT_EQ(d.Keys(KeyAction::MoveLeft), K({VK_LEFT}));
    EXPECT_EQ(d.Keys(KeyAction::MoveRight), K({VK_RIGHT}));
    // Windows reports keypad 5 as VK_NUMPAD0 + 5 with Num Lock on and as VK_CLEAR with it off, so
    // the row needs both. The vectors compare in order too.
    EXPECT_EQ(d.Keys(KeyAction::Turn), K({VK_UP, VK_CLEAR, VK_NUMPAD0 + 5}));
    EXPECT_EQ(d.Keys(KeyAction::SoftDrop), K({VK_DOWN}));
    EXPECT_EQ(d.Keys(KeyAction::HardDrop), K({VK_SPACE, VK_RETURN}));
    EXPECT_EQ(d.Keys(KeyAction::Pause), K({VK_ESCAPE, VK_BACK, 'P', VK_PAUSE}));
}

TEST(KeyBindings, BindingMakesTheKeyTheRowsOnlyOneAndMovesItFromElsewhere) {
    struct Case {
        const char* what;
        KeyAction action;
        uint32_t vk;
        bool bound;
        std::optional<KeyAction> movedFrom;
        std::map<KeyAction, std::vector<uint32_t>> after;  // the rows that must read so
    };
    // A successful Bind replaces the whole row but takes just the one key from its former row: P
    // on HardDrop drops Space and Enter, while Pause keeps its other three keys in their order.
    const Case cases[] = {
        {"a free key", KeyAction::MoveLeft, 'A', true, std::nullopt,
         {{KeyAction::MoveLeft, K({'A'})}, {KeyAction::MoveRight, K({VK_RIGHT})}}},
        {"a key of another row moves", KeyAction::HardDrop, 'P', true, KeyAction::Pause,
         {{KeyAction::HardDrop, K({'P'})}, {KeyAction::Pause, K({VK_ESCAPE, VK_BACK, VK_PAUSE})}}},
        {"a row's last key moves, the row is left empty", KeyAction::Turn, VK_DOWN, true, KeyAction::SoftDrop,
         {{KeyAction::Turn, K({VK_DOWN})}, {KeyAction::SoftDrop, K({})}}},
        {"the row's own key", KeyAction::Turn, VK_CLEAR, true, std::nullopt,
         {{KeyAction::Turn, K({VK_CLEAR})}}},
        {"a key without a name binds nothing", KeyAction::MoveLeft, VK_MENU, false, std::nullopt,
         {{KeyAction::MoveLeft, K({VK_LEFT})}}},
        {"nor does a pad button", KeyAction::MoveLeft, VK_GAMEPAD_A, false, std::nullopt,
         {{KeyAction::MoveLeft, K({VK_LEFT})}}},
        {"Escape stays the pause key", KeyAction::HardDrop, VK_ESCAPE, false, std::nullopt,
         {{KeyAction::HardDrop, K({VK_SPACE, VK_RETURN})}, {KeyAction::Pause, K({VK_ESCAPE, VK_BACK, 'P', VK_PAUSE})}}},
    };
    for (const Case& c : cases) {
        KeyBindings b = KeyBindings::Defaults();
        std::optional<KeyAction> from = KeyAction::MoveRight;  // must be reset
        EXPECT_EQ(b.Bind(c.action, c.vk, &from), c.bound) << c.what;
        EXPECT_EQ(from, c.movedFrom) << c.what;
        for (const auto& [action, keys] : c.after) EXPECT_EQ(b.Keys(action), keys) << c.what;
        // A refused key may still belong to another row, as Escape does to Pause, so its action is
        // checked only after a successful Bind.
        if (c.bound) {
            EXPECT_EQ(b.ActionOf(c.vk), c.action) << c.what;
        }
    }
}

TEST(KeyBindings, EveryNamedKeyReadsBackByItsName) {
    int named = 0;
    // Starts at 1 because KeyFromName answers 0 for a name it doesn't know.
    for (uint32_t vk = 1; vk < 256; ++vk) {
        const std::string name = lumora::KeyName(vk);
        if (name.empty()) continue;
        ++named;
        // This also rules out two keys sharing a name, since the name could read back as only one
        // of them.
        EXPECT_EQ(lumora::KeyFromName(name), vk) << name;
    }
    // At least 73 names, so the loop can't pass by skipping nearly everything.
    EXPECT_GE(named, 26 + 10 + 10 + 12 + 15);
    EXPECT_EQ(lumora::KeyFromName("  page up "), VK_PRIOR);
    EXPECT_EQ(lumora::KeyFromName("num 5"), VK_NUMPAD0 + 5);
    EXPECT_EQ(lumora::KeyFromName("Alt"), 0u);
    EXPECT_EQ(lumora::KeyFromName(""), 0u);
}

// The bindings read from [KEYS] lines, as config.ini would give them.
TEST(KeyBindings, ReadFromConfigLines) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> lines;
        std::map<KeyAction, std::vector<uint32_t>> rows;  // the rows that must read so
        std::vector<std::string> warnings;
    };
    // Rows not listed must equal the defaults. A case that moves a key therefore lists the losing
    // row as well: Space on MoveLeft leaves HardDrop with Enter alone.
    const Case cases[] = {
        {"no section: the game's keys", {}, {}, {}},
        {"one line: the others keep theirs", {{"MoveLeft", "A"}},
         {{KeyAction::MoveLeft, K({'A'})}, {KeyAction::Turn, K({VK_UP, VK_CLEAR, VK_NUMPAD0 + 5})}}, {}},
        {"several keys, any case and blanks", {{"Turn", " w ,Num 8,UP"}},
         {{KeyAction::Turn, K({'W', VK_NUMPAD0 + 8, VK_UP})}}, {}},
        {"an unknown name is left out with a warning", {{"HardDrop", "Space, Hyper, Enter"}},
         {{KeyAction::HardDrop, K({VK_SPACE, VK_RETURN})}}, {"HardDrop: unknown key name 'Hyper' ignored"}},
        {"only unknown names: the row keeps its keys", {{"SoftDrop", "Foo"}},
         {{KeyAction::SoftDrop, K({VK_DOWN})}}, {"SoftDrop: unknown key name 'Foo' ignored"}},
        {"None leaves the row empty", {{"Pause", "None"}}, {{KeyAction::Pause, K({})}}, {}},
        {"Escape on another row is refused", {{"Turn", "Escape, T"}},
         {{KeyAction::Turn, K({'T'})}}, {"Turn: 'Escape' always pauses and is no key of this action; ignored"}},
        {"a key on a later line moves there", {{"MoveLeft", "Left, Space"}},
         {{KeyAction::MoveLeft, K({VK_LEFT, VK_SPACE})}, {KeyAction::HardDrop, K({VK_RETURN})}}, {}},
        {"one key on two lines: the later action has it", {{"MoveLeft", "A"}, {"Pause", "A"}},
         {{KeyAction::MoveLeft, K({})}, {KeyAction::Pause, K({'A'})}}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        const KeyBindings b = KeyBindings::FromLines(
            [&](const char* key) -> std::optional<std::string> {
                const auto it = c.lines.find(key);
                // A missing line is not the same as "None": the first keeps the default keys, the
                // second empties the row.
                if (it == c.lines.end()) return std::nullopt;
                return it->second;
            },
            warnings);
        KeyBindings expected = KeyBindings::Defaults();
        for (const auto& [action, keys] : c.rows) expected.Set(action, keys);
        EXPECT_EQ(b, expected) << c.what;
        EXPECT_EQ(warnings, c.warnings) << c.what;
    }
}

TEST(KeyBindings, LinesReadBackAsTheSameBindings) {
    KeyBindings b = KeyBindings::Defaults();
    b.Bind(KeyAction::MoveLeft, 'A');
    b.Bind(KeyAction::HardDrop, 'P');
    // An empty row has to be written as "None"; without a line, reading would bring the default
    // Down key back.
    b.Set(KeyAction::SoftDrop, {});
    EXPECT_EQ(b.Line(KeyAction::Turn), "Up, Clear, Num 5");
    EXPECT_EQ(b.Line(KeyAction::SoftDrop), "None");
    std::vector<std::string> warnings;
    const KeyBindings read = KeyBindings::FromLines(
        [&](const char* key) -> std::optional<std::string> {
            for (int a = 0; a < lumora::kKeyActionCount; ++a)
                if (std::string(key) == lumora::KeyActionConfigName(static_cast<KeyAction>(a)))
                    return b.Line(static_cast<KeyAction>(a));
            return std::nullopt;
        },
        warnings);
    EXPECT_EQ(read, b);
    EXPECT_TRUE(warnings.empty());
}

// Bound keys in play: held moves with the game's repeat, the turn and drop keys, pause.
TEST(KeyBindings, PlayFollowsTheBoundKeys) {
    PlayFixture f;
    PlaceClassic(f.g, 6, 6, 10);
    f.sv.keyBindings.Bind(KeyAction::MoveLeft, 'A');
    f.sv.keyBindings.Bind(KeyAction::HardDrop, 'P');
    f.sv.keyBindings.Bind(KeyAction::SoftDrop, 'S');
    // The old key no longer moves; the new one moves at once, again after 0.225 s.
    f.sv.keys[VK_LEFT] = true;
    f.g.now = 1.0f;
    PollHeldKeys(f.g, f.sv);
    EXPECT_EQ(f.g.piece.cells[0].x, 6);
    f.sv.keys[VK_LEFT] = false;
    f.sv.keys['A'] = true;
    // Waits count from the last move made. The press moves at 2.0; 0.2 s later is under 0.225,
    // 0.23 s is enough. Then 2.25 is only 0.02 s after the move at 2.23, under the 0.025 repeat,
    // and 2.26 is 0.03 s after it.
    const struct { float t; int x; } script[] = {{2.0f, 5}, {2.2f, 5}, {2.23f, 4}, {2.25f, 4}, {2.26f, 3}};
    for (const auto& s : script) {
        f.g.now = s.t;
        PollHeldKeys(f.g, f.sv);
        EXPECT_EQ(f.g.piece.cells[0].x, s.x) << s.t;
    }
    // Soft drop by S, not by Down.
    f.sv.keys[VK_DOWN] = true;
    ApplyDropSpeed(f.g, f.sv);
    // Still the level 1 speed set by the fixture, although Down is held.
    EXPECT_FLOAT_EQ(f.g.fallSpeed, 1.8f);
    f.sv.keys['S'] = true;
    ApplyDropSpeed(f.g, f.sv);
    EXPECT_FLOAT_EQ(f.g.fallSpeed, 35.0f);
    // P now drops and no longer pauses; Escape pauses even with a Pause row without it.
    f.sv.keyBindings.Set(KeyAction::Pause, {'Q'});
    HandleGameKey(f.g, f.sv, WinMessage{WM_KEYDOWN, 'P', 0});
    EXPECT_TRUE(f.g.piece.hardDrop);
    EXPECT_EQ(f.sv.screen, ScreenState::Playing);
    // Sent last because it leaves the Playing screen, which the check on P above relies on.
    HandleGameKey(f.g, f.sv, WinMessage{WM_KEYDOWN, VK_ESCAPE, 0});
    EXPECT_EQ(f.sv.screen, ScreenState::Paused);
}

}  // namespace
}  // namespace lumoratest
