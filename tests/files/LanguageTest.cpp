#include "files/Log.h"
#include "files/Language.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>

#include "FilesFolderTest.h"
#include "files/Config.h"
#include "files/Ini.h"

namespace {

// The clock that spaces the looks at the disk, moved by hand.
uint64_t g_nowMs = 0;
uint64_t FakeNowMs() { return g_nowMs; }

class LanguageTest : public FilesFolderTest {
protected:
    void SetUp() override {
        FilesFolderTest::SetUp();
        g_nowMs = 100000;
        SetLanguageClock(FakeNowMs);
    }
    void TearDown() override {
        SetLanguageName("");
        SetLanguageClock(nullptr);
        FilesFolderTest::TearDown();
    }
    // Time enough for the next lookup to look at the disk again.
    static void NextCheck() { g_nowMs += kLanguageCheckMs; }
    // Each lookup must equal a fresh read of the file through the INI rules.
    void ExpectSameAsFreshRead(const std::vector<std::string>& keys) {
        for (const auto& key : keys) {
            char fresh[255];
            IniReadString("language.ini", GetLanguageName(), key.c_str(), fresh);
            EXPECT_EQ(std::string(LanguageString(key.c_str())), std::string(fresh)) << key;
        }
    }
};

const char* kLanguageFile =
    "[ENGLISH]\r\n"
    "Loading...=Graphics\\loading.tga\r\n"
    "New Game = \"New Game\"\r\n"
    "[DEUTSCH]\r\n"
    "New Game=Neues Spiel\r\n"
    "Options=Optionen\r\n"
    "Empty=\r\n";

TEST_F(LanguageTest, LooksUpTheCurrentLanguage) {
    Put("language.ini", kLanguageFile);
    SetLanguageName("Deutsch");
    EXPECT_STREQ(GetLanguageName(), "Deutsch");
    EXPECT_STREQ(LanguageString("New Game"), "Neues Spiel");
    EXPECT_STREQ(LanguageString("NEW GAME"), "Neues Spiel");
    EXPECT_STREQ(LanguageString("Options"), "Optionen");
    EXPECT_STREQ(LanguageString("Empty"), "");
    EXPECT_STREQ(LanguageString("Loading..."), "");
    SetLanguageName("ENGLISH");
    EXPECT_STREQ(LanguageString("Loading..."), "Graphics\\loading.tga");
    EXPECT_STREQ(LanguageString("New Game"), "New Game");
    SetLanguageName("KLINGON");
    EXPECT_STREQ(LanguageString("New Game"), "");
    for (const char* language : {"ENGLISH", "deutsch", "KLINGON"}) {
        SetLanguageName(language);
        ExpectSameAsFreshRead({"New Game", "new game", " Options ", "Empty", "Loading...", "none"});
    }
}

TEST_F(LanguageTest, LongValuesAreCutTo254) {
    Put("language.ini", "[ENGLISH]\nlong=" + std::string(300, 'y') + "\n");
    SetLanguageName("ENGLISH");
    EXPECT_EQ(std::string(LanguageString("long")), std::string(254, 'y'));
}

TEST_F(LanguageTest, FollowsTheFileOnDisk) {
    SetLanguageName("ENGLISH");
    EXPECT_STREQ(LanguageString("Start"), "");  // no file yet

    Put("Language.INI", "[ENGLISH]\nStart=Go\n");
    NextCheck();
    EXPECT_STREQ(LanguageString("Start"), "Go");

    // Same size, rewritten in place within one tick of a coarse file-system clock (the
    // stamp comes out as it was): still seen.
    struct stat first {};
    ASSERT_EQ(stat(PathOf("Language.INI").c_str(), &first), 0);
    Put("Language.INI", "[ENGLISH]\nStart=Up\n");
    const timespec times[2] = {first.st_atim, first.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, PathOf("Language.INI").c_str(), times, 0), 0);
    NextCheck();
    EXPECT_STREQ(LanguageString("Start"), "Up");

    // A file last changed long ago is read once and then served from the parse; a later
    // change is seen through its new stamp.
    struct utimbuf old {};
    old.actime = old.modtime = std::time(nullptr) - 3600;
    ASSERT_EQ(utime(PathOf("Language.INI").c_str(), &old), 0);
    NextCheck();
    EXPECT_STREQ(LanguageString("Start"), "Up");
    Put("Language.INI", "[ENGLISH]\nStart=Begin\n");
    NextCheck();
    EXPECT_STREQ(LanguageString("Start"), "Begin");

    std::filesystem::remove(PathOf("Language.INI"));
    NextCheck();
    EXPECT_STREQ(LanguageString("Start"), "");
}

TEST_F(LanguageTest, LooksAtTheDiskAtMostTwiceASecond) {
    // Both an old file (served from its stamp) and a freshly written one (read again at each
    // check until its stamp is safely old): between checks every lookup comes from memory.
    for (bool oldFile : {true, false}) {
        SCOPED_TRACE(oldFile ? "old file" : "fresh file");
        Put("language.ini", "[ENGLISH]\nStart=One\n");
        if (oldFile) {
            struct utimbuf old {};
            old.actime = old.modtime = std::time(nullptr) - 3600;
            ASSERT_EQ(utime(PathOf("language.ini").c_str(), &old), 0);
        }
        SetLanguageName("ENGLISH");
        NextCheck();
        EXPECT_STREQ(LanguageString("Start"), "One");
        Put("language.ini", "[ENGLISH]\nStart=Two, longer\n");
        for (uint64_t step : {0, 1, kLanguageCheckMs - 2}) {
            g_nowMs += step;
            EXPECT_STREQ(LanguageString("Start"), "One") << "after " << step << " ms more";
        }
        g_nowMs += 1;  // a whole check interval since the last look
        EXPECT_STREQ(LanguageString("Start"), "Two, longer");
    }
}

TEST_F(LanguageTest, FollowsTheGameFolder) {
    Put("language.ini", "[ENGLISH]\nStart=Here\n");
    SetLanguageName("ENGLISH");
    EXPECT_STREQ(LanguageString("Start"), "Here");
    std::string other = dir_ + "/other";
    std::filesystem::create_directory(other);
    SetGameFolder(other);
    EXPECT_STREQ(LanguageString("Start"), "");
    SetGameFolder(dir_);
    EXPECT_STREQ(LanguageString("Start"), "Here");
}

TEST_F(LanguageTest, NoLanguageLogsAWarningAndShowsKeys) {
    Put("language.ini", kLanguageFile);
    SetLanguageName("");
    EXPECT_STREQ(LanguageString("New Game"), "");
    EXPECT_STREQ(LanguageString("Options"), "");
    FlushLogRepeats();
    const std::string warning = " : Warning: language not defined in 'config.ini'<BR>";
    std::string log = Get("applog.htm");
    size_t first = log.find(warning);
    ASSERT_NE(first, std::string::npos);
    // Checked on every lookup: the second warning, within the same second, is counted.
    EXPECT_NE(log.find(" : Warning: language not defined in 'config.ini' (repeated 1 more times)<BR>", first + 1),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("<FONT"), std::string::npos);
}

TEST_F(LanguageTest, StartWithoutConfigChoosesEnglishAndWritesIt) {
    InitLanguageFromConfig();
    EXPECT_STREQ(GetLanguageName(), "ENGLISH");
    EXPECT_EQ(Get("config.ini"), "[LANGUAGE]\r\nName=ENGLISH\r\n");

    Put("config.ini", "[LANGUAGE]\r\nName = DEUTSCH\r\n");
    InitLanguageFromConfig();
    EXPECT_STREQ(GetLanguageName(), "DEUTSCH");
    EXPECT_EQ(Get("config.ini"), "[LANGUAGE]\r\nName = DEUTSCH\r\n");
}

// Each files context keeps its own folder and language; the one before comes back when a
// later one ends.
TEST_F(LanguageTest, EachFilesContextKeepsItsFolderAndLanguage) {
    Put("language.ini", "[ENGLISH]\r\nHello=outer\r\n");
    SetLanguageName("ENGLISH");
    EXPECT_STREQ(LanguageString("Hello"), "outer");
    {
        lumoratest::ScratchFolder inner("files-inner");
        inner.Write("language.ini", "[DEUTSCH]\r\nHello=innen\r\n");
        EXPECT_EQ(GameFolder(), inner.Dir());
        EXPECT_STREQ(GetLanguageName(), "") << "a new context starts without a language";
        SetLanguageName("DEUTSCH");
        EXPECT_STREQ(LanguageString("Hello"), "innen");
    }
    EXPECT_EQ(GameFolder(), dir_);
    EXPECT_STREQ(GetLanguageName(), "ENGLISH");
    EXPECT_STREQ(LanguageString("Hello"), "outer");
}

}  // namespace
