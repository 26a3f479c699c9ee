#include "files/Log.h"
#include "files/Language.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "FilesTestKit.h"
#include "files/Config.h"
#include "files/Ini.h"

using namespace lumora;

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

// Key names ignore the letter case of the game's 8-bit text, accented capitals too, as a
// read of the file does.
TEST_F(LanguageTest, KeysIgnoreTheLetterCaseOfAccentedLetters) {
    Put("language.ini", "[DEUTSCH]\n\xC4rger=Trouble\n\xDC ber=Over\n");
    SetLanguageName("DEUTSCH");
    EXPECT_STREQ(LanguageString("\xE4rger"), "Trouble");
    EXPECT_STREQ(LanguageString("\xFC BER"), "Over");
    ExpectSameAsFreshRead({"\xE4RGER", "\xC4rger", "\xFC ber"});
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

// A file dated in the future (a clock set wrong, a copy from elsewhere) is read once, like
// an old one, not at every check: same stamp, same parse; a new stamp is seen.
TEST_F(LanguageTest, AFileDatedInTheFutureIsReadOnlyWhenItChanges) {
    SetLanguageName("ENGLISH");
    Put("language.ini", "[ENGLISH]\nStart=One\n");
    struct utimbuf future {};
    future.actime = future.modtime = std::time(nullptr) + 86400;
    ASSERT_EQ(utime(PathOf("language.ini").c_str(), &future), 0);
    NextCheck();
    EXPECT_STREQ(LanguageString("Start"), "One");

    // Rewritten in place with the same size and stamp: the parse stands.
    Put("language.ini", "[ENGLISH]\nStart=Two\n");
    ASSERT_EQ(utime(PathOf("language.ini").c_str(), &future), 0);
    for (int check = 0; check < 3; ++check) {
        NextCheck();
        EXPECT_STREQ(LanguageString("Start"), "One") << "check " << check;
    }
    future.modtime += 60;
    ASSERT_EQ(utime(PathOf("language.ini").c_str(), &future), 0);
    NextCheck();
    EXPECT_STREQ(LanguageString("Start"), "Two");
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

// A text handed out stays as it was: later lookups, in this language or another, and a
// change of the file do not overwrite it.
TEST_F(LanguageTest, ATextStaysAsItWasAfterLaterLookups) {
    Put("language.ini", kLanguageFile);
    SetLanguageName("DEUTSCH");
    const char* newGame = LanguageString("New Game");
    const char* options = LanguageString("Options");
    const char* english = LanguageStringFrom("ENGLISH", "Loading...");
    EXPECT_STREQ(LanguageString("Empty"), "");
    Put("language.ini", "[DEUTSCH]\r\nNew Game=Neu\r\nOptions=Einstellungen und mehr\r\n");
    NextCheck();
    EXPECT_STREQ(LanguageString("Options"), "Einstellungen und mehr");
    EXPECT_STREQ(LanguageString("New Game"), "Neu");
    EXPECT_STREQ(newGame, "Neues Spiel");
    EXPECT_STREQ(options, "Optionen");
    EXPECT_STREQ(english, "Graphics\\loading.tga");
}

}  // namespace

namespace {

const char* kLocaleFile =
    "[ENGLISH]\n"
    "Locale=en\n"
    "[DEUTSCH]\n"
    "Locale = de , DE_at\n"
    "CodePage=WINDOWS-1252\n"
    "[BRASIL]\n"
    "Locale=pt_BR\n"
    "[PORTUGUES]\n"
    "Locale=pt\n"
    "[RUSSKIJ]\n"
    "Locale=ru\n"
    "CodePage=WINDOWS-1251\n"
    "[NOLOCALE]\n"
    "New Game=x\n";

struct LocaleCase {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* section;
};

class LocaleChoiceTest : public LanguageTest, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(LocaleChoiceTest, ChoosesTheSectionThatListsTheLocale) {
    Put("language.ini", kLocaleFile);
    const LocaleCase& c = GetParam();
    EXPECT_EQ(ChooseLanguageForLocale(c.lcAll, c.lcMessages, c.lang), c.section)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
        << (c.lang ? c.lang : "-");
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleChoiceTest,
    ::testing::Values(
        LocaleCase{nullptr, nullptr, "ru_RU.UTF-8", "RUSSKIJ"},
        LocaleCase{nullptr, nullptr, "de", "DEUTSCH"},
        LocaleCase{nullptr, nullptr, "de_CH.ISO-8859-1@euro", "DEUTSCH"},
        LocaleCase{nullptr, nullptr, "pt_BR.UTF-8", "BRASIL"},      // the territory first
        LocaleCase{nullptr, nullptr, "pt_PT.UTF-8", "PORTUGUES"},  // else the language
        LocaleCase{"", "", "ru_RU.UTF-8", "RUSSKIJ"},              // empty values are not set
        LocaleCase{nullptr, "de_DE.UTF-8", "ru_RU.UTF-8", "DEUTSCH"},
        LocaleCase{"ru_UA.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "RUSSKIJ"},
        LocaleCase{"C", nullptr, "ru_RU.UTF-8", "ENGLISH"},         // LC_ALL decides even so
        LocaleCase{nullptr, nullptr, "POSIX", "ENGLISH"},
        LocaleCase{nullptr, nullptr, "ja_JP.UTF-8", "ENGLISH"},     // no section has it
        LocaleCase{nullptr, nullptr, "r", "ENGLISH"},
        LocaleCase{nullptr, nullptr, nullptr, "ENGLISH"}));

struct PreferenceCase {
    const char* languageList;  // LANGUAGE
    const char* lcAll;
    const char* lang;
    const char* section;
};

class PreferenceListTest : public LanguageTest, public ::testing::WithParamInterface<PreferenceCase> {};

TEST_P(PreferenceListTest, TheListComesFirstUnlessTheLocaleIsC) {
    Put("language.ini", kLocaleFile);
    const PreferenceCase& c = GetParam();
    EXPECT_EQ(ChooseLanguageForEnvironment(c.languageList, c.lcAll, nullptr, c.lang), c.section)
        << (c.languageList ? c.languageList : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
        << (c.lang ? c.lang : "-");
}

INSTANTIATE_TEST_SUITE_P(
    Preferences, PreferenceListTest,
    ::testing::Values(
        PreferenceCase{"de:en", nullptr, "ru_RU.UTF-8", "DEUTSCH"},        // before LANG
        PreferenceCase{"de:en", "ru_RU.UTF-8", nullptr, "DEUTSCH"},        // and before LC_ALL
        PreferenceCase{"ja:ru:de", nullptr, "en_US.UTF-8", "RUSSKIJ"},     // the first one listed
        PreferenceCase{"pt_BR:de", nullptr, "en_US.UTF-8", "BRASIL"},      // by territory
        PreferenceCase{"pt_PT", nullptr, "en_US.UTF-8", "PORTUGUES"},      // or by language
        PreferenceCase{"ja:zh", nullptr, "ru_RU.UTF-8", "RUSSKIJ"},        // none listed: the locale
        PreferenceCase{"::de", nullptr, "ru_RU.UTF-8", "DEUTSCH"},         // empty entries skipped
        PreferenceCase{"", nullptr, "ru_RU.UTF-8", "RUSSKIJ"},
        PreferenceCase{"de", "C", "ru_RU.UTF-8", "ENGLISH"},               // the C locale: English
        PreferenceCase{"de", nullptr, "POSIX", "ENGLISH"},
        PreferenceCase{"de", nullptr, "C.UTF-8", "ENGLISH"},
        PreferenceCase{"de", nullptr, nullptr, "DEUTSCH"},                 // no locale set at all
        PreferenceCase{nullptr, nullptr, "de_AT", "DEUTSCH"}));

TEST_F(LanguageTest, LocaleWithoutLanguageFileChoosesEnglish) {
    EXPECT_EQ(ChooseLanguageForLocale(nullptr, nullptr, "ru_RU.UTF-8"), "ENGLISH");
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

TEST_F(LanguageTest, FirstStartTakesTheDesktopLocaleAndWritesIt) {
    Put("language.ini", kLocaleFile);
    ScopedEnv list("LANGUAGE", nullptr), all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr),
        lang("LANG", "ru_RU.UTF-8");
    InitLanguageFromConfig();
    EXPECT_STREQ(GetLanguageName(), "RUSSKIJ");
    EXPECT_EQ(Get("config.ini"), "[LANGUAGE]\r\nName=RUSSKIJ\r\n");  // a new INI file has CRLF line ends
    EXPECT_EQ(LanguageCodePage(), "WINDOWS-1251");

    // The preference list comes before the locale.
    std::filesystem::remove(PathOf("config.ini"));
    ScopedEnv preferred("LANGUAGE", "de:en");
    InitLanguageFromConfig();
    EXPECT_STREQ(GetLanguageName(), "DEUTSCH");
    EXPECT_EQ(Get("config.ini"), "[LANGUAGE]\r\nName=DEUTSCH\r\n");

    // Once written, the stored choice holds whatever the locale says.
    ScopedEnv russian("LC_ALL", "ru_RU.UTF-8");
    InitLanguageFromConfig();
    EXPECT_STREQ(GetLanguageName(), "DEUTSCH");
}

TEST_F(LanguageTest, OtherSectionsAndTheCodePage) {
    Put("language.ini", kLocaleFile);
    SetLanguageName("RUSSKIJ");
    EXPECT_STREQ(LanguageStringFrom("nolocale", " NEW GAME "), "x");
    EXPECT_STREQ(LanguageStringFrom("DEUTSCH", "CodePage"), "WINDOWS-1252");
    EXPECT_STREQ(LanguageStringFrom("KLINGON", "Locale"), "");
    EXPECT_STREQ(LanguageStringFrom("", "Locale"), "");
    EXPECT_STREQ(GetLanguageName(), "RUSSKIJ");
    EXPECT_STREQ(LanguageString("Locale"), "ru");
    EXPECT_EQ(LanguageCodePage(), "WINDOWS-1251");
    SetLanguageName("NOLOCALE");
    EXPECT_EQ(LanguageCodePage(), "WINDOWS-1252");  // no key: the default page
}

}  // namespace
