// The generator makes the same bytes on every run, and the game folder holds every file the
// game names, with the INI files saying what the game expects of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "AssetTestKit.h"
#include "common/ScratchFolder.h"
#include "files/Config.h"
#include "files/GamePath.h"
#include "files/Ini.h"

using namespace lumoratest;

namespace {

bool RunGenerator(const std::string& outDir) {
    const std::string cmd = std::string("'") + LUMORA_TEST_GENERATOR + "' '" + outDir + "' '" + LUMORA_TEST_DATA_DIR +
                            "' '" + LUMORA_TEST_FONT + "' > /dev/null";
    return std::system(cmd.c_str()) == 0;
}

TEST(Generator, MakesTheSameBytesOnEveryRun) {
    using lumoratest::ScratchFolder;
    const ScratchFolder first("assets", ScratchFolder::Role::Plain);
    const ScratchFolder second("assets", ScratchFolder::Role::Plain);
    const std::string& a = first.Dir();
    const std::string& b = second.Dir();
    ASSERT_TRUE(RunGenerator(a));
    ASSERT_TRUE(RunGenerator(b));
    const std::vector<std::string> files = FilesUnder(a);
    EXPECT_EQ(files, FilesUnder(b));
    EXPECT_GT(files.size(), 60u);
    for (const std::string& f : files) {
        EXPECT_EQ(ReadBytes(a + "/" + f), ReadBytes(b + "/" + f)) << f << " differs between two runs";
        // The build's game folder holds exactly what the generator makes.
        EXPECT_EQ(ReadBytes(a + "/" + f), ReadBytes(kGameDir + "/" + f)) << f << " is stale in the game folder";
    }
}

TEST(GameFolder, HoldsEveryFileTheGameNames) {
    using namespace lumora;
    const std::string graphics = kGraphicsFolder;
    std::vector<std::string> names = {
        graphics + kGlassMesh, graphics + kBonusMeshes[0], graphics + kBonusMeshes[1],
        kHorizonTexture,       kStaticBackTexture,         kFontFile,
        kLanguageFile,         kSoundSettingsFile,         kConfigFile,
    };
    for (int i = 0; i < kBackgroundSets; ++i) {
        names.push_back(kSkyTextures[i]);
        names.push_back(kFloorTextures[i]);
    }
    for (const char* e : kEffectFiles) names.push_back(e);
    for (const char* t : kTuneFiles) names.push_back(t);
    for (const char* m : lumora::kMenuFiles) names.push_back(m);
    for (const std::string& c : CellMeshNames()) names.push_back("Graphics\\" + c);
    for (const std::string& n : names) {
        std::error_code ec;
        EXPECT_GT(std::filesystem::file_size(PathOf(n), ec), 0u) << n << " is missing or empty";
    }
}

// The INI files as the game's own INI module reads them.
class GameIniTest : public ::testing::Test {
protected:
    void SetUp() override { SetGameFolder(kGameDir); }
    void TearDown() override { SetGameFolder(""); }
};

TEST_F(GameIniTest, DefaultConfigTurnsSoundMusicAndMovingBackgroundOnWindowed) {
    struct Case {
        const char* key;
        int value;
    };
    const Case cases[] = {{"btnSound", 1}, {"btnMusic", 1}, {"btnDynamicBack", 1}, {"btnFullScreen", 0}, {"btnBlocksType", 2}};
    for (const Case& c : cases) {
        int v = -1;
        EXPECT_TRUE(ReadConfigInt("OPTIONS", c.key, v)) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
    char name[255];
    EXPECT_TRUE(ReadConfigString("LANGUAGE", "Name", name));
    EXPECT_STREQ(name, "ENGLISH");
}

TEST_F(GameIniTest, LanguageHoldsTheFontTableAndALoadingPicture) {
    char v[255];
    ASSERT_TRUE(IniReadString("language.ini", "ENGLISH", "SymbolList", v));
    const std::string symbols = v;
    EXPECT_EQ(symbols.size(), 128u);
    EXPECT_NE(symbols.find('A'), std::string::npos);
    EXPECT_NE(symbols.find(' '), std::string::npos);
    for (size_t i = 0; i < symbols.size(); ++i)
        EXPECT_EQ(symbols.find(symbols[i]), i) << "character " << i << " occurs twice";
    ASSERT_TRUE(IniReadString("language.ini", "ENGLISH", "SYMBOLS_IN_ROW", v));
    EXPECT_STREQ(v, "16");
    ASSERT_TRUE(IniReadString("language.ini", "ENGLISH", "SYMBOLS_IN_COL", v));
    EXPECT_STREQ(v, "8");
    for (int row = 1; row <= 8; ++row) {
        char key[32];
        std::snprintf(key, sizeof key, "Line%02d_Width", row);
        ASSERT_TRUE(IniReadString("language.ini", "ENGLISH", key, v)) << key;
        std::stringstream fields(v);
        std::string f;
        int n = 0;
        while (std::getline(fields, f, ',')) {
            char* end = nullptr;
            float w = std::strtof(f.c_str(), &end);
            EXPECT_TRUE(end && *end == '\0') << key << " field " << n << " '" << f << "'";
            EXPECT_GT(w, 1.0f) << key << " field " << n;
            EXPECT_LE(w, 16.0f) << key << " field " << n;
            ++n;
        }
        EXPECT_EQ(n, 16) << key;
    }
    // The loading screen shows a Windows bitmap named by "Loading...".
    ASSERT_TRUE(IniReadString("language.ini", "ENGLISH", "Loading...", v));
    const std::string picture = v;
    EXPECT_NE(picture.find(".bmp"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(ResolveGamePath(picture))) << picture;
}

TEST_F(GameIniTest, EverySoundEventNamesExistingFiles) {
    const std::vector<std::string> events = IniSectionNames("sound.ini");
    EXPECT_GE(events.size(), 3u);
    for (const std::string& e : events) {
        char v[255];
        ASSERT_TRUE(IniReadString("sound.ini", e.c_str(), "file0", v)) << e;
        for (int n = 0; n < 10; ++n) {
            const std::string key = "file" + std::to_string(n);
            if (!IniReadString("sound.ini", e.c_str(), key.c_str(), v)) break;
            EXPECT_TRUE(std::filesystem::exists(ResolveGamePath(v))) << e << "/" << key << " = " << v;
        }
    }
}

}  // namespace
