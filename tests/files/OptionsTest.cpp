// The settings' table through config.ini: defaults when absent, each value read back as
// written and in the form the game stores it, and values outside the range kept as the
// player's file holds them while the game shows the default for them.
#include "files/Options.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "FilesTestKit.h"

namespace {

using lumora::Option;

class OptionsTest : public FilesFolderTest {};

// The keys and defaults of the game's settings: the check boxes off, block type 2, the
// effects at 0.75 and the music at 0.8.
struct Setting {
    Option option;
    const char* key;
    double fallback;
};
constexpr Setting kSettings[] = {
    {Option::Sound, "btnSound", 0},         {Option::Music, "btnMusic", 0},
    {Option::FullScreen, "btnFullScreen", 0}, {Option::DynamicBack, "btnDynamicBack", 0},
    {Option::ColourMarks, "btnColourMarks", 0}, {Option::BlocksType, "btnBlocksType", 2},
    {Option::EffectsVolume, "SfxVolume", 0.75}, {Option::MusicVolume, "MusicVolume", 0.8},
};

TEST_F(OptionsTest, EachSettingDefaultsWhenAbsentAndReadsBackAsWritten) {
    Put("config.ini", "[OPTIONS]\r\n");
    for (const Setting& s : kSettings) {
        EXPECT_STREQ(lumora::OptionRowOf(s.option).key, s.key);
        EXPECT_NEAR(lumora::ReadOption(s.option), s.fallback, 1e-6) << s.key;
    }
    // Whole numbers as "%d", volumes as "%f", each under its own key.
    ASSERT_TRUE(lumora::WriteOption(Option::BlocksType, 3));
    ASSERT_TRUE(lumora::WriteOption(Option::Sound, 1));
    ASSERT_TRUE(lumora::WriteOption(Option::EffectsVolume, 0.5));
    EXPECT_EQ(Get("config.ini"), "[OPTIONS]\r\nbtnBlocksType=3\r\nbtnSound=1\r\nSfxVolume=0.500000\r\n");
    EXPECT_EQ(lumora::ReadOption(Option::BlocksType), 3);
    EXPECT_EQ(lumora::ReadOption(Option::Sound), 1);
    EXPECT_NEAR(lumora::ReadOption(Option::EffectsVolume), 0.5, 1e-6);
    EXPECT_NEAR(lumora::ReadOption(Option::MusicVolume), 0.8, 1e-6) << "an unwritten one keeps its default";
}

// A stored value is read as the file holds it; the game shows one outside the range as the
// default: block types 0..4, volumes 0..1.
TEST_F(OptionsTest, OutOfRangeValuesAreKeptAndShownAsTheDefault) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        Option option;
        const char* stored;
        double read;
        double shown;
    } cases[] = {
        {Option::BlocksType, "0", 0, 0},      {Option::BlocksType, "4", 4, 4},
        {Option::BlocksType, "5", 5, 2},      {Option::BlocksType, "7", 7, 2},
        {Option::BlocksType, "-3", -3, 2},    {Option::BlocksType, "2.9", 2, 2},  // truncated
        {Option::EffectsVolume, "1", 1, 1},   {Option::EffectsVolume, "3", 3, 0.75},
        {Option::MusicVolume, "-0.5", -0.5, 0.8}, {Option::MusicVolume, "1e39", inf, 0.8},
        {Option::MusicVolume, "loud", 0, 0},  // no leading number reads as 0
    };
    for (const auto& c : cases) {
        const std::string where = std::string(lumora::OptionRowOf(c.option).key) + "=" + c.stored;
        Put("config.ini", "[OPTIONS]\r\n" + where + "\r\n");
        const double read = lumora::ReadOption(c.option);
        if (std::isinf(c.read)) EXPECT_TRUE(std::isinf(read)) << where;
        else EXPECT_NEAR(read, c.read, 1e-6) << where;
        EXPECT_NEAR(lumora::OptionInRange(c.option, read), c.shown, 1e-6) << where;
    }
    EXPECT_EQ(lumora::OptionInRange(Option::BlocksType, std::nan("")), 2) << "not a number";
}

// The running game's values: all read at once, each change kept and written as stored; a
// change the file cannot take is kept for the session all the same.
TEST_F(OptionsTest, TheGamesValuesReadAtOnceAndKeepEachChange) {
    lumora::OptionValues values;
    for (const Setting& s : kSettings) EXPECT_NEAR(values.Get(s.option), s.fallback, 1e-6) << s.key;
    Put("config.ini", "[OPTIONS]\r\nbtnMusic=5\r\nbtnBlocksType=-3\r\nSfxVolume=0.25\r\n");
    values.Read();
    EXPECT_TRUE(values.IsOn(Option::Music)) << "any number but 0 is on";
    EXPECT_FALSE(values.IsOn(Option::Sound));
    EXPECT_EQ(values.Get(Option::BlocksType), -3) << "kept as the file holds it";
    EXPECT_NEAR(values.Get(Option::EffectsVolume), 0.25, 1e-6);
    EXPECT_NEAR(values.Get(Option::MusicVolume), 0.8, 1e-6);

    ASSERT_TRUE(values.Set(Option::BlocksType, 3.7));
    EXPECT_EQ(values.Get(Option::BlocksType), 3) << "a whole number as stored";
    EXPECT_EQ(lumora::ReadOption(Option::BlocksType), 3);

    std::filesystem::remove(PathOf("config.ini"));
    std::filesystem::create_directory(PathOf("config.ini"));  // no file can be written there
    EXPECT_FALSE(values.Set(Option::Music, 0));
    EXPECT_FALSE(values.IsOn(Option::Music));
}

}  // namespace
