// Comparing names ignoring letter case, the one place the game says how. Two rules:
//  - Ascii: only A-Z fold. For names on disk (UTF-8 bytes, whose lead bytes must never be
//    taken for capitals), key names, file endings and the words of a URL.
//  - Cp1252: the game's 8-bit text (Windows-1252); the capitals of ASCII, of Latin-1 (not
//    the multiplication sign) and Š Œ Ž Ÿ fold to their small letters. The rule of the
//    section and key names of the INI files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumora {

enum class LetterCase { Ascii, Cp1252 };

constexpr char FoldLetter(char ch, LetterCase rule = LetterCase::Ascii) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 0x20);
    if (rule == LetterCase::Ascii) return ch;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 0x20);
    if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<char>(c + 0x10);
    if (c == 0x9F) return static_cast<char>(0xFF);
    return ch;
}

constexpr bool EqualIgnoringCase(std::string_view a, std::string_view b,
                                 LetterCase rule = LetterCase::Ascii) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldLetter(a[i], rule) != FoldLetter(b[i], rule)) return false;
    return true;
}

constexpr bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix,
                                      LetterCase rule = LetterCase::Ascii) {
    return s.size() >= prefix.size() && EqualIgnoringCase(s.substr(0, prefix.size()), prefix, rule);
}

constexpr bool EndsWithIgnoringCase(std::string_view s, std::string_view suffix,
                                    LetterCase rule = LetterCase::Ascii) {
    return s.size() >= suffix.size() &&
           EqualIgnoringCase(s.substr(s.size() - suffix.size()), suffix, rule);
}

// s with every letter folded by the rule: the form a table of names is keyed by.
inline std::string FoldLetters(std::string_view s, LetterCase rule = LetterCase::Ascii) {
    std::string out(s);
    for (char& c : out) c = FoldLetter(c, rule);
    return out;
}

}  // namespace lumora
