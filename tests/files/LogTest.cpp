#include "files/Log.h"

#include <sys/stat.h>

#include <ctime>
#include <regex>

#include "FilesTestKit.h"
#include "FilesUnprivilegedTestKit.h"

using namespace lumora;

namespace {

class LogTest : public FilesFolderTest {};

const std::string kSeparator = std::string(74, '*') + "<BR>";

// Replaces each "HH:MM:SS" stamp in the log with "T" after checking it is the local time
// of the write (within a few seconds).
std::string WithoutStamps(const std::string& log, std::time_t before, std::time_t after) {
    static const std::regex stamp("([0-2][0-9]):([0-5][0-9]):([0-5][0-9])");
    std::string out;
    auto begin = std::sregex_iterator(log.begin(), log.end(), stamp);
    size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        int seconds = std::stoi((*it)[1]) * 3600 + std::stoi((*it)[2]) * 60 + std::stoi((*it)[3]);
        bool matches = false;
        for (std::time_t t = before; t <= after; ++t) {
            std::tm local {};
            localtime_r(&t, &local);
            matches = matches || local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec == seconds;
        }
        EXPECT_TRUE(matches) << it->str();
        out += log.substr(last, static_cast<size_t>(it->position()) - last) + "T";
        last = static_cast<size_t>(it->position() + it->length());
    }
    return out + log.substr(last);
}

TEST_F(LogTest, EntriesHaveTheirExactBytes) {
    struct Case {
        const char* message;
        unsigned options;
        std::string expected;  // T stands for the time stamp
    } cases[] = {
        {"*** SESSION STARTED ***", LogNewFile | LogFramed,
         kSeparator + "T : *** SESSION STARTED ***<BR>" + kSeparator},
        {"Loading image: 'a.tga' ... OK (1 loaded) (x)", 0, "T : Loading image: 'a.tga' ... OK (1 loaded) (x)<BR>"},
        {"Loading XML menu:  'menu-main.xml' ... FAILED", 0,
         "<B><FONT COLOR=#FF0000>T : Loading XML menu:  'menu-main.xml' ... FAILED</FONT></B><BR>"},
        {"WARNING: Too many buttons in menu - 31", 0,
         "<B><FONT COLOR=#FF0000>T : WARNING: Too many buttons in menu - 31</FONT></B><BR>"},
        {"Warning: language not defined in 'config.ini'", 0,
         "T : Warning: language not defined in 'config.ini'<BR>"},
        {"Error: failed, Fail, Warning", 0, "T : Error: failed, Fail, Warning<BR>"},
        {"no break", LogNoBreak, "T : no break"},
        {"framed FAIL", LogFramed | LogNoBreak,
         kSeparator + "<B><FONT COLOR=#FF0000>T : framed FAIL</FONT></B>" + kSeparator},
        {"Loading image: '<img src=x>&amp;' ... FAILED", 0,
         "<B><FONT COLOR=#FF0000>T : Loading image: '&lt;img src=x&gt;&amp;amp;' ... FAILED</FONT></B><BR>"},
    };
    for (const auto& c : cases) {
        std::time_t before = std::time(nullptr);
        WriteLog(c.message, c.options | LogNewFile);
        std::time_t after = std::time(nullptr);
        EXPECT_EQ(WithoutStamps(Get("applog.htm"), before, after), c.expected) << c.message;
    }
}

TEST_F(LogTest, EntriesAppendUntilANewFileStarts) {
    std::time_t before = std::time(nullptr);
    WriteLog("old run");
    WriteLog("*** SESSION STARTED ***", 5);
    WriteLog("one");
    WriteLog("two");
    std::time_t after = std::time(nullptr);
    EXPECT_EQ(WithoutStamps(Get("applog.htm"), before, after),
              kSeparator + "T : *** SESSION STARTED ***<BR>" + kSeparator + "T : one<BR>T : two<BR>");
    // The whole log is one run of text.
    EXPECT_EQ(Get("applog.htm").find_first_of("\r\n"), std::string::npos);
}

TEST_F(LogTest, UnwritableLogIsSilentlyDropped) {
    SetGameFolder(dir_ + "/no-such-folder");
    WriteLog("lost", LogNewFile);
    EXPECT_FALSE(Exists("no-such-folder"));
    SetGameFolder(dir_);
    Put("applog.htm", "kept");
    const auto run = lumoratest::RunWherePermissionsBind(dir_, [&]() -> std::string {
        if (chmod(PathOf("applog.htm").c_str(), 0444) != 0) return "cannot make the log read-only";
        WriteLog("lost too");
        WriteLog("lost too", LogNewFile);
        return "";
    });
    if (!run.ran) GTEST_SKIP() << "permissions cannot be made to bind: " << run.why;
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(Get("applog.htm"), "kept");
}

}  // namespace

// A line repeated within a second is written once, and then its count.
TEST_F(LogTest, RepeatsWithinASecondAreCountedNotWritten) {
    auto count = [](const std::string& log, const std::string& text) {
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    WriteLog("*** SESSION STARTED ***", LogNewFile);
    for (int i = 0; i < 500; ++i) {
        WriteLog("Loading image: 'a.tga' ... FAILED");
        WriteLog("Loading image: 'b.tga' ... FAILED");
    }
    WriteLog("Loading image: 'a.tga' ... FAILED", LogNoBreak);  // other options: another line
    FlushLogRepeats();
    std::string log = Get("applog.htm");
    EXPECT_EQ(count(log, "'a.tga' ... FAILED</FONT></B><BR>"), 1) << log;
    EXPECT_EQ(count(log, "'b.tga' ... FAILED</FONT></B><BR>"), 1) << log;
    EXPECT_EQ(count(log, "'a.tga' ... FAILED (repeated 499 more times)</FONT></B><BR>"), 1) << log;
    EXPECT_EQ(count(log, "'b.tga' ... FAILED (repeated 499 more times)</FONT></B><BR>"), 1) << log;
    EXPECT_EQ(count(log, "'a.tga' ... FAILED</FONT></B>"), 2) << log;
    EXPECT_LT(log.size(), 1000u);

    // Once the second is over the line is written again, after the count of the last one.
    static uint64_t nowMs = 5000;
    SetLogClock([] { return nowMs; });
    WriteLog("second", LogNewFile);
    WriteLog("again");
    nowMs += 999;  // still within the second: counted
    WriteLog("again");
    nowMs += 1;    // the second is over: the count, then the line again
    WriteLog("again");
    SetLogClock(nullptr);
    log = Get("applog.htm");
    const size_t counted = log.find(" : again (repeated 1 more times)<BR>");
    ASSERT_NE(counted, std::string::npos) << log;
    EXPECT_EQ(count(log, " : again<BR>"), 2) << log;
    EXPECT_GT(log.rfind(" : again<BR>"), counted) << log;
    // A new file starts the count afresh.
    WriteLog("again", LogNewFile);
    FlushLogRepeats();
    EXPECT_EQ(Get("applog.htm").find("repeated"), std::string::npos);
}

// Closing the log as the game ends writes the counts still waiting; what comes after the
// close is written as it comes, so nothing waits for a count that no one writes.
TEST_F(LogTest, ClosingWritesTheWaitingCountsAndLaterLinesInFull) {
    WriteLog("start", LogNewFile);
    WriteLog("again");
    WriteLog("again");
    WriteLog("again");
    CloseLog();
    std::string log = Get("applog.htm");
    EXPECT_NE(log.find(" : again (repeated 2 more times)<BR>"), std::string::npos) << log;
    WriteLog("late");
    WriteLog("late");
    log = Get("applog.htm");
    size_t lines = 0;
    for (size_t at = log.find(" : late<BR>"); at != std::string::npos; at = log.find(" : late<BR>", at + 1)) ++lines;
    EXPECT_EQ(lines, 2u) << log;
}

// However much is logged, applog.htm stays under 1 MB and says once that it is full. Past
// that point ordinary lines stop, warnings and failures go on for 128 KB more, and a failed
// save (LogKeep) is still written when warnings have filled their room too.
TEST_F(LogTest, TheLogNeverPassesItsBound) {
    constexpr size_t kBound = 1024 * 1024, kWarnings = 128 * 1024, kKept = 64 * 1024;
    WriteLog("*** SESSION STARTED ***", LogNewFile);
    const std::string filler(200, 'x');
    for (int i = 0; i < 8000; ++i) WriteLog(("line " + std::to_string(i) + " " + filler).c_str());
    std::string log = Get("applog.htm");
    EXPECT_LE(log.size(), kBound - kWarnings - kKept + 512);
    EXPECT_GT(log.size(), kBound - kWarnings - kKept - 1024);
    const std::string full = "WARNING: applog.htm is full (1 MB); only warnings and failures are written from here on";
    const size_t at = log.find(full);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(log.find(full, at + 1), std::string::npos);
    EXPECT_EQ(log.find("line 7999"), std::string::npos);

    // Warnings and failures get the room ordinary lines left; then they stop too.
    WriteLog("ordinary after the cap");
    WriteLog("Loading image: 'a.tga' ... FAILED");
    log = Get("applog.htm");
    EXPECT_EQ(log.find("ordinary after the cap"), std::string::npos);
    EXPECT_NE(log.find("'a.tga' ... FAILED"), std::string::npos);
    for (int i = 0; i < 2000; ++i) WriteLog(("WARNING: flood " + std::to_string(i) + " " + filler).c_str());
    log = Get("applog.htm");
    EXPECT_EQ(log.find("WARNING: flood 1999"), std::string::npos);
    EXPECT_LE(log.size(), kBound - kKept);
    EXPECT_GT(log.size(), kBound - kKept - 1024);

    // A failed save still finds room, and the kept lines too stop short of the bound.
    WriteLog("WARNING: could not save scores.ini (HIGH SCORES/Data)", LogKeep);
    EXPECT_NE(Get("applog.htm").find("could not save scores.ini"), std::string::npos);
    for (int i = 0; i < 1000; ++i) WriteLog(("WARNING: could not save " + std::to_string(i) + filler).c_str(), LogKeep);
    log = Get("applog.htm");
    EXPECT_LE(log.size(), kBound);
    EXPECT_GT(log.size(), kBound - 1024);
    EXPECT_EQ(log.find(full, at + 1), std::string::npos);
    // The next session starts a new file.
    WriteLog("*** SESSION STARTED ***", LogNewFile);
    WriteLog("fresh");
    EXPECT_LT(Get("applog.htm").size(), 200u);
}
