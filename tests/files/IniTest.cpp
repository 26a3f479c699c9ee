/*
 * Pins down the INI rules at two levels: the ini:: functions, which take a whole file as a string
 * and return a new string or the values found, and the Ini... functions, which do the same to a
 * file in the test's own folder. Rule tables run first, one row per rule, and what ini::SetValue
 * writes is read back with ini::FindValue so that both sides must agree on the rules. The file
 * tests then look at what a write leaves behind: the content, and mostly the folder listing too,
 * where a leftover temporary file would show. The last tests cover byte records stored as hex text
 * and the reading of one key across sections.
 */
#include "files/Ini.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "FilesTestKit.h"
#include "FilesUnprivilegedTestKit.h"

using namespace lumora;

namespace {

// Tests that touch the disk use this fixture for its folder; those that only turn one string into
// another are plain TESTs and need none.
class IniTest : public FilesFolderTest {};

// Reads through IniReadString into a 255-byte slot with guard bytes after it.
struct GuardedRead {
    bool present = false;
    std::string value;
    // Starts true and is only ever and-ed, so a single changed guard byte makes it false for good.
    bool guardIntact = true;
};

// The returned value is taken as a C string even when the key is absent, so IniReadString must
// terminate the buffer in that case too.
GuardedRead ReadGuarded(const std::string& file, const char* section, const char* key) {
    char buffer[255 + 32];
    // A non-zero fill makes both mistakes visible: a missing terminator is not hidden by zeros
    // already there, and a stray zero written past the slot changes a guard byte.
    std::memset(buffer, 0x5A, sizeof buffer);
    GuardedRead r;
    r.present = IniReadString(file, section, key, buffer);
    r.value = buffer;
    // Bytes 0 to 254 are the slot; the 32 from index 255 on must still hold the fill.
    for (size_t i = 255; i < sizeof buffer; ++i) r.guardIntact = r.guardIntact && buffer[i] == 0x5A;
    return r;
}

// One lookup in one file text. In the rows below an absent key goes with an empty value, because
// an empty value counts as absent.
struct ReadCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    bool present;
    std::string value;
};

TEST_F(IniTest, ReadsByTheProfileRules) {
    // Some rows differ by one detail. Of ""x"" only the outer pair goes, leaving "x" in its
    // quotes. An unclosed [T opens no section, so the j=2 after it still belongs to S. A repeated
    // [s] is not merged with the first [S], so its j is not found. 300 characters come back as
    // 254, which with the terminator fill the 255-byte slot exactly.
    const ReadCase cases[] = {
        {"names ignore letter case", "[Options]\nbtnSound=1\n", "OPTIONS", "BTNSOUND", true, "1"},
        {"blanks around = and value", "[S]\n  key \t=\t  value  \n", "S", "key", true, "value"},
        {"blanks inside a header", "[ Beta ]\nk=v\n", "Beta", "k", true, "v"},
        {"asked names are trimmed", "[S]\nk=v\n", " S ", "\tk ", true, "v"},
        {"value split at first =", "[S]\nk=a=b\n", "S", "k", true, "a=b"},
        {"inner blanks kept", "[S]\nk=a  b\n", "S", "k", true, "a  b"},
        {"double quotes dropped", "[S]\nk=\"  a b  \"\n", "S", "k", true, "  a b  "},
        {"single quotes dropped", "[S]\nk='x'\n", "S", "k", true, "x"},
        {"one pair only", "[S]\nk=\"\"x\"\"\n", "S", "k", true, "\"x\""},
        {"quote on the left only", "[S]\nk=\"abc\n", "S", "k", true, "\"abc"},
        {"quote on the right only", "[S]\nk=abc'\n", "S", "k", true, "abc'"},
        {"mismatched quotes kept", "[S]\nk=\"abc'\n", "S", "k", true, "\"abc'"},
        {"lone quote kept", "[S]\nk=\"\n", "S", "k", true, "\""},
        {"empty value is absent", "[S]\nk=\n", "S", "k", false, ""},
        {"blank value is absent", "[S]\nk=  \t \n", "S", "k", false, ""},
        {"empty quotes are absent", "[S]\nk=\"\"\n", "S", "k", false, ""},
        {"line without = is a key without value", "[S]\nk\n", "S", "k", false, ""},
        {"line starting with ; is a key", "[S]\n;k=1\n", "S", ";k", true, "1"},
        {"first of two keys", "[S]\nk=1\nK=2\n", "S", "k", true, "1"},
        {"first of two keys even when empty", "[S]\nk=\nk=2\n", "S", "k", false, ""},
        {"first of two sections", "[S]\nk=1\n[s]\nk=2\nj=3\n", "S", "k", true, "1"},
        {"second section not read", "[S]\nk=1\n[s]\nk=2\nj=3\n", "S", "j", false, ""},
        {"unclosed header is no section", "[S]\nk=1\n[T\nj=2\n", "T", "j", false, ""},
        {"unclosed header keeps section", "[S]\nk=1\n[T\nj=2\n", "S", "j", true, "2"},
        {"keys before first section", "k=1\n[S]\nj=2\n", "S", "k", false, ""},
        {"key of another section", "[A]\nk=1\n[B]\nj=2\n", "B", "k", false, ""},
        {"CRLF line ends", "[S]\r\nk=v\r\nj=w\r\n", "S", "k", true, "v"},
        {"CRLF last line", "[S]\r\nk=v\r\nj=w\r\n", "S", "j", true, "w"},
        {"mixed line ends", "[S]\nk=v\r\nj=w\n", "S", "k", true, "v"},
        {"no line end at the end", "[S]\nk=v", "S", "k", true, "v"},
        {"byte order mark", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", true, "v"},
        {"300 characters read as 254", "[S]\nk=" + std::string(300, 'x') + "\n", "S", "k", true,
         std::string(254, 'x')},
    };
    for (const auto& c : cases) {
        Put("t.ini", c.text);
        GuardedRead r = ReadGuarded("t.ini", c.section, c.key);
        EXPECT_EQ(r.present, c.present) << c.name;
        EXPECT_EQ(r.value, c.value) << c.name;
        EXPECT_TRUE(r.guardIntact) << c.name;
    }
}

// One ini::SetValue call: the text before, the arguments, and the exact text expected after, line
// ends included.
struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST(IniSetValue, UpdatesInPlaceKeepingEveryOtherLine) {
    // Line ends follow the text: an updated line keeps its own, an added line takes the style in
    // use, and a text without a line end gets CR LF. A new key goes below the last key line of its
    // section. A ; line counts as one and a blank line does not, so b=2 lands after "; note" but
    // before the empty line.
    const WriteCase cases[] = {
        {"update keeps comments and sections",
         "; top\n[S]\n; about k\nk=old\nj=2\n\n[T]\nk=x\n", "s", "K", "new",
         "; top\n[S]\n; about k\nk=new\nj=2\n\n[T]\nk=x\n"},
        {"key keeps its spelling and indent", "[s]\n  Key = old\n", "S", "key", "v", "[s]\n  Key=v\n"},
        {"new key after the section's last key line", "[S]\na=1\n; note\n\n[T]\n", "S", "b", "2",
         "[S]\na=1\n; note\nb=2\n\n[T]\n"},
        {"new key in an empty section", "[S]\n[T]\n", "S", "b", "2", "[S]\nb=2\n[T]\n"},
        {"new section appended", "[S]\na=1", "T", "b", "2", "[S]\na=1\n[T]\nb=2\n"},
        {"header as last line", "[S]", "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"empty file", "", "LANGUAGE", "Name", "ENGLISH", "[LANGUAGE]\r\nName=ENGLISH\r\n"},
        {"CRLF update", "[S]\r\na=1\r\n", "S", "a", "2", "[S]\r\na=2\r\n"},
        {"CRLF new key", "[S]\r\na=1\r\n", "S", "b", "3", "[S]\r\na=1\r\nb=3\r\n"},
        {"CRLF new section", "[S]\r\na=1\r\n", "T", "b", "3", "[S]\r\na=1\r\n[T]\r\nb=3\r\n"},
        {"mixed line ends keep their own", "[S]\r\na=1\nb=2\r\n", "S", "a", "9", "[S]\r\na=9\nb=2\r\n"},
        {"first of two keys written", "[S]\nk=1\nk=2\n", "S", "k", "9", "[S]\nk=9\nk=2\n"},
        {"first of two sections written", "[S]\na=1\n[S]\nb=1\n", "S", "b", "2",
         "[S]\na=1\nb=2\n[S]\nb=1\n"},
        {"value ends at a line break", "[S]\nk=1\n", "S", "k", "2\n[X]\ny=3", "[S]\nk=2\n"},
        {"key before first section untouched", "k=1\n[S]\n", "S", "k", "2", "k=1\n[S]\nk=2\n"},
    };
    for (const auto& c : cases) {
        std::string after = ini::SetValue(c.before, c.section, c.key, c.value);
        EXPECT_EQ(after, c.after) << c.name;
        std::string read;
        // A value is stored only up to its first line break, so "2\n[X]\ny=3" must read back as 2.
        // Without a break, find gives npos and substr keeps the whole value.
        std::string expected = std::string(c.value).substr(0, std::string(c.value).find('\n'));
        // The lookup takes the first match, so with two equal keys or sections this also proves
        // that the write went to the one that is read.
        EXPECT_TRUE(ini::FindValue(after, c.section, c.key, read)) << c.name;
        EXPECT_EQ(read, expected) << c.name;
    }
}

// The final true asks for removal. The key of the same name in [T] stays, and removing a key that
// is not there returns the text unchanged.
TEST(IniSetValue, RemovesOnlyTheKey) {
    EXPECT_EQ(ini::SetValue("[S]\na=1\nb=2\n[T]\na=3\n", "S", "a", "", true), "[S]\nb=2\n[T]\na=3\n");
    EXPECT_EQ(ini::SetValue("[S]\nb=2\n", "S", "a", "", true), "[S]\nb=2\n");
}

TEST(IniSectionNames, ListsEachSectionOnceInFileOrder) {
    // Beta is listed trimmed and [BETA] is its repeat; [Gamma lacks its bracket and is no section;
    // [] counts as a section with an empty name; text after the bracket of [Delta] is ignored.
    EXPECT_EQ(ini::SectionNames("k=0\n[ Beta ]\n[alpha]\n[BETA]\n[Gamma\n[]\n[Delta]x\n"),
              (std::vector<std::string>{"Beta", "alpha", "", "Delta"}));
}

TEST_F(IniTest, WriteCreatesFileAndKeepsOtherKeys) {
    ASSERT_TRUE(IniWriteString("config.ini", "OPTIONS", "btnSound", "1"));
    ASSERT_TRUE(IniWriteString("config.ini", "LANGUAGE", "Name", "ENGLISH"));
    // Matches the first write in another letter case, so it must change that line in place, keep
    // the spelling btnSound, and add neither a second key nor a second section.
    ASSERT_TRUE(IniWriteString("config.ini", "options", "BTNSOUND", "0"));
    EXPECT_EQ(Get("config.ini"), "[OPTIONS]\r\nbtnSound=0\r\n[LANGUAGE]\r\nName=ENGLISH\r\n");
    EXPECT_EQ(ReadGuarded("config.ini", "Options", "btnsound").value, "0");
    EXPECT_EQ(IniSectionNames("config.ini"), (std::vector<std::string>{"OPTIONS", "LANGUAGE"}));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(Listing(), std::vector<std::string>{"config.ini"});
}

TEST_F(IniTest, SeveralLinesAreOneWriteAllOrNothing) {
    Put("config.ini", "[KEYS]\r\nPause=P\r\nDrop=Space\r\n[OPTIONS]\r\nbtnSound=1\r\n");
    // A nullptr value removes its key: Drop goes, while the two new keys are added after the
    // section's existing ones.
    ASSERT_TRUE(IniWriteStrings("config.ini", "keys", {{"MoveLeft", "A"}, {"MoveRight", "Right"}, {"Drop", nullptr}}));
    EXPECT_EQ(Get("config.ini"),
              "[KEYS]\r\nPause=P\r\nMoveLeft=A\r\nMoveRight=Right\r\n[OPTIONS]\r\nbtnSound=1\r\n");
    // One line that could not be read back refuses the whole write: the good line before it
    // is not written either.
    const std::string before = Get("config.ini");
    // Written as it stands, the second entry would give the line Hold=Down=X, which reads back as
    // key Hold with value Down=X, since the first = splits a line.
    EXPECT_FALSE(IniWriteStrings("config.ini", "KEYS", {{"Rotate", "Up"}, {"Hold=Down", "X"}}));
    EXPECT_EQ(Get("config.ini"), before);
    EXPECT_FALSE(IniWriteStrings("config.ini", "KEYS", {}));
    EXPECT_EQ(Listing(), std::vector<std::string>{"config.ini"});
}

TEST_F(IniTest, WriteFindsTheFileUnderAnotherLetterCase) {
    Put("CONFIG.INI", "[OPTIONS]\r\nbtnMusic=1\r\n");
    // On a file system that tells letter case apart, opening the plain name would miss the file
    // and create a second one; the listing below rules that out.
    ASSERT_TRUE(IniWriteString("config.ini", "OPTIONS", "btnMusic", "0"));
    EXPECT_EQ(Get("CONFIG.INI"), "[OPTIONS]\r\nbtnMusic=0\r\n");
    EXPECT_EQ(Listing(), std::vector<std::string>{"CONFIG.INI"});
}

TEST_F(IniTest, WriteReplacesTheFileKeepingModeAndLinks) {
    Put("real.ini", "[S]\nk=1\n");
    // A mode other than the 0644 a new file gets under the common umask 022, so a replacement that
    // forgot to copy the mode would show.
    ASSERT_EQ(chmod(PathOf("real.ini").c_str(), 0640), 0);
    ASSERT_EQ(symlink("real.ini", PathOf("config.ini").c_str()), 0);
    struct stat before {};
    ASSERT_EQ(stat(PathOf("real.ini").c_str(), &before), 0);

    ASSERT_TRUE(IniWriteString("config.ini", "S", "k", "2"));

    // The write has to resolve the link first: a rename onto config.ini itself would put a regular
    // file in place of the link and leave real.ini with the old value.
    EXPECT_TRUE(std::filesystem::is_symlink(PathOf("config.ini")));
    EXPECT_EQ(Get("real.ini"), "[S]\nk=2\n");
    struct stat after {};
    ASSERT_EQ(stat(PathOf("real.ini").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // Replaced, not rewritten in place: a reader holding the old file keeps the old bytes.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"config.ini", "real.ini"}));
}

TEST_F(IniTest, FailedWriteLeavesTheOldFileIntact) {
    Put("config.ini", "[S]\nk=1\n");
    // The file stays writable; only the folder is not.
    const auto run = lumoratest::RunWherePermissionsBind(dir_, [&]() -> std::string {
        // Creating or renaming a file needs write permission on the folder, so replacement must
        // fail here. A fallback that wrote into the still writable config.ini would succeed and be
        // caught.
        if (chmod(dir_.c_str(), 0555) != 0) return "cannot make the folder read-only";
        std::string failure;
        if (IniWriteString("config.ini", "S", "k", "2")) failure += "the write to config.ini reported success; ";
        if (IniWriteString("other.ini", "S", "k", "2")) failure += "the write to a new other.ini reported success; ";
        // Reached whether or not the writes failed as expected, because the checks above collect
        // text instead of returning; a folder left read-only could not have its files deleted.
        if (chmod(dir_.c_str(), 0755) != 0) failure += "cannot make the folder writable again";
        return failure;
    });
    if (!run.ran) GTEST_SKIP() << "permissions cannot be made to bind: " << run.why;
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(Get("config.ini"), "[S]\nk=1\n");
    EXPECT_EQ(Listing(), std::vector<std::string>{"config.ini"});
}

TEST_F(IniTest, WriteCutShortLeavesTheOldFileIntact) {
    // A file-size limit makes the write of the new content fail part way, as a full disk would.
    const std::string old = "[S]\nk=1\n";
    Put("config.ini", old);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Crossing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets write
    // fail with an error instead, so this must come before the limit is set.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges. The 5000-character value cannot fit in 1000 bytes.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit is lifted, since the limit holds for the
    // whole process, including test output sent to a file.
    const bool written = IniWriteString("config.ini", "S", "big", std::string(5000, 'x').c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(Get("config.ini"), old);
    EXPECT_EQ(Listing(), std::vector<std::string>{"config.ini"});
}

TEST_F(IniTest, UnreadableFileIsNotOverwritten) {
    // A directory under the file's name cannot be read as a file, whatever the user's rights. The
    // write must report failure and not take it for a missing file to be created.
    std::filesystem::create_directory(PathOf("config.ini"));
    EXPECT_FALSE(IniWriteString("config.ini", "S", "k", "2"));
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("config.ini")));
}

TEST(IniStruct, EncodesBytesAsUpperHexWithChecksum) {
    const unsigned char data[] = {0x00, 0xAB, 0x10, 0xFF};
    // Sum 0x1BA: the checksum is its low byte.
    EXPECT_EQ(IniEncodeStruct(data, sizeof data), "00AB10FFBA");
    unsigned char back[4] = {};
    // The size counts the data bytes alone: 4 bytes need 10 digits, the last two being the
    // checksum.
    ASSERT_TRUE(IniDecodeStruct("00AB10FFBA", back, 4));
    EXPECT_EQ(std::memcmp(back, data, 4), 0);
    ASSERT_TRUE(IniDecodeStruct("00ab10ffba", back, 4));
    EXPECT_EQ(std::memcmp(back, data, 4), 0);
}

TEST(IniStruct, RejectsDamagedTextAndLeavesDataUntouched) {
    // The decoder expects exactly 10 digits for 4 bytes. The changed digit in 00AB11FFBA raises
    // the sum to 0x1BB, whose low byte BB no longer matches BA.
    const char* bad[] = {
        "00AB10FF",      // checksum missing
        "00AB10FFBA0",   // odd length
        "00AB10FFBA00",  // one byte too many
        "00AB11FFBA",    // one digit changed: checksum fails
        "00AB10FFBB",    // checksum changed
        "00AG10FFBA",    // not a hex digit
        " 0AB10FFBA",    // blank inside
        "",
    };
    for (const char* text : bad) {
        unsigned char data[4] = {1, 2, 3, 4};
        EXPECT_FALSE(IniDecodeStruct(text, data, 4)) << text;
        // 1+2+3+4 is 10. A decoder that stored bytes before checking the sum would leave
        // 0+171+16+255, so the check has to come before the first store.
        EXPECT_EQ(data[0] + data[1] + data[2] + data[3], 10) << text;
    }
}

}  // namespace

// The one-pass reading of a key in every section agrees with the lookup of each, on the
// rules that make them differ most easily: a repeated section, a repeated or empty key,
// letter case, blanks, quotes, keys before any section, a header without its bracket.
TEST(IniSectionValues, AgreeWithTheLookupOfEachSection) {
    // What each section must give: A its first key without quotes, b an empty value because its
    // first key is empty, C the key after the unclosed [C, D its value unquoted. The second [a]
    // adds no entry.
    const std::string text =
        "Locale=before\n"
        "[A]\nlocale = 'a1' \nLocale=a2\n"
        "[ b ]\nLOCALE=\nLocale=b2\n"
        "[C]\nother=1\n[C\nLocale=inside\n"
        "[a]\nLocale=again\n"
        "[D]\r\n  Locale  =  \"d\"  \r\n";
    const auto values = ini::SectionValues(text, "Locale");
    std::vector<std::string> names;
    for (const auto& [section, value] : values) {
        names.push_back(section);
        std::string expected;
        // The result is ignored on purpose: for b the lookup finds no value, and expected, empty
        // from the start, is then what the pair must hold.
        ini::FindValue(text, section, "Locale", expected);
        EXPECT_EQ(value, expected) << section;
    }
    EXPECT_EQ(names, ini::SectionNames(text));
    // The literal list catches a mistake that both ways of reading might share, which comparing
    // them with each other cannot.
    EXPECT_EQ(values, (std::vector<std::pair<std::string, std::string>>{{"A", "a1"}, {"b", ""}, {"C", "inside"}, {"D", "d"}}));
}

