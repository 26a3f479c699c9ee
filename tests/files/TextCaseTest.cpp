// The two letter-case rules the game compares names by.
#include <gtest/gtest.h>

#include "system/TextCase.h"

namespace lumoratest {
namespace {

using lumora::LetterCase;

TEST(TextCase, EachRuleFoldsOnlyItsOwnLetters) {
    struct Case {
        const char* a;
        const char* b;
        bool ascii, cp1252;
    } cases[] = {
        {"Graphics\\Font01.TGA", "graphics\\font01.tga", true, true},
        {"[Z]", "[z]", true, true},
        {"@[`{", "`{@[", false, false},       // the neighbours of the letters are no letters
        {"\xC0\xDE", "\xE0\xFE", false, true},  // À Þ: a UTF-8 lead byte stays as it is in ASCII
        {"\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF", false, true},  // Š Œ Ž Ÿ
        {"\xD7", "\xF7", false, false},       // the multiplication sign is no capital
        {"\xDF", "\xFF", false, false},       // nor is ß a capital of ÿ
        {"ab", "abc", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lumora::EqualIgnoringCase(c.a, c.b), c.ascii) << c.a;
        EXPECT_EQ(lumora::EqualIgnoringCase(c.a, c.b, LetterCase::Cp1252), c.cp1252) << c.a;
        EXPECT_EQ(lumora::FoldLetters(c.a, LetterCase::Cp1252) == lumora::FoldLetters(c.b, LetterCase::Cp1252),
                  c.cp1252)
            << c.a;
    }
}

TEST(TextCase, EndsAndStartsIgnoringCase) {
    EXPECT_TRUE(lumora::StartsWithIgnoringCase("HTTPS://example.org", "https://"));
    EXPECT_FALSE(lumora::StartsWithIgnoringCase("http", "https://"));
    EXPECT_TRUE(lumora::EndsWithIgnoringCase("Graphics\\Loading.TGA", ".tga"));
    EXPECT_FALSE(lumora::EndsWithIgnoringCase("tga", ".tga"));
    EXPECT_FALSE(lumora::EndsWithIgnoringCase("picture.tgb", ".tga"));
}

}  // namespace
}  // namespace lumoratest
