#include "files/Config.h"

#include <climits>
#include <cstring>

#include "FilesFolderTest.h"

namespace {

class ConfigTest : public FilesFolderTest {};

TEST_F(ConfigTest, MissingFileReadsAsAbsentAndFirstWriteCreatesIt) {
    char value[255] = "stale";
    EXPECT_FALSE(ReadConfigString("LANGUAGE", "Name", value));
    EXPECT_STREQ(value, "");
    float f = 0.5f;
    int i = 7;
    EXPECT_FALSE(ReadConfigFloat("OPTIONS", "MusicVolume", f));
    EXPECT_FALSE(ReadConfigInt("OPTIONS", "btnBlocksType", i));
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(Exists("config.ini"));

    ASSERT_TRUE(WriteConfigString("LANGUAGE", "Name", "ENGLISH"));
    EXPECT_EQ(Get("config.ini"), "[LANGUAGE]\r\nName=ENGLISH\r\n");
    EXPECT_TRUE(ReadConfigString("language", "name", value));
    EXPECT_STREQ(value, "ENGLISH");
}

TEST_F(ConfigTest, NumbersReadTheirLeadingDecimalPart) {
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
    ASSERT_TRUE(WriteConfigInt("OPTIONS", "btnSound", 0));
    EXPECT_EQ(Get("config.ini"), "[OPTIONS]\r\nsldMusic=0.750000\r\nbtnBlocksType=3\r\nbtnSound=0\r\n");
}

TEST_F(ConfigTest, RecordsRoundTripAndFailOnDamage) {
    unsigned char record[40];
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
    size_t digit = text.find('=') + 7;
    text[digit] = text[digit] == '0' ? '1' : '0';
    Put("rec.ini", text);
    unsigned char kept[40];
    std::memset(kept, 0xEE, sizeof kept);
    EXPECT_FALSE(ReadProfileStruct("REC", "Data", kept, sizeof kept, "rec.ini"));
    for (unsigned char b : kept) EXPECT_EQ(b, 0xEE);
}

}  // namespace
