// INI files in every form Windows reads and writes them: 8-bit text, UTF-16 little and big
// endian behind their byte order mark, each with CR LF, LF or CR line ends. Every case
// gives the result Windows' own profile functions give for it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>

#include "FilesTestKit.h"
#include "files/Config.h"
#include "files/Ini.h"

using namespace lumora;

namespace {

enum class Enc { Ansi, Utf16Le, Utf16Be };

struct Form {
    Enc enc;
    const char* eol;
    const char* name;
};

const Form kForms[] = {
    {Enc::Ansi, "\r\n", "ANSI CRLF"},    {Enc::Ansi, "\n", "ANSI LF"},
    {Enc::Ansi, "\r", "ANSI CR"},        {Enc::Utf16Le, "\r\n", "UTF-16LE CRLF"},
    {Enc::Utf16Le, "\n", "UTF-16LE LF"}, {Enc::Utf16Le, "\r", "UTF-16LE CR"},
    {Enc::Utf16Be, "\r\n", "UTF-16BE CRLF"}, {Enc::Utf16Be, "\n", "UTF-16BE LF"},
    {Enc::Utf16Be, "\r", "UTF-16BE CR"},
};

// Code points of UTF-8 text (the test's own sources are UTF-8).
std::u32string CodePoints(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t v = extra ? (c & (0x3F >> extra)) : c;
        for (int k = 1; k <= extra; ++k) v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(v);
        i += extra + 1;
    }
    return out;
}

// Game text (8-bit, Latin-1 letters only in these cases) of UTF-8 text.
std::string Game(const std::string& utf8) {
    std::string out;
    for (char32_t c : CodePoints(utf8)) {
        EXPECT_LE(c, 0xFFu) << "not a Latin-1 letter in the game text of a case";
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// The bytes of a file holding lines (UTF-8 in the test) in the given form.
std::string FileOf(const std::vector<std::string>& lines, Enc enc, const std::string& eol) {
    std::string text;
    for (const auto& l : lines) text += l + eol;
    if (enc == Enc::Ansi) return Game(text);
    std::string out = enc == Enc::Utf16Le ? "\xFF\xFE" : "\xFE\xFF";
    auto unit = [&](char32_t u) {
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += enc == Enc::Utf16Le ? std::string{lo, hi} : std::string{hi, lo};
    };
    for (char32_t c : CodePoints(text)) {
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

class IniEncodingTest : public FilesFolderTest {};

struct Read {
    const char* section;
    const char* key;
    bool present;
    std::string value;  // UTF-8 here, Windows-1252 through the game's functions
};

struct ReadCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<Read> reads;
};

TEST_F(IniEncodingTest, ReadsAsWindowsDoesInEveryEncodingAndLineEnd) {
    const ReadCase cases[] = {
        {"a config.ini as Notepad saves it",
         {"[LANGUAGE]", "Name=DEUTSCH", "[OPTIONS]", "btnSound=1", "btnMusic=1"},
         {{"LANGUAGE", "Name", true, "DEUTSCH"}, {"OPTIONS", "btnMusic", true, "1"},
          {"options", "BTNSOUND", true, "1"}, {"OPTIONS", "Name", false, ""}}},
        {"letters beyond ASCII",
         {"[Français]", "Schlüssel=Grüße aus Köln"},
         {{"FRANÇAIS", "SCHLÜSSEL", true, "Grüße aus Köln"}, {"Français", "Schlussel", false, ""}}},
        {"a line without = is a key with an empty value, and the first key wins",
         {"[S]", "k", "k=later", "j=1"},
         {{"S", "k", false, ""}, {"S", "j", true, "1"}}},
        {"a line starting with ; is a key named with its ;",
         {"[S]", ";k=1", "; note"},
         {{"S", ";k", true, "1"}, {"S", "k", false, ""}, {"S", "; note", false, ""}}},
        {"Ctrl-Z is a blank around names and values",
         {"[S]", "\x1A" "k\x1A=\x1A v \x1A", "j=\x1A"},
         {{"S", "k", true, "v"}, {"S", "j", false, ""}}},
        {"quotes dropped, blanks inside kept",
         {"[S]", "k = \"  a b  \" ", "j='x'"},
         {{"S", "k", true, "  a b  "}, {"S", "j", true, "x"}}},
        {"the first ] ends a section name",
         {"[a]b]", "k=1"},
         {{"a", "k", true, "1"}, {"a]b", "k", false, ""}}},
        {"blank lines and a header without its bracket",
         {"", "[S]", "", "[T", "k=1", "[U]", "k=2"},
         {{"S", "k", true, "1"}, {"T", "k", false, ""}, {"U", "k", true, "2"}}},
    };
    for (const auto& form : kForms) {
        for (const auto& c : cases) {
            Put("config.ini", FileOf(c.lines, form.enc, form.eol));
            for (const auto& r : c.reads) {
                char slot[255];
                std::memset(slot, 0x5A, sizeof slot);
                const std::string section = Game(r.section), key = Game(r.key);
                EXPECT_EQ(ReadConfigString(section.c_str(), key.c_str(), slot), r.present)
                    << form.name << ": " << c.name << ": " << r.key;
                EXPECT_EQ(std::string(slot), Game(r.value)) << form.name << ": " << c.name << ": " << r.key;
            }
        }
    }
}

TEST_F(IniEncodingTest, SectionListAndParsedTableComeOutAsGameText) {
    for (const auto& form : kForms) {
        const std::string bytes =
            FileOf({"[Eins]", "a=1", "[Zwölf]", "Größe=groß", "[eins]"}, form.enc, form.eol);
        Put("sound.ini", bytes);
        EXPECT_EQ(IniSectionNames("sound.ini"),
                  (std::vector<std::string>{"Eins", Game("Zwölf")})) << form.name;
        ini::SectionTable table = ini::ParseAll(bytes);
        EXPECT_EQ(table[ini::FoldCase(Game("zwölf"))][ini::FoldCase(Game("größe"))], Game("groß"))
            << form.name;
    }
}

TEST_F(IniEncodingTest, CharactersWithoutAGameLetterReadAsQuestionMarks) {
    // UTF-16 holds letters the game's 8-bit text has no byte for; the 8-bit functions of
    // Windows give '?' for each. The euro sign has a byte of its own, 0x80.
    for (const auto& form : kForms) {
        if (form.enc == Enc::Ansi) continue;
        Put("t.ini", FileOf({"[S]", "k=Жx😀€"}, form.enc, form.eol));
        char slot[255];
        ASSERT_TRUE(IniReadString("t.ini", "S", "k", slot)) << form.name;
        EXPECT_STREQ(slot, "?x?\x80") << form.name;
    }
}

struct WriteCase {
    const char* name;
    std::vector<std::string> before;
    const char* section;
    const char* key;
    const char* value;  // UTF-8 here
    std::vector<std::string> after;
};

// Each write goes into a file of every form and leaves exactly the expected lines, in the
// file's own encoding and line ends; every other line stays as it was, letters beyond the
// game's 8-bit text included.
TEST_F(IniEncodingTest, WritesKeepTheFilesEncodingAndLineEnds) {
    const WriteCase cases[] = {
        {"a key updated in place",
         {"; Einstellungen", "[LANGUAGE]", "Name=ENGLISH", "", "[OPTIONS]", "btnMusic=1"},
         "LANGUAGE", "Name", "DEUTSCH",
         {"; Einstellungen", "[LANGUAGE]", "Name=DEUTSCH", "", "[OPTIONS]", "btnMusic=1"}},
        {"a new key after the section's last key",
         {"[LANGUAGE]", "Name=DEUTSCH", "[OPTIONS]", "btnMusic=1"}, "OPTIONS", "btnSound", "1",
         {"[LANGUAGE]", "Name=DEUTSCH", "[OPTIONS]", "btnMusic=1", "btnSound=1"}},
        {"a new section at the end", {"[A]", "x=1"}, "B", "y", "2", {"[A]", "x=1", "[B]", "y=2"}},
        {"a header as the only line (a lone CR in the CR form)", {"[HIGH SCORES]"}, "HIGH SCORES",
         "Data", "00AB10FFBA", {"[HIGH SCORES]", "Data=00AB10FFBA"}},
        {"a key without = is the key Windows replaces", {"[S]", "k", "j=1"}, "S", "k", "5",
         {"[S]", "k=5", "j=1"}},
        {"a ; key comes before the new key", {"[S]", "a=1", "; note", "[T]"}, "S", "b", "2",
         {"[S]", "a=1", "; note", "b=2", "[T]"}},
        {"leading blanks of a value are dropped", {"[S]", "k=1"}, "S", "k", " \t\x1A 5 ",
         {"[S]", "k=5 "}},
        {"letters beyond ASCII written", {"[S]", "k=1"}, "S", "Straße", "Größe",
         {"[S]", "k=1", "Straße=Größe"}},
    };
    for (const auto& form : kForms) {
        for (const auto& c : cases) {
            std::vector<std::string> before = c.before, after = c.after;
            if (form.enc != Enc::Ansi) {
                // UTF-16 keeps letters the game has no byte for, and a write keeps them too.
                before.insert(before.begin(), "; Жизнь 😀");
                after.insert(after.begin(), "; Жизнь 😀");
            }
            Put("config.ini", FileOf(before, form.enc, form.eol));
            const std::string section = Game(c.section), key = Game(c.key), value = Game(c.value);
            ASSERT_TRUE(WriteConfigString(section.c_str(), key.c_str(), value.c_str()))
                << form.name << ": " << c.name;
            EXPECT_EQ(Get("config.ini"), FileOf(after, form.enc, form.eol)) << form.name << ": " << c.name;
            char slot[255];
            EXPECT_TRUE(ReadConfigString(section.c_str(), key.c_str(), slot)) << form.name << ": " << c.name;
        }
    }
}

TEST_F(IniEncodingTest, NewFileIsWrittenWithCrLf) {
    ASSERT_TRUE(WriteConfigString("LANGUAGE", "Name", "ENGLISH"));
    ASSERT_TRUE(WriteConfigString("OPTIONS", "btnMusic", "1"));
    EXPECT_EQ(Get("config.ini"), "[LANGUAGE]\r\nName=ENGLISH\r\n[OPTIONS]\r\nbtnMusic=1\r\n");
}

TEST_F(IniEncodingTest, RecordsSurviveEveryFormAndAQuotedRecordIsRefused) {
    unsigned char record[6] = {1, 2, 3, 0xFE, 0x80, 0};
    for (const auto& form : kForms) {
        // The table written under a header that is the file's last line, in each form.
        Put("scores.ini", FileOf({"[HIGH SCORES]"}, form.enc, form.eol));
        ASSERT_TRUE(WriteProfileStruct("HIGH SCORES", "Data", record, sizeof record, "scores.ini"))
            << form.name;
        unsigned char back[6] = {};
        EXPECT_TRUE(ReadProfileStruct("HIGH SCORES", "Data", back, sizeof back, "scores.ini")) << form.name;
        EXPECT_EQ(std::memcmp(back, record, sizeof back), 0) << form.name;

        // Windows' record reader decodes the value as stored: quotation marks are no digits.
        Put("scores.ini", FileOf({"[HIGH SCORES]", "Data=\"010203FE800084\""}, form.enc, form.eol));
        unsigned char untouched[6] = {9, 9, 9, 9, 9, 9};
        EXPECT_FALSE(ReadProfileStruct("HIGH SCORES", "Data", untouched, 6, "scores.ini")) << form.name;
        EXPECT_EQ(untouched[0], 9) << form.name;
        Put("scores.ini", FileOf({"[HIGH SCORES]", "Data= 010203FE800084\x1A"}, form.enc, form.eol));
        EXPECT_TRUE(ReadProfileStruct("HIGH SCORES", "Data", back, 6, "scores.ini")) << form.name;
    }
}

TEST_F(IniEncodingTest, AWriteThatCannotBeReadBackIsRefused) {
    const std::string old = "[S]\r\nk=1\r\n";
    struct Bad {
        const char* section;
        const char* key;
    };
    const Bad bad[] = {{"a]b", "k"}, {"S", "a=b"}, {"S", "[k]"}, {"S", ""}};
    for (const auto& b : bad) {
        Put("t.ini", old);
        EXPECT_FALSE(IniWriteString("t.ini", b.section, b.key, "2")) << b.section << "/" << b.key;
        EXPECT_EQ(Get("t.ini"), old) << b.section << "/" << b.key;
    }
}

TEST_F(IniEncodingTest, StaleTemporaryFilesOfAKilledSaveGoAtTheNextSave) {
    Put("config.ini", "[S]\r\nk=1\r\n");
    const std::vector<std::string> stale = {".config.ini.tmp-4242-0", ".config.ini.tmp-1-17"};
    // Not ours: other names, and a file of another game file.
    const std::vector<std::string> kept = {".config.ini.tmp-x", "config.ini.tmp-1-2",
                                           ".scores.ini.tmp-1-2", ".config.ini.tmp-1-2-3"};
    for (const auto& n : stale) Put(n, "[S]\r\nk=half");
    for (const auto& n : kept) Put(n, "other");
    Put(".config.ini.tmp-99-1", "fresh");  // too new: could be a save under way
    Put(".config.ini.tmp-98-1", "locked");  // old, but its save holds its lock
    const time_t old = time(nullptr) - 60;
    const utimbuf times{old, old};
    for (const auto& n : stale) ASSERT_EQ(utime(PathOf(n).c_str(), &times), 0);
    for (const auto& n : kept) ASSERT_EQ(utime(PathOf(n).c_str(), &times), 0);
    ASSERT_EQ(utime(PathOf(".config.ini.tmp-98-1").c_str(), &times), 0);
    const int held = open(PathOf(".config.ini.tmp-98-1").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    ASSERT_TRUE(WriteConfigString("S", "k", "2"));
    close(held);
    EXPECT_TRUE(Exists(".config.ini.tmp-98-1"));

    for (const auto& n : stale) EXPECT_FALSE(Exists(n)) << n;
    for (const auto& n : kept) EXPECT_TRUE(Exists(n)) << n;
    EXPECT_TRUE(Exists(".config.ini.tmp-99-1"));
    EXPECT_EQ(Get("config.ini"), "[S]\r\nk=2\r\n");
}

}  // namespace
