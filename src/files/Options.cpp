#include "files/Options.h"

#include <cstring>

#include "files/Config.h"

namespace lumora {

namespace {
constexpr const char* kOptionsSection = "OPTIONS";
}  // namespace

const OptionRow* OptionOfButton(const char* button) {
    for (const OptionRow& row : kOptionRows)
        if (row.button != nullptr && std::strcmp(row.button, button) == 0) return &row;
    return nullptr;
}

double ReadOption(Option option) {
    const OptionRow& row = OptionRowOf(option);
    // A whole number is read truncated toward zero and kept inside the int range.
    if (row.whole) {
        int value = 0;
        return ReadConfigInt(kOptionsSection, row.key, value) ? value : row.fallback;
    }
    float value = 0;
    return ReadConfigFloat(kOptionsSection, row.key, value) ? value : row.fallback;
}

bool WriteOption(Option option, double value) {
    const OptionRow& row = OptionRowOf(option);
    if (row.whole) return WriteConfigInt(kOptionsSection, row.key, static_cast<int>(value));
    return WriteConfigFloat(kOptionsSection, row.key, static_cast<float>(value));
}

double OptionInRange(Option option, double value) {
    const OptionRow& row = OptionRowOf(option);
    // Written so that a value that is not a number fails the test too.
    return value >= row.low && value <= row.high ? value : row.fallback;
}

OptionValues::OptionValues() {
    for (const OptionRow& row : kOptionRows) values_[static_cast<int>(row.option)] = row.fallback;
}

void OptionValues::Read() {
    for (const OptionRow& row : kOptionRows) values_[static_cast<int>(row.option)] = ReadOption(row.option);
}

bool OptionValues::Set(Option option, double value) {
    const OptionRow& row = OptionRowOf(option);
    // As stored: a whole number is kept as the whole number written.
    values_[static_cast<int>(option)] = row.whole ? static_cast<int>(value) : static_cast<float>(value);
    return WriteOption(option, value);
}

}  // namespace lumora
