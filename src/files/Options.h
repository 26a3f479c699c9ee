// The game's settings in one table: each one's key in config.ini's "OPTIONS", its default,
// its range and the options menu's button that shows it. Read and written through
// ReadOption and WriteOption; nothing else names their keys or defaults.
#pragma once

#include "system/GameFiles.h"  // kBlockTypes

namespace lumora {

enum class Option : int {
    Sound,          // effect sounds on (check box)
    Music,          // music on (check box)
    FullScreen,     // the game runs full screen (check box)
    DynamicBack,    // the animated background (check box)
    ColourMarks,    // a mark per colour on every cell (check box)
    BlocksType,     // the cells' look, 0..4 (the Block style button steps it)
    EffectsVolume,  // the effects volume the player set, 0..1
    MusicVolume,    // the music volume the player set, 0..1
};
inline constexpr int kOptionCount = 8;

struct OptionRow {
    Option option;
    const char* key;     // in config.ini's "OPTIONS"
    double fallback;     // the value when config.ini has none
    double low, high;    // the values the game shows and draws it with
    bool whole;          // a whole number, stored with "%d" (else "%f")
    // The options menu's button that shows it, or null. A check box of that name in any menu
    // draws its tick from the option's value and a click on it changes the option.
    const char* button;
};

inline constexpr OptionRow kOptionRows[kOptionCount] = {
    {Option::Sound, "btnSound", 0, 0, 1, true, "btnSound"},
    {Option::Music, "btnMusic", 0, 0, 1, true, "btnMusic"},
    {Option::FullScreen, "btnFullScreen", 0, 0, 1, true, "btnFullScreen"},
    {Option::DynamicBack, "btnDynamicBack", 0, 0, 1, true, "btnDynamicBack"},
    {Option::ColourMarks, "btnColourMarks", 0, 0, 1, true, "btnColourMarks"},
    {Option::BlocksType, "btnBlocksType", 2, 0, kBlockTypes - 1, true, "btnBlocksType"},
    {Option::EffectsVolume, "SfxVolume", 0.75, 0, 1, false, nullptr},
    {Option::MusicVolume, "MusicVolume", 0.8, 0, 1, false, nullptr},
};

constexpr const OptionRow& OptionRowOf(Option option) { return kOptionRows[static_cast<int>(option)]; }
// The button that shows the option ("" for one without).
constexpr const char* OptionButton(Option option) {
    return OptionRowOf(option).button ? OptionRowOf(option).button : "";
}

// The option a menu button shows (a check box of that name, names compared exactly), or
// null when the button shows none.
const OptionRow* OptionOfButton(const char* button);

// The setting as config.ini holds it (its leading number, by the INI files' rule), the
// default when config.ini has none. A value outside the range is given as it stands: the
// game keeps what the player's file says and shows it as OptionInRange does.
double ReadOption(Option option);
// Writes the setting to config.ini as the game stores it; false when the write failed
// (logged).
bool WriteOption(Option option, double value);
// The value the game shows and draws for a stored one: the value itself inside the range,
// else (also for a value that is not a number) the default.
double OptionInRange(Option option, double value);

// The options as the running game holds them: read from config.ini at once (Read), and each
// change written there through WriteOption as it is made. The game keeps one, and its menus'
// check boxes show and change its values, so the game, the ticks and config.ini agree.
class OptionValues {
public:
    OptionValues();  // every option at its default
    // Every option as config.ini holds it now (ReadOption).
    void Read();
    double Get(Option option) const { return values_[static_cast<int>(option)]; }
    // A check box's option: ticked for any value but 0.
    bool IsOn(Option option) const { return Get(option) != 0; }
    // Keeps the value and writes it to config.ini; false when the write failed (logged). The
    // value is kept for the session even then: the player's choice holds until the game ends.
    bool Set(Option option, double value);

private:
    double values_[kOptionCount];
};

}  // namespace lumora
