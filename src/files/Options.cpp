#include "files/Options.h"

#include "files/Config.h"

namespace lumora {

namespace {
constexpr const char* kOptionsSection = "OPTIONS";
}  // namespace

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

}  // namespace lumora
