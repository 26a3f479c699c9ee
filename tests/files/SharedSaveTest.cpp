// Saves of scores.ini and config.ini when more than one copy of the game plays on one folder,
// when a save fails, and when a file of the folder is a link.
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "FilesTestKit.h"
#include "files/Config.h"
#include "files/Ini.h"
#include "files/Log.h"
#include "files/Scores.h"

using namespace lumora;

namespace {

using lumora::WinMessage;

// A score entered and named as the player does it: the score, the name typed, Enter.
bool Enter(CScores& scores, uint32_t score, const std::string& name) {
    if (!scores.AddScore(score)) return false;
    for (unsigned char c : name) scores.HandleNameInput(WinMessage{lumora::WM_CHAR, c, 0});
    scores.HandleNameInput(WinMessage{lumora::WM_KEYDOWN, lumora::VK_RETURN, 0});
    return true;
}

// The rows of a table as "name score" lines, best first, empty rows left out.
std::vector<std::string> Rows(const CScores& scores, int table) {
    std::vector<std::string> rows;
    for (int r = 0; r < CScores::kRows; ++r) {
        const ScoreEntry& e = scores.GetEntry(table, r);
        if (e.score) rows.push_back(std::string(e.name) + " " + std::to_string(e.score));
    }
    return rows;
}

std::vector<std::string> RowsOnDisk(int table) {
    CScores stored;
    EXPECT_TRUE(stored.LoadScores());
    return Rows(stored, table);
}

void WriteAt(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
std::string ReadAt(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SharedSaveTest : public FilesFolderTest {};

// Both copies start on the same file; each saves its own new score and keeps the other's.
TEST_F(SharedSaveTest, TwoGamesOnOneFolderKeepBothHighScores) {
    CScores a, b;
    a.LoadScores();
    b.LoadScores();
    a.SetTable(2);
    b.SetTable(2);
    ASSERT_TRUE(Enter(a, 40, "alpha"));
    ASSERT_TRUE(Enter(b, 35, "bravo"));
    EXPECT_EQ(RowsOnDisk(2), (std::vector<std::string>{"alpha 40", "bravo 35"}));
    // The copy that saved last shows both, its own score in its place below.
    EXPECT_EQ(Rows(b, 2), (std::vector<std::string>{"alpha 40", "bravo 35"}));
    EXPECT_FALSE(a.LastSaveFailed() || b.LastSaveFailed());
    // A table the other cleared stays cleared: only new scores are added, not old rows.
    a.ClearAll();
    ASSERT_TRUE(Enter(b, 20, "charlie"));
    EXPECT_EQ(RowsOnDisk(2), (std::vector<std::string>{"charlie 20"}));
    // No lock file stays (config.ini holds the last name entered).
    EXPECT_EQ(Listing(), (std::vector<std::string>{"config.ini", "scores.ini"}));
}

// Processes saving at the same moment, each with its own descriptors: no score and no
// setting is lost.
TEST_F(SharedSaveTest, SavesAtOnceFromManyProcessesLoseNothing) {
    constexpr int kProcesses = 4, kSaves = 2, kKeys = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool ok = true;
            CScores scores;
            scores.LoadScores();
            scores.SetTable(4);
            for (int s = 0; s < kSaves; ++s)
                ok = Enter(scores, static_cast<uint32_t>(100 + p * 10 + s), "p" + std::to_string(p)) &&
                     !scores.LastSaveFailed() && ok;
            for (int k = 0; k < kKeys; ++k)
                ok = WriteConfigInt("OPTIONS", ("p" + std::to_string(p) + "k" + std::to_string(k)).c_str(), k) && ok;
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> expected, found;
    for (int p = 0; p < kProcesses; ++p)
        for (int s = 0; s < kSaves; ++s) expected.insert("p" + std::to_string(p) + " " + std::to_string(100 + p * 10 + s));
    for (const std::string& row : RowsOnDisk(4)) found.insert(row);
    EXPECT_EQ(found, expected);
    int missing = 0;
    for (int p = 0; p < kProcesses; ++p)
        for (int k = 0; k < kKeys; ++k) {
            int value = -1;
            if (!ReadConfigInt("OPTIONS", ("p" + std::to_string(p) + "k" + std::to_string(k)).c_str(), value) ||
                value != k)
                ++missing;
        }
    EXPECT_EQ(missing, 0);
}

// A copy of the game stopped in the middle of a save (here: a lock taken and kept) holds
// the others up for two seconds at most; they save without the lock and say so.
TEST_F(SharedSaveTest, ALockKeptTooLongIsWaitedForOnlyAWhile) {
    WriteLog("start", LogNewFile);
    const int fd = open(PathOf(".scores.ini.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    CScores scores;
    scores.LoadScores();
    ASSERT_TRUE(Enter(scores, 50, "late"));
    close(fd);
    EXPECT_FALSE(scores.LastSaveFailed());
    EXPECT_EQ(RowsOnDisk(0), std::vector<std::string>{"late 50"});
    EXPECT_NE(Get("applog.htm").find("WARNING: 'scores.ini' is kept locked by another save; saving without the lock"),
              std::string::npos);
}

// A save that fails (a full disk: room for the log, none for the scores) is remembered
// for the high-score screen, and the next save writes that score too.
TEST_F(SharedSaveTest, AFailedScoresSaveIsShownAndTheNextSaveKeepsIt) {
    WriteLog("start", LogNewFile);
    CScores scores;
    scores.LoadScores();
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 2048;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool entered = Enter(scores, 70, "first");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(entered);
    EXPECT_TRUE(scores.LastSaveFailed());
    EXPECT_FALSE(Exists("scores.ini"));
    EXPECT_EQ(Rows(scores, 0), std::vector<std::string>{"first 70"});

    // A name entry left with Escape keeps its score too, and its save (the disk has room
    // again) writes the one still waiting as well.
    ASSERT_TRUE(scores.AddScore(65));
    scores.HandleNameInput(WinMessage{lumora::WM_CHAR, 'x', 0});
    scores.HandleNameInput(WinMessage{lumora::WM_KEYDOWN, lumora::VK_ESCAPE, 0});
    EXPECT_EQ(Rows(scores, 0), (std::vector<std::string>{"first 70", "x 65"}));
    EXPECT_FALSE(scores.LastSaveFailed());
    EXPECT_EQ(RowsOnDisk(0), (std::vector<std::string>{"first 70", "x 65"}));

    ASSERT_TRUE(Enter(scores, 60, "second"));
    EXPECT_FALSE(scores.LastSaveFailed());
    EXPECT_EQ(RowsOnDisk(0), (std::vector<std::string>{"first 70", "x 65", "second 60"}));
}

// When the log is already full of other lines, a failed save still finds its line.
TEST_F(SharedSaveTest, AFailedSaveIsLoggedInAFullLog) {
    WriteLog("start", LogNewFile);
    const std::string filler(200, 'x');
    for (int i = 0; i < 6000; ++i) WriteLog(("WARNING: " + std::to_string(i) + filler).c_str());
    std::filesystem::create_directory(PathOf("config.ini"));  // a config.ini that cannot be saved
    EXPECT_FALSE(WriteConfigString("OPTIONS", "Music", "1"));
    EXPECT_NE(Get("applog.htm").find("WARNING: could not save config.ini (OPTIONS/Music)"), std::string::npos);
}

// A link is written through only into an INI file of the game's; anything else stays as it
// was and the link becomes a file of the folder's own, with a line in the log.
TEST_F(SharedSaveTest, LinksAreWrittenThroughOnlyIntoTheGamesIniFiles) {
    const std::string outside = dir_ + "-outside";
    std::filesystem::create_directory(outside);
    struct Case {
        const char* name;
        const char* target;    // file name outside the folder
        const char* contents;  // nullptr: the target does not exist
        bool through;
    } cases[] = {
        {"a text file", "notes.txt", "Dear diary,\nnothing happened today.\n", false},
        {"an INI file of another program", "tool.ini", "[core]\n\teditor = vi\n", false},
        {"nothing", "gone.ini", nullptr, false},
        {"an empty file", "empty.ini", "", false},
        {"an INI file with the section", "mine.ini", "; kept\n[OPTIONS]\nMusic=0\n", true},
        {"prose under the section's header", "essay/config.ini", "[OPTIONS]\nOptions are good.\nMusic=1\n", false},
        {"a file of the same name", "config.ini", "[LANGUAGE]\nName=DEUTSCH\n", true},
    };
    for (const Case& c : cases) {
        WriteLog("start", LogNewFile);
        const std::string target = outside + "/" + c.target;
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        std::filesystem::remove(target);
        if (c.contents) WriteAt(target, c.contents);
        std::filesystem::remove(PathOf("config.ini"));
        ASSERT_EQ(symlink(target.c_str(), PathOf("config.ini").c_str()), 0) << c.name;

        ASSERT_TRUE(WriteConfigString("OPTIONS", "Sound", "1")) << c.name;
        int sound = 0;
        EXPECT_TRUE(ReadConfigInt("OPTIONS", "Sound", sound) && sound == 1) << c.name;
        EXPECT_EQ(std::filesystem::is_symlink(PathOf("config.ini")), c.through) << c.name;
        const bool logged = Get("applog.htm").find("WARNING: 'config.ini' was a link to '" + target +
                                                   "', which is no INI file of the game; the link is "
                                                   "replaced by a file of its own") != std::string::npos;
        EXPECT_EQ(logged, !c.through) << c.name;
        if (c.through) {
            EXPECT_NE(ReadAt(target).find("Sound=1"), std::string::npos) << c.name;
        } else {
            EXPECT_EQ(std::filesystem::exists(target), c.contents != nullptr) << c.name;
            if (c.contents) {
                EXPECT_EQ(ReadAt(target), c.contents) << c.name;
            }
            // What the foreign file held is not copied into the game folder.
            EXPECT_EQ(Get("config.ini"), "[OPTIONS]\r\nSound=1\r\n") << c.name;
        }
    }
    std::filesystem::remove_all(outside);
}

}  // namespace
