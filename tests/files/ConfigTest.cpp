/*
 * Checks how settings and binary records are stored in INI files and read back, using a fresh
 * folder for each test. Most tests write through the config functions and then look either at the
 * raw file text or at what the readers return. Reads leave numeric defaults alone when a value is
 * absent, and refused or failed saves must leave the old file as it was. The log is part of the
 * contract: the tests for refused names and failed saves start a new log first and then search it
 * for the warning.
 */
#include "files/Config.h"

#include <sys/resource.h>

#include <climits>
#include <csignal>
#include <cstring>

#include "FilesTestKit.h"
#include "files/Log.h"

using namespace lumora;

namespace {

class ConfigTest : public FilesFolderTest {};

TEST_F(ConfigTest, MissingFileReadsAsAbsentAndFirstWriteCreatesIt) {
    // The old text shows that a failed string read empties the buffer. Numeric reads behave
    // differently: f and i below keep what the caller put in, so callers can preload a default.
    char value[255] = "stale";
    EXPECT_FALSE(ReadConfigString("LANGUAGE", "Name", value));
    EXPECT_STREQ(value, "");
    float f = 0.5f;
    int i = 7;
    EXPECT_FALSE(ReadConfigFloat("OPTIONS", "MusicVolume", f));
    EXPECT_FALSE(ReadConfigInt("OPTIONS", "btnBlocksType", i));
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(i, 7);
    // Reading must not create the file; only the write below does.
    EXPECT_FALSE(Exists("config.ini"));

    ASSERT_TRUE(WriteConfigString("LANGUAGE", "Name", "ENGLISH"));
    // A file made from nothing gets CRLF line ends. The read after it uses lower-case names, since
    // sections and keys match without regard to case.
    EXPECT_EQ(Get("config.ini"), "[LANGUAGE]\r\nName=ENGLISH\r\n");
    EXPECT_TRUE(ReadConfigString("language", "name", value));
    EXPECT_STREQ(value, "ENGLISH");
}

TEST_F(ConfigTest, NumbersReadTheirLeadingDecimalPart) {
    // Parsing stops at the first character that does not fit: "  12abc" gives 12 and "0x10" gives
    // 0. Integers drop the fraction towards zero, so "-1.9" is -1, but an exponent counts, so
    // "2.5e1" is 25. Too large values clamp to INT_MAX or INT_MIN. Text without a number is
    // present and reads as 0, while an empty value counts as absent.
    struct Case {
        const char* text;
        bool present;
        float asFloat;
        int asInt;
    } cases[] = {
        {"0.750000", true, 0.75f, 0},
        {"1", true, 1.0f, 1},
        {"1.9", true, 1.9f, 1},
        {"-1.9", true, -1.9f, -1},
        {"  12abc", true, 12.0f, 12},
        {"abc", true, 0.0f, 0},
        {"\"0.5\"", true, 0.5f, 0},
        {"2.5e1", true, 25.0f, 25},
        {"0x10", true, 0.0f, 0},
        {"99999999999", true, 99999999999.0f, INT_MAX},
        {"-99999999999", true, -99999999999.0f, INT_MIN},
        {"", false, 42.0f, 42},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteConfigString("OPTIONS", "value", c.text));
        // 42 is the default that must survive the empty value, and it matches no other row, so an
        // output left unwritten is noticed.
        float f = 42.0f;
        int i = 42;
        EXPECT_EQ(ReadConfigFloat("OPTIONS", "value", f), c.present) << c.text;
        EXPECT_EQ(ReadConfigInt("OPTIONS", "value", i), c.present) << c.text;
        EXPECT_FLOAT_EQ(f, c.asFloat) << c.text;
        EXPECT_EQ(i, c.asInt) << c.text;
    }
}

TEST_F(ConfigTest, NumbersAreWrittenTheWayTheGameStoresThem) {
    ASSERT_TRUE(WriteConfigFloat("OPTIONS", "sldMusic", 0.75f));
    ASSERT_TRUE(WriteConfigInt("OPTIONS", "btnBlocksType", 3));
    ASSERT_TRUE(WriteConfigInt("OPTIONS", "btnSound", 1));
    // The second write to the same key has to replace the 1 on its line, not add another line.
    ASSERT_TRUE(WriteConfigInt("OPTIONS", "btnSound", 0));
    EXPECT_EQ(Get("config.ini"), "[OPTIONS]\r\nsldMusic=0.750000\r\nbtnBlocksType=3\r\nbtnSound=0\r\n");
}

TEST_F(ConfigTest, RecordsRoundTripAndFailOnDamage) {
    unsigned char record[40];
    // The step 37 is odd, so the 40 bytes all differ modulo 256 (5, 42, 79 and so on, with 264
    // wrapping to 8). A swapped or shifted byte cannot go unnoticed.
    for (unsigned i = 0; i < sizeof record; ++i) record[i] = static_cast<unsigned char>(i * 37 + 5);
    ASSERT_TRUE(WriteProfileStruct("REC", "Data", record, sizeof record, "rec.ini"));
    unsigned char back[40] = {};
    ASSERT_TRUE(ReadProfileStruct("rec", "data", back, sizeof back, "rec.ini"));
    EXPECT_EQ(std::memcmp(back, record, sizeof record), 0);

    // A record of another size does not read.
    unsigned char shorter[39] = {};
    EXPECT_FALSE(ReadProfileStruct("REC", "Data", shorter, sizeof shorter, "rec.ini"));

    // One changed digit breaks the checksum; the buffer keeps its content.
    std::string text = Get("rec.ini");
    // The seventh character after the equals sign, well inside the record. A '0' becomes '1' and
    // anything else becomes '0', so the text changes whatever stood there.
    size_t digit = text.find('=') + 7;
    text[digit] = text[digit] == '0' ? '1' : '0';
    Put("rec.ini", text);
    unsigned char kept[40];
    // A pattern to compare with afterwards: a reader that filled the buffer before checking the
    // sum would disturb it.
    std::memset(kept, 0xEE, sizeof kept);
    EXPECT_FALSE(ReadProfileStruct("REC", "Data", kept, sizeof kept, "rec.ini"));
    for (unsigned char b : kept) EXPECT_EQ(b, 0xEE);
}

}  // namespace

namespace {

// Names that cannot be keys are refused and leave config.ini as it was; the refusal is logged.
TEST_F(ConfigTest, NamesThatCannotBeKeysAreNeverWritten) {
    const std::string before = "[OPTIONS]\nMusic=1\n";
    Put("config.ini", before);
    // Written as it stands, the first key would close its line and open a [LANGUAGE] section with
    // a Name entry of its own. "a=b" would read back as key a, and brackets could pass for a
    // header.
    struct Case {
        const char* section;
        const char* key;
    } cases[] = {
        {"OPTIONS", "btn\n[LANGUAGE]\nName"}, {"OPTIONS", "btn\r"}, {"OPTIONS", "a=b"},
        {"OPTIONS", "[x"},                    {"OPTIONS", "x]"},    {"OPTIONS", ""},
        {"OPT\nIONS", "key"},                 {"[OPTIONS]", "key"}, {"OPTIONS", nullptr},
    };
    for (const auto& c : cases) {
        // A new log for each case keeps a warning from an earlier case from satisfying the search
        // below.
        WriteLog("start", LogNewFile);
        EXPECT_FALSE(WriteConfigString(c.section, c.key, "1")) << (c.key ? c.key : "null");
        EXPECT_FALSE(WriteConfigInt(c.section, c.key, 2)) << (c.key ? c.key : "null");
        EXPECT_EQ(Get("config.ini"), before) << (c.key ? c.key : "null");
        EXPECT_NE(Get("applog.htm").find("is no usable name; not saved"), std::string::npos)
            << (c.key ? c.key : "null");
    }
    EXPECT_TRUE(WriteConfigString("OPTIONS", "btnSound", "0"));
    // The new key goes to the end of its section and takes over the file's plain LF line ends,
    // unlike the CRLF of a newly created file.
    EXPECT_EQ(Get("config.ini"), before + "btnSound=0\n");
}

// A save that fails (here a full disk, as a file-size limit) says so in the log and leaves
// the old file; the next save, once there is room, is written.
TEST_F(ConfigTest, AFailedSaveIsLoggedAndTheNextSaveTriesAgain) {
    // The 3000 dashes make the file larger than the 2048-byte limit set below, so even a
    // one-character change cannot be saved. The 3600-byte record exceeds it too.
    const std::string before = "[OPTIONS]\n; " + std::string(3000, '-') + "\nMusic=1\n";
    Put("config.ini", before);
    unsigned char record[3600];
    for (unsigned i = 0; i < sizeof record; ++i) record[i] = static_cast<unsigned char>(i);
    WriteLog("start", LogNewFile);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, the write
    // fails with an error that the save can report.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered; with the hard limit untouched, the old value can be set
    // again without privileges.
    small.rlim_cur = 2048;  // room for the log, not for the files
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The results are kept and checked later, so no assertion runs or returns while the limit is
    // in force.
    const bool configSaved = WriteConfigString("OPTIONS", "Music", "0");
    const bool recordSaved = WriteProfileStruct("HIGH SCORES", "Data", record, sizeof record, "scores.ini");
    // The limit is lifted before the handler comes back, so no write meets the small limit with
    // the signal active again.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(configSaved);
    EXPECT_FALSE(recordSaved);
    EXPECT_EQ(Get("config.ini"), before);
    EXPECT_FALSE(Exists("scores.ini"));
    const std::string log = Get("applog.htm");
    EXPECT_NE(log.find("WARNING: could not save config.ini (OPTIONS/Music)"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING: could not save scores.ini (HIGH SCORES/Data)"), std::string::npos) << log;

    ASSERT_TRUE(WriteConfigString("OPTIONS", "Music", "0"));
    ASSERT_TRUE(WriteProfileStruct("HIGH SCORES", "Data", record, sizeof record, "scores.ini"));
    // Starts at the old value, so the 0 has to come from the file.
    int music = 1;
    EXPECT_TRUE(ReadConfigInt("OPTIONS", "Music", music));
    EXPECT_EQ(music, 0);
    unsigned char back[3600] = {};
    EXPECT_TRUE(ReadProfileStruct("HIGH SCORES", "Data", back, sizeof back, "scores.ini"));
    EXPECT_EQ(std::memcmp(back, record, sizeof record), 0);
    // No stray temporary files are left by the failed attempts.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"applog.htm", "config.ini", "scores.ini"}));
}

}  // namespace
