// A name typed on the high-score screen in each language's letters: the typed text reaches
// the table as bytes of the language's code page, every one of them has a glyph in that
// language, and scores.ini keeps exactly those bytes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/ScratchFolder.h"
#include "files/Ini.h"
#include "files/Language.h"
#include "files/Scores.h"
#include "platform/SdlMessages.h"

using namespace lumora;

namespace {

// Types a text as SDL delivers it, one character per text event, in the language's code
// page, and hands every message to the table.
void Type(CScores& scores, const std::string& utf8, const std::string& codePage) {
    MessageContext context;
    context.codePage = codePage;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::memcpy(e.text.text, utf8.data() + i, len);
        i += len;
        std::vector<WinMessage> messages;
        TranslateSdlEvent(e, context, messages);
        for (const WinMessage& m : messages) scores.HandleNameInput(m);
    }
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

struct NameCase {
    const char* language;
    const char* typed;     // UTF-8, as the keyboard gives it
    const char* stored;    // the bytes the table and scores.ini hold
};

class NameEntry : public ::testing::TestWithParam<NameCase> {
protected:
    void SetUp() override {
        folder_.emplace("names");
        std::filesystem::copy_file(std::string(LUMORA_TEST_GAME_DIR) + "/language.ini",
                                   folder_->PathOf("language.ini"));
    }
    void TearDown() override {
        SetLanguageName("");
        folder_.reset();
    }
    std::optional<lumoratest::ScratchFolder> folder_;
};

TEST_P(NameEntry, ATypedNameKeepsItsLettersThroughScoresIni) {
    const NameCase& c = GetParam();
    ASSERT_FALSE(IniSectionNames("language.ini").empty());
    SetLanguageName(c.language);
    const std::string page = LanguageCodePage();
    const std::string symbols = LanguageString("SymbolList");
    ASSERT_FALSE(symbols.empty()) << c.language;

    CScores scores;
    scores.SetTable(2);
    ASSERT_TRUE(scores.AddScore(1500));
    Type(scores, c.typed, page);
    WinMessage enter;
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    ASSERT_TRUE(scores.HandleNameInput(enter));
    EXPECT_EQ(std::string(scores.GetEntry(2, 0).name), c.stored) << c.language << " in " << page;

    // Each letter is drawn from a glyph of the language's font table.
    for (char ch : std::string(c.stored))
        EXPECT_NE(symbols.find(ch), std::string::npos) << c.language << ": no glyph for " << (ch & 0xFF);

    // The file holds the bytes as Windows writes them, and a new start reads them back.
    EXPECT_NE(folder_->Read("scores.ini").find(Hex(c.stored)), std::string::npos);
    CScores again;
    ASSERT_TRUE(again.LoadScores());
    EXPECT_EQ(std::string(again.GetEntry(2, 0).name), c.stored);
    EXPECT_EQ(again.GetEntry(2, 0).score, 1500u);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, NameEntry,
    ::testing::Values(
        NameCase{"ENGLISH", "Ann O'Brien", "Ann O'Brien"},
        // "Šimon Ž€š": the Windows-1252 letters outside Latin-1, and Ł, which it lacks
        NameCase{"ENGLISH", "\xC5\xA0imon \xC5\x81\xC5\xBD\xE2\x82\xAC\xC5\xA1", "\x8Aimon \x8E\x80\x9A"},
        // "João Conceição"
        NameCase{"PORTUGUES", "Jo\xC3\xA3o Concei\xC3\xA7\xC3\xA3o", "Jo\xE3o Concei\xE7\xE3o"},
        // "Łukasz Żółć Śń"
        NameCase{"POLSKI", "\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87 \xC5\x9A\xC5\x84",
                 "\xA3ukasz \xAF\xF3\xB3\xE6 \x8C\xF1"},
        // "Ігор Євген ї"
        NameCase{"RUSSKIJ", "\xD0\x86\xD0\xB3\xD0\xBE\xD1\x80 \xD0\x84\xD0\xB2\xD0\xB3\xD0\xB5\xD0\xBD \xD1\x97",
                 "\xB2\xE3\xEE\xF0 \xAA\xE2\xE3\xE5\xED \xBF"},
        NameCase{"DEUTSCH", "J\xC3\xB6rg \xC3\x84\xC3\x9Flin-\xC3\x9C" "bel", "J\xF6rg \xC4\xDFlin-\xDC" "bel"},
        NameCase{"FRANCAIS", "Fran\xC3\xA7oise \xC5\x92il\xC3\xA9", "Fran\xE7oise \x8Cil\xE9"},
        NameCase{"ESPANOL", "\xC3\x8D\xC3\xB1igo Ib\xC3\xA1\xC3\xB1" "ez", "\xCD\xF1igo Ib\xE1\xF1" "ez"},
        NameCase{"ITALIANO", "Niccol\xC3\xB2 \xC3\x88 Citt\xC3\xA0", "Niccol\xF2 \xC8 Citt\xE0"},
        // "Жанна Ёлкина"
        NameCase{"RUSSKIJ", "\xD0\x96\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0 \xD0\x81\xD0\xBB\xD0\xBA\xD0\xB8\xD0\xBD\xD0\xB0",
                 "\xC6\xE0\xED\xED\xE0 \xA8\xEB\xEA\xE8\xED\xE0"}));

// Every letter of a language's alphabet can be typed into a name and has a glyph.
TEST(NameLetters, EveryLetterOfEachCodePageIsTypedAndDrawn) {
    lumoratest::ScratchFolder folder("letters");
    std::filesystem::copy_file(std::string(LUMORA_TEST_GAME_DIR) + "/language.ini", folder.PathOf("language.ini"));
    struct Alphabet {
        const char* language;
        std::vector<char32_t> letters;
    };
    std::vector<char32_t> latin, cyrillic, polish;
    for (char32_t c = 'A'; c <= 'Z'; ++c) latin.push_back(c), latin.push_back(c + 32);
    for (char32_t c = 0xC0; c <= 0xFF; ++c)
        if (c != 0xD7 && c != 0xF7) latin.push_back(c);
    for (char32_t c : {0x152, 0x153, 0x178}) latin.push_back(c);  // Œ œ Ÿ
    cyrillic = {0x401, 0x451};                                     // Ё ё
    for (char32_t c = 0x410; c <= 0x44F; ++c) cyrillic.push_back(c);
    for (char32_t c = 'A'; c <= 'Z'; ++c) polish.push_back(c), polish.push_back(c + 32);
    // Ą ą Ć ć Ę ę Ł ł Ń ń Ó ó Ś ś Ź ź Ż ż
    for (char32_t c : {0x104, 0x105, 0x106, 0x107, 0x118, 0x119, 0x141, 0x142, 0x143, 0x144, 0xD3, 0xF3, 0x15A,
                       0x15B, 0x179, 0x17A, 0x17B, 0x17C})
        polish.push_back(c);
    for (const Alphabet& a : {Alphabet{"DEUTSCH", latin}, Alphabet{"FRANCAIS", latin}, Alphabet{"ESPANOL", latin},
                              Alphabet{"ITALIANO", latin}, Alphabet{"PORTUGUES", latin}, Alphabet{"RUSSKIJ", cyrillic},
                              Alphabet{"POLSKI", polish}}) {
        SetLanguageName(a.language);
        const std::string page = LanguageCodePage();
        const std::string symbols = LanguageString("SymbolList");
        for (char32_t c : a.letters) {
            std::string utf8;
            if (c < 0x80) utf8 = std::string(1, static_cast<char>(c));
            else {
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
            CScores scores;
            scores.SetTable(0);
            ASSERT_TRUE(scores.AddScore(1));
            Type(scores, utf8, page);
            const std::string name = scores.GetEntry(0, 0).name;
            ASSERT_EQ(name.size(), 1u) << a.language << " U+" << std::hex << static_cast<unsigned>(c);
            EXPECT_NE(symbols.find(name[0]), std::string::npos)
                << a.language << " U+" << std::hex << static_cast<unsigned>(c) << " has no glyph";
        }
    }
    SetLanguageName("");
}

}  // namespace
