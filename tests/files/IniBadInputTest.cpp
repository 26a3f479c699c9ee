// Damaged and hostile INI files: every read answers by the rules or as absent, never
// crashes and never writes past the caller's 255-byte slot.
#include <cstring>
#include <random>

#include "FilesTestKit.h"
#include "files/Config.h"
#include "files/Ini.h"

using namespace lumora;

namespace {

class IniBadInputTest : public FilesFolderTest {};

// The fixed seed gives the same bytes on each run, so a failure can be repeated. Line ends and
// equals signs may still occur in the noise; only the opening bracket is replaced, which keeps a
// section S from appearing by chance.
std::string Noise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(size, '\0');
    for (char& c : s) {
        c = static_cast<char>(random() & 0xFF);
        if (c == '[') c = '{';  // no chance of a section header in the noise
    }
    return s;
}

// Builds one section with the keys key0, key1 and so on. None of them is plain "k", so a search
// for k has to pass over the whole section.
std::string ManyLines(size_t count) {
    std::string s = "[S]\n";
    for (size_t i = 0; i < count; ++i) s += "key" + std::to_string(i) + "=value" + std::to_string(i) + "\n";
    return s;
}

// One damaged file and the answer expected from it. value is what fits the slot, at most 254
// characters and the terminator, while fullLength counts the uncut value. makeFile tells a missing
// file from an empty one.
struct BadCase {
    const char* name;
    bool makeFile;
    std::string text;
    const char* key;      // read from section "S"
    bool present;
    std::string value;    // expected through the 255-byte slot
    size_t fullLength;    // expected length through IniReadValue
};

TEST_F(IniBadInputTest, EveryReadAnswersByTheRulesOrAsAbsent) {
    // Has to outlive the table, because one row keeps a pointer into it as its key.
    const std::string longLine(100000, 'x');
    // The NUL row passes its length, 10, since the literal would otherwise end at the NUL. Its
    // value has 3 characters in full, but as a C string in the slot it reads "a". A lone quotation
    // mark stays part of the value, hence 5 characters for "open with its mark.
    const BadCase cases[] = {
        {"missing file", false, "", "k", false, "", 0},
        {"empty file", true, "", "k", false, "", 0},
        {"only line ends", true, "\n\r\n\r\r\n\n", "k", false, "", 0},
        {"only brackets and equals", true, "[\n]\n=\n[]\n==\n", "k", false, "", 0},
        {"binary noise", true, Noise(65536, 1), "k", false, "", 0},
        {"binary around a section", true, Noise(4096, 2) + "\n[S]\nk=v\n" + Noise(4096, 3), "k", true, "v", 1},
        {"NUL bytes in a value", true, std::string("[S]\nk=a\0b\n", 10), "k", true, "a", 3},
        {"lines without =", true, "[S]\nk\nkv\n; k=1\n", "k", false, "", 0},
        {"header without closing bracket", true, "[S\nk=v\n", "k", false, "", 0},
        {"value with one quotation mark", true, "[S]\nk=\"open\n", "k", true, "\"open", 5},
        {"line of 100000 characters before the key", true, "[S]\n" + longLine + "\nk=v\n", "k", true, "v", 1},
        {"value of 100000 characters", true, "[S]\nk=" + longLine + "\n", "k", true, std::string(254, 'x'), 100000},
        {"key of 100000 characters", true, "[S]\n" + longLine + "=1\nk=2\n", longLine.c_str(), true, "1", 1},
        {"enormous file, key at its end", true, ManyLines(400000) + "k=end\n", "k", true, "end", 3},
        {"enormous file, key missing", true, ManyLines(400000), "k", false, "", 0},
    };
    for (const auto& c : cases) {
        // The writes at the end of each round leave a file behind, which would spoil a row that
        // wants none.
        std::filesystem::remove(PathOf("bad.ini"));
        if (c.makeFile) Put("bad.ini", c.text);

        // 64 bytes beyond the 255 the reader may use act as a guard: they are filled with 0x5A and
        // must still hold it after the read.
        char slot[255 + 64];
        std::memset(slot, 0x5A, sizeof slot);
        EXPECT_EQ(IniReadString("bad.ini", "S", c.key, slot), c.present) << c.name;
        // For absent keys this expects an empty string, so the reader must terminate the slot even
        // when it finds nothing.
        EXPECT_EQ(std::string(slot), c.value) << c.name;
        bool guard = true;
        for (size_t i = 255; i < sizeof slot; ++i) guard = guard && slot[i] == 0x5A;
        EXPECT_TRUE(guard) << c.name;

        std::string full;
        EXPECT_EQ(IniReadValue("bad.ini", "S", c.key, full), c.present) << c.name;
        EXPECT_EQ(full.size(), c.fullLength) << c.name;

        unsigned char record[8] = {7, 7, 7, 7, 7, 7, 7, 7};
        // None of these values is a valid record, so the read fails for present keys as well. The
        // first and last bytes, 7 + 7 = 14, stand as a sample for a buffer left alone.
        EXPECT_FALSE(ReadProfileStruct("S", c.key, record, sizeof record, "bad.ini")) << c.name;
        EXPECT_EQ(record[0] + record[7], 14) << c.name;

        // Section listing and a write survive the same files.
        (void)IniSectionNames("bad.ini");
        // The write has to work on the damaged content too, create the missing file, and add
        // section S where there is none; the read after it proves the key can be found.
        EXPECT_TRUE(IniWriteString("bad.ini", "S", "written", "yes")) << c.name;
        EXPECT_TRUE(IniReadString("bad.ini", "S", "written", slot)) << c.name;
        EXPECT_STREQ(slot, "yes") << c.name;
    }
}

TEST_F(IniBadInputTest, NullArgumentsReadAsAbsent) {
    Put("t.ini", "[S]\nk=v\n");
    char slot[255] = "untouched";
    EXPECT_FALSE(IniReadString("t.ini", nullptr, "k", slot));
    // A null section still clears the slot, as an ordinary absent key does.
    EXPECT_STREQ(slot, "");
    EXPECT_FALSE(IniReadString("t.ini", "S", nullptr, slot));
    // Section and key exist here, so the null buffer alone is the reason for the false.
    EXPECT_FALSE(IniReadString("t.ini", "S", "k", nullptr));
    EXPECT_FALSE(IniWriteString("t.ini", nullptr, "k", "v"));
    // The refused write must leave the file byte for byte as it was.
    EXPECT_EQ(Get("t.ini"), "[S]\nk=v\n");
}

}  // namespace
