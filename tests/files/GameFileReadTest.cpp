// A game file that is no regular file (a named pipe, a folder, a device) or far larger than
// its bound is refused at once, with a line in the log, by every reader of the files layer.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "FilesTestKit.h"
#include "common/Fifo.h"
#include "files/Config.h"
#include "files/Ini.h"
#include "files/Language.h"
#include "files/Log.h"
#include "files/OpenFile.h"
#include "files/Scores.h"

using namespace lumora;

namespace {

class GameFileReadTest : public FilesFolderTest {
protected:
    void SetUp() override {
        FilesFolderTest::SetUp();
        WriteLog("start", LogNewFile);
    }
    bool Logged(const std::string& text) { return Get("applog.htm").find(text) != std::string::npos; }
};

TEST_F(GameFileReadTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo(PathOf("pipe.ini").c_str(), 0644), 0);
    std::filesystem::create_directory(PathOf("folder.ini"));
    // A device that would give bytes for ever.
    ASSERT_EQ(symlink("/dev/zero", PathOf("zero.ini").c_str()), 0);
    for (const char* name : {"pipe.ini", "folder.ini", "zero.ini"}) {
        const std::string path = PathOf(name);
        bool read = true, opened = true;
        EXPECT_TRUE(lumoratest::EndsWithoutWaitingOn(PathOf("pipe.ini"), [&] {
            std::string text;
            read = ini::ReadWholeFile(path, text);
            std::FILE* f = OpenStreamForReading(path);
            opened = f != nullptr;
            if (f) std::fclose(f);
        })) << name;
        EXPECT_FALSE(read) << name;
        EXPECT_FALSE(opened) << name;
        EXPECT_TRUE(Logged("WARNING: '" + path + "' is no regular file; not read")) << name;
    }
    // A missing file is the caller's to report.
    std::string text;
    EXPECT_FALSE(ini::ReadWholeFile(PathOf("missing.ini"), text));
    EXPECT_FALSE(Logged("missing.ini"));
}

// The files the game reads at start and saves, each a named pipe: every read and save
// returns, the saves report failure.
TEST_F(GameFileReadTest, ThePlayersFilesAsNamedPipesStopNothing) {
    for (const char* name : {"config.ini", "scores.ini", "language.ini"})
        ASSERT_EQ(mkfifo(PathOf(name).c_str(), 0644), 0) << name;
    bool saved = true, scoresSaved = true;
    EXPECT_TRUE(lumoratest::EndsWithoutWaitingOn(PathOf("config.ini"), [&] {
        InitLanguageFromConfig();
        (void)LanguageString("New Game");
        saved = WriteConfigString("OPTIONS", "Music", "1");
    }));
    EXPECT_TRUE(lumoratest::EndsWithoutWaitingOn(PathOf("scores.ini"), [&] {
        CScores scores;
        scores.LoadScores();
        scores.AddScore(10);
        scoresSaved = scores.SaveScores();
    }));
    EXPECT_TRUE(lumoratest::EndsWithoutWaitingOn(PathOf("language.ini"), [&] { (void)LanguageString("New Game"); }));
    EXPECT_FALSE(saved);
    EXPECT_FALSE(scoresSaved);
    EXPECT_TRUE(std::filesystem::is_fifo(PathOf("config.ini")));
    EXPECT_TRUE(Logged("language.ini' is no regular file; not read"));
    SetLanguageName("");
}

// The log itself under a named pipe nobody reads: entries are dropped, the game goes on
// (a pipe takes 64 KB before a writer waits).
TEST_F(GameFileReadTest, ALogThatIsANamedPipeTakesNoEntries) {
    std::filesystem::remove(PathOf("applog.htm"));
    ASSERT_EQ(mkfifo(PathOf("applog.htm").c_str(), 0644), 0);
    EXPECT_TRUE(lumoratest::EndsWithoutWaitingOn(PathOf("applog.htm"), [] {
        const std::string filler(100, 'x');
        for (int i = 0; i < 2000; ++i) WriteLog(("line " + std::to_string(i) + filler).c_str());
        WriteLog("new", LogNewFile);
    }));
    EXPECT_TRUE(std::filesystem::is_fifo(PathOf("applog.htm")));
}

TEST_F(GameFileReadTest, ABoundRefusesLargerFilesOnly) {
    Put("a.ini", std::string(1000, 'x'));
    std::string text;
    EXPECT_TRUE(ini::ReadWholeFile(PathOf("a.ini"), text, 1000));
    EXPECT_EQ(text.size(), 1000u);
    EXPECT_FALSE(ini::ReadWholeFile(PathOf("a.ini"), text, 999));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(Logged("a.ini' is larger than 999 bytes; not read"));
    EXPECT_TRUE(ini::ReadWholeFile(PathOf("a.ini"), text));  // no bound
}

// language.ini up to 8 MB is read; one byte more and it is refused, logged, and the game
// shows its texts as they are, in the language its locale gives (English by default).
TEST_F(GameFileReadTest, LanguageFileOverEightMegabytesIsRefused) {
    constexpr size_t kEightMegabytes = 8u * 1024u * 1024u;
    const std::string head = "[DEUTSCH]\nLocale=de\nNew Game=Neues Spiel\n;";
    for (size_t size : {kEightMegabytes, kEightMegabytes + 1}) {
        Put("language.ini", head + std::string(size - head.size(), 'x'));
        SetLanguageClock(nullptr);  // forgets the parse of the file before
        SetLanguageName("DEUTSCH");
        const bool taken = size <= kEightMegabytes;
        EXPECT_STREQ(LanguageString("New Game"), taken ? "Neues Spiel" : "") << size;
        EXPECT_EQ(ChooseLanguageForLocale(nullptr, nullptr, "de_DE.UTF-8"), taken ? "DEUTSCH" : "ENGLISH") << size;
        EXPECT_EQ(Logged("language.ini' is larger than 8388608 bytes; not read"), !taken) << size;
        SetLanguageName("");
    }
}

}  // namespace
