// The keys of the player's choice.
#include "game/KeyBindings.h"

#include <algorithm>
#include <cctype>

#include "system/WinMessage.h"

namespace lumora {

namespace {

struct NamedKey {
    uint32_t vk;
    const char* name;
};

// The keys with a name besides letters, digits, the keypad's digits and F1..F12.
constexpr NamedKey kNamedKeys[] = {
    {VK_LEFT, "Left"},       {VK_RIGHT, "Right"},        {VK_UP, "Up"},
    {VK_DOWN, "Down"},       {VK_SPACE, "Space"},        {VK_RETURN, "Enter"},
    {VK_ESCAPE, "Escape"},   {VK_BACK, "Backspace"},     {VK_TAB, "Tab"},
    {VK_PAUSE, "Pause"},     {VK_CLEAR, "Clear"},        {VK_INSERT, "Insert"},
    {VK_DELETE, "Delete"},   {VK_HOME, "Home"},          {VK_END, "End"},
    {VK_PRIOR, "Page Up"},   {VK_NEXT, "Page Down"},     {VK_SHIFT, "Shift"},
    {VK_CONTROL, "Ctrl"},
};

// Strips blanks and tabs at both ends only, so the inner blank of "Page Up" stays; text of nothing
// but blanks gives "".
std::string Trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

std::string Folded(const std::string& text) {
    std::string out = Trimmed(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 may have.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Both tables are indexed by the value of KeyAction and must keep its order. These names are also
// the keys of the config lines: after a rename, FromLines would find no line under the new name
// and keep the defaults.
constexpr const char* kActionNames[kKeyActionCount] = {"MoveLeft", "MoveRight", "Turn",
                                                       "SoftDrop", "HardDrop",  "Pause"};
constexpr const char* kActionCaptions[kKeyActionCount] = {"Move left", "Move right", "Turn",
                                                          "Soft drop", "Hard drop",  "Pause"};

}  // namespace

const char* KeyActionConfigName(KeyAction action) { return kActionNames[static_cast<int>(action)]; }
const char* KeyActionCaption(KeyAction action) { return kActionCaptions[static_cast<int>(action)]; }

// The empty name doubles as the mark of a key that cannot be bound: Bindable tests for it and
// KeyFromName skips it. A new row in kNamedKeys therefore makes a key bindable, storable and
// readable at once.
std::string KeyName(uint32_t vk) {
    // The virtual key codes of letters and digits equal their ASCII codes, so the code itself is
    // the name.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return "Num " + std::to_string(vk - VK_NUMPAD0);
    if (vk >= VK_F1 && vk <= VK_F12) return "F" + std::to_string(vk - VK_F1 + 1);
    for (const NamedKey& k : kNamedKeys)
        if (k.vk == vk) return k.name;
    return "";
}

// Tries each code from 1 to 255 and compares folded names, so " page up " finds VK_PRIOR. Code 0
// is left out because 0 is the answer for no match.
uint32_t KeyFromName(const std::string& name) {
    const std::string folded = Folded(name);
    if (folded.empty()) return 0;
    // Every key with a name is found by its name, so the two can never disagree.
    for (uint32_t vk = 1; vk < 256; ++vk) {
        const std::string n = KeyName(vk);
        if (!n.empty() && Folded(n) == folded) return vk;
    }
    return 0;
}

// Set keeps a key in one row at most, so the first row that holds it is the only one.
std::optional<KeyAction> KeyBindings::ActionOf(uint32_t vk) const {
    for (int a = 0; a < kKeyActionCount; ++a)
        if (std::find(keys_[a].begin(), keys_[a].end(), vk) != keys_[a].end()) return static_cast<KeyAction>(a);
    return std::nullopt;
}

bool KeyBindings::Does(uint32_t vk, KeyAction action) const {
    const std::vector<uint32_t>& keys = Keys(action);
    return std::find(keys.begin(), keys.end(), vk) != keys.end();
}

bool Bindable(uint32_t vk, KeyAction action) {
    return !KeyName(vk).empty() && (vk != VK_ESCAPE || action == KeyAction::Pause);
}

bool KeyBindings::Bind(KeyAction action, uint32_t vk, std::optional<KeyAction>* movedFrom) {
    if (movedFrom) movedFrom->reset();
    if (!Bindable(vk, action)) return false;
    // Must be read before Set, which takes the key out of its old row. Binding a key to the action
    // it already does leaves movedFrom empty, though the action's other keys are still dropped.
    const std::optional<KeyAction> before = ActionOf(vk);
    if (movedFrom && before && *before != action) *movedFrom = before;
    Set(action, {vk});
    return true;
}

// The keys must not be a reference to one of this object's own rows, since the erasing below
// changes those rows during the loop. Keys that are not bindable and repeats are skipped; an empty
// list leaves the action without keys.
void KeyBindings::Set(KeyAction action, const std::vector<uint32_t>& keys) {
    std::vector<uint32_t> own;
    for (uint32_t vk : keys) {
        if (!Bindable(vk, action) || std::find(own.begin(), own.end(), vk) != own.end()) continue;
        // Erasing from every row keeps the rule of one action per key. The action's own row may
        // lose keys here too, but it is replaced as a whole at the end.
        for (auto& other : keys_) other.erase(std::remove(other.begin(), other.end(), vk), other.end());
        own.push_back(vk);
    }
    keys_[Index(action)] = own;
}

std::string KeyBindings::Line(KeyAction action) const {
    std::string line;
    for (uint32_t vk : Keys(action)) line += (line.empty() ? "" : ", ") + KeyName(vk);
    // FromLines reads "None" as no keys, while an empty line would make it keep the defaults.
    return line.empty() ? "None" : line;
}

// Starts from the defaults and replaces rows in the order of KeyAction, so when two lines name the
// same key the later action gets it: with MoveLeft=A and Turn=A, A turns.
KeyBindings KeyBindings::FromLines(const std::function<std::optional<std::string>(const char* key)>& line,
                                   std::vector<std::string>& warnings) {
    KeyBindings b = Defaults();
    for (int a = 0; a < kKeyActionCount; ++a) {
        const KeyAction action = static_cast<KeyAction>(a);
        const std::optional<std::string> text = line(KeyActionConfigName(action));
        if (!text) continue;
        if (Folded(*text) == "none") {
            b.Set(action, {});
            continue;
        }
        std::vector<uint32_t> keys;
        size_t start = 0;
        // For "Up, W" the pieces are "Up" (start 0, comma 2) and " W" (start 3, end 5); start then
        // becomes 6 and the loop ends. The <= lets an empty last piece through, which yields no
        // key and no warning.
        while (start <= text->size()) {
            size_t comma = text->find(',', start);
            if (comma == std::string::npos) comma = text->size();
            const std::string name = text->substr(start, comma - start);
            const uint32_t vk = KeyFromName(name);
            if (vk && Bindable(vk, action))
                keys.push_back(vk);
            else if (vk)
                warnings.push_back(std::string(KeyActionConfigName(action)) + ": '" + Trimmed(name) +
                                   "' always pauses and is no key of this action; ignored");
            else if (!Folded(name).empty())
                warnings.push_back(std::string(KeyActionConfigName(action)) + ": unknown key name '" +
                                   Trimmed(name).substr(0, 40) + "' ignored");
            start = comma + 1;
        }
        if (!keys.empty()) b.Set(action, keys);
    }
    return b;
}

}  // namespace lumora
