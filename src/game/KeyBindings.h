// The keys of the player's choice: which keys do what in play. Each of the six actions has
// its keys; a key does at most one action. The game's own keys are the defaults, and the
// bindings are kept in config.ini under [KEYS] as key names, one line per action
// (MoveLeft=Left, Turn=Up, Clear, Num 5, ...; "None" for an action left without keys).
// The game pad and the mouse are not bound here: they keep their own controls.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "system/WinMessage.h"

namespace lumora {

enum class KeyAction : int { MoveLeft = 0, MoveRight, Turn, SoftDrop, HardDrop, Pause };
constexpr int kKeyActionCount = 6;

// The [KEYS] section and the name of each action's line there.
inline constexpr const char* kKeysSection = "KEYS";
const char* KeyActionConfigName(KeyAction action);
// The action's caption on the Controls screen (a language.ini key).
const char* KeyActionCaption(KeyAction action);

// The name a key is stored and shown by, "" for a key that cannot be bound (Alt, the game
// pad's buttons, the mouse, unknown codes).
std::string KeyName(uint32_t virtualKey);
// The key of a name (case and surrounding blanks ignored), 0 for no key of that name.
uint32_t KeyFromName(const std::string& name);
// A key the action can have: one with a name, and Escape only for Pause (Escape is the
// menus' key: it always pauses, whatever the Pause row holds).
bool Bindable(uint32_t virtualKey, KeyAction action);

class KeyBindings {
public:
    // The game's own keys.
    static KeyBindings Defaults();

    const std::vector<uint32_t>& Keys(KeyAction action) const { return keys_[Index(action)]; }
    // The action a key does, if any.
    std::optional<KeyAction> ActionOf(uint32_t virtualKey) const;
    bool Does(uint32_t virtualKey, KeyAction action) const;
    // A key that pauses the game and resumes it: Escape, the menus' key, always does; so do
    // the keys of the Pause row.
    bool Pauses(uint32_t virtualKey) const { return virtualKey == VK_ESCAPE || Does(virtualKey, KeyAction::Pause); }

    // Makes the key the action's only key. A key that did another action moves: that action
    // no longer has it, and its name is returned. A key without a name binds nothing (false).
    bool Bind(KeyAction action, uint32_t virtualKey, std::optional<KeyAction>* movedFrom = nullptr);
    // Gives the action exactly these keys (each moved from any other action).
    void Set(KeyAction action, const std::vector<uint32_t>& keys);

    // The action's line in config.ini: its key names joined by ", ", "None" without keys.
    std::string Line(KeyAction action) const;
    // The bindings from config.ini lines, read by action name (nullopt: no such line). A
    // missing line keeps the action's own keys; an unknown name is left out and reported in
    // warnings; a line of nothing but unknown names keeps the action's own keys.
    static KeyBindings FromLines(const std::function<std::optional<std::string>(const char* key)>& line,
                                 std::vector<std::string>& warnings);

    bool operator==(const KeyBindings&) const = default;

private:
    static size_t Index(KeyAction action) { return static_cast<size_t>(action); }
    std::array<std::vector<uint32_t>, kKeyActionCount> keys_;
};

// In the header, so the services' default needs no link to the rules.
inline KeyBindings KeyBindings::Defaults() {
    KeyBindings b;
    b.keys_[Index(KeyAction::MoveLeft)] = {VK_LEFT};
    b.keys_[Index(KeyAction::MoveRight)] = {VK_RIGHT};
    b.keys_[Index(KeyAction::Turn)] = {VK_UP, VK_CLEAR, VK_NUMPAD0 + 5};
    b.keys_[Index(KeyAction::SoftDrop)] = {VK_DOWN};
    b.keys_[Index(KeyAction::HardDrop)] = {VK_SPACE, VK_RETURN};
    b.keys_[Index(KeyAction::Pause)] = {VK_ESCAPE, VK_BACK, 'P', VK_PAUSE};
    return b;
}

}  // namespace lumora
