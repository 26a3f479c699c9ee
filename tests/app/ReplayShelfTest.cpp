// The replays of the tables' rows: kept when a score enters and its name is taken, moved
// down with the rows, dropped past the tenth row and by Clear; refused with a log line when
// a file does not read.
#include <algorithm>
#include <cstring>

#include "AppTestKit.h"
#include "app/ReplayShelf.h"
#include "game/ReplayFile.h"

namespace lumoratest {
namespace {

class ReplayShelfTest : public ShellFixture {
protected:
    // A game of the given table played a few seconds through the select-game menu, ended
    // from the pause menu with the given score; the name is typed and taken (or given up).
    void PlayAndEnter(int table, int score, bool takeName = true) {
        Click(spot::NewGame);
        ASSERT_EQ(Screen(), ScreenState::SelectGame);
        Click(spot::Start1 + table);
        ASSERT_EQ(Screen(), ScreenState::Playing);
        ASSERT_TRUE(shell_->RecordingGame());
        for (int i = 0; i < 120; ++i) {
            clock_ += 1.0f / 60.0f;
            frame_.platform.timeMs += 16;
            Frame(clock_);
        }
        Game().score = score;
        Key(VK_ESCAPE);
        ASSERT_EQ(Screen(), ScreenState::Paused);
        Click(spot::End);
        if (Screen() != ScreenState::HighScores) return;
        Send(WM_CHAR, 'R');
        if (takeName) {
            Send(WM_KEYDOWN, VK_RETURN);
            Send(WM_CHAR, '\r');
        } else {
            Send(WM_KEYDOWN, VK_ESCAPE);
            Send(WM_CHAR, 0x1B);
        }
        Click(spot::CloseScores);
    }

    // The score in a row's replay file; -1 when there is none, -2 when it does not read.
    int ReplayScore(int table, int row) {
        const std::string name = "replays/table" + std::to_string(table) + "-row" + (row < 9 ? "0" : "") +
                                 std::to_string(row + 1) + ".rpl";
        if (!Exists(name)) return -1;
        const std::string bytes = Get(name);
        ReplayRecord r;
        if (DecodeReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), r) != ReplayError::None)
            return -2;
        EXPECT_EQ(r.gameIndex, table);
        return r.score;
    }
    std::vector<int> Column(int table) {
        std::vector<int> out;
        for (int r = 0; r < 10; ++r) out.push_back(ReplayScore(table, r));
        return out;
    }

    float clock_ = 5.0f;
};

TEST_F(ReplayShelfTest, ReplaysFollowTheirRowsAndLeaveWithThem) {
    Start();
    scores_.ClearAll();
    PlayAndEnter(2, 500);
    PlayAndEnter(2, 900);  // above the first
    PlayAndEnter(2, 700);  // between them
    EXPECT_EQ(Column(2), (std::vector<int>{900, 700, 500, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_TRUE(shell_->Replays().Has(2, 1));
    EXPECT_FALSE(shell_->Replays().Has(2, 3));

    // A name entry left without a name keeps its score (under the last name) and its replay.
    PlayAndEnter(2, 800, false);
    EXPECT_EQ(Column(2), (std::vector<int>{900, 800, 700, 500, -1, -1, -1, -1, -1, -1}));

    // Seven more fill the table and push the 100 out; one more above them pushes the 120 out
    // with its replay.
    for (int s : {400, 300, 250, 200, 150, 120, 100}) PlayAndEnter(2, s);
    PlayAndEnter(2, 600);
    EXPECT_EQ(Column(2), (std::vector<int>{900, 800, 700, 600, 500, 400, 300, 250, 200, 150}));
    PlayAndEnter(2, 50);  // does not enter: nothing moves
    EXPECT_EQ(Column(2), (std::vector<int>{900, 800, 700, 600, 500, 400, 300, 250, 200, 150}));
    EXPECT_EQ(Column(3), std::vector<int>(10, -1)) << "other tables untouched";

    shell_->SetScreen(ScreenState::HighScores);
    Click(spot::Clear);
    EXPECT_TRUE(shell_->Replays().Has(2, 0)) << "Clear asks first";
    Click(spot::Yes);
    EXPECT_EQ(Column(2), std::vector<int>(10, -1));
    EXPECT_FALSE(shell_->Replays().Has(2, 0));
}

// At start the replays are matched to the saved tables by their scores: one saved without
// the moves of its rows is put on its row again, one of no row is removed.
TEST_F(ReplayShelfTest, StartMatchesTheReplaysToTheSavedRows) {
    Start();
    scores_.ClearAll();
    PlayAndEnter(4, 300);
    PlayAndEnter(4, 200);
    PlayAndEnter(4, 100);
    const std::string best = Get("replays/table4-row01.rpl");
    const std::string second = Get("replays/table4-row02.rpl");
    Put("replays/table4-row01.rpl", second);  // 200 on the row of 300
    Put("replays/table4-row02.rpl", best);
    Put("replays/table4-row07.rpl", best);   // a row without a score
    shell_.reset();
    CScores fresh;
    scores_ = fresh;
    Start();
    EXPECT_EQ(Column(4), (std::vector<int>{300, 200, 100, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_TRUE(shell_->Replays().Has(4, 2));
}

// Page Up and Page Down choose among the rows with a replay, the arrows stay the menu's, and
// the Watch button plays the row chosen.
TEST_F(ReplayShelfTest, PageKeysChooseTheRowTheWatchButtonPlays) {
    Put("menu-highscores.xml", MenuXml({{spot::Clear, "btnClear", "procClear", false},
                                        {spot::CloseScores, "btnClose", "procClose", false},
                                        {spot::Previous, "btnPrev", "procPrevious", false},
                                        {spot::Next, "btnNext", "procNext", false},
                                        {4, "btnWatch", "procWatch", false}}));
    Start();
    scores_.ClearAll();
    PlayAndEnter(3, 300);
    PlayAndEnter(3, 200);
    PlayAndEnter(3, 100);
    Click(spot::HighScores);
    ASSERT_EQ(Screen(), ScreenState::HighScores);
    // The click goes on to the high-score menu, whose spot there steps back a table.
    Click(spot::Next);
    ASSERT_EQ(Game().gameIndex, 3);
    EXPECT_EQ(shell_->ChosenReplayRow(), 0) << "the best row first";
    struct Step {
        uint32_t key;
        int row;
    };
    for (const Step& s : {Step{VK_NEXT, 1}, Step{VK_NEXT, 2}, Step{VK_NEXT, 2}, Step{VK_DOWN, 2}, Step{VK_UP, 2},
                          Step{VK_PRIOR, 1}}) {
        Key(s.key);
        EXPECT_EQ(shell_->ChosenReplayRow(), s.row) << "key " << s.key;
        EXPECT_EQ(Screen(), ScreenState::HighScores);
    }
    Click(4);
    ASSERT_TRUE(shell_->Watching());
    EXPECT_EQ(Game().score, 0);
    while (shell_->Watching()) {
        clock_ += 1.0f / 60.0f;
        Frame(clock_);
    }
    EXPECT_EQ(Screen(), ScreenState::HighScores);
    EXPECT_NE(Get("applog.htm").find("Watching the replay of table 3, row 2"), std::string::npos);
}

TEST_F(ReplayShelfTest, AFileThatDoesNotReadIsRefusedWithALogLine) {
    Start();
    scores_.ClearAll();
    PlayAndEnter(1, 400);
    const std::string good = Get("replays/table1-row01.rpl");
    ASSERT_FALSE(good.empty());
    ReplayRecord r;
    ASSERT_TRUE(shell_->Replays().Load(1, 0, r));
    EXPECT_EQ(r.score, 400);

    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    std::string damaged = good;
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x20);
    std::string version = good;
    version[4] = 9;
    for (const Case& c : {Case{"damaged", damaged, "is damaged"}, Case{"truncated", good.substr(0, good.size() - 3), "is cut short"},
                          Case{"wrong version", version, "is of a replay format version this game cannot read"}}) {
        Put("replays/table1-row01.rpl", c.bytes);
        ReplayRecord out;
        EXPECT_FALSE(shell_->Replays().Load(1, 0, out)) << c.name;
        EXPECT_TRUE(out.frames.empty()) << c.name;
        const std::string log = Get("applog.htm");
        EXPECT_NE(log.find(std::string("WARNING: replay 'replays\\table1-row01.rpl' ") + c.says), std::string::npos)
            << c.name;
    }
}

}  // namespace
}  // namespace lumoratest

namespace lumoratest {
namespace {

// A whole game played through the shell to its table, then watched from the table.
class WatchReplayTest : public ShellFixture {
protected:
    void Tick() {
        clock_ += 1.0f / 60.0f;
        frame_.platform.timeMs += (ticks_++ % 3 == 0) ? 16 : 17;
        Frame(clock_);
        shell_->Render();  // the drawing steps the animations, as the game's frames do
        frame_.device.ClearLog();
    }
    // A classic game dropped straight down until it is lost; the name is taken.
    void PlayToTheTable() {
        scores_.ClearAll();
        Click(spot::NewGame);
        Click(spot::Start1);
        ASSERT_EQ(Screen(), ScreenState::Playing);
        for (int i = 0; i < 60 * 300 && Screen() != ScreenState::HighScores; ++i) {
            if (i % 40 == 20 && Screen() == ScreenState::Playing) Key(i % 80 == 20 ? VK_SPACE : VK_UP);
            Tick();
        }
        ASSERT_EQ(Screen(), ScreenState::HighScores);
        finalScore_ = static_cast<int>(scores_.GetEntry(0, 0).score);
        ASSERT_GT(finalScore_, 0);
        finalLines_ = Game().lines;
        finalSettled_ = Game().glass.settledCells.count();
        Send(WM_CHAR, 'W');
        Key(VK_RETURN);
        ASSERT_TRUE(shell_->Replays().Has(0, 0));
    }
    // Plays the watched replay to its end; the frames it took and the last score shown.
    int WatchToTheEnd(int& lastScore, int& lastSettled) {
        int frames = 0;
        while (shell_->Watching() && frames < 60 * 400) {
            lastScore = Game().score;
            lastSettled = Game().glass.settledCells.count();
            Tick();
            ++frames;
        }
        return frames;
    }
    void ClickRow(int row) {
        frame_.platform.cursorX = static_cast<int>(0.40f * 800.0f);
        frame_.platform.cursorY = static_cast<int>((0.28f + (row + 1.5f) * 0.04f) * 600.0f);
        Send(WM_LBUTTONDOWN, 1, 0);
    }

    float clock_ = 5.0f;
    int ticks_ = 0;
    int finalScore_ = 0, finalLines_ = 0, finalSettled_ = 0;
};

TEST_F(WatchReplayTest, AWatchedReplayEndsAsTheGameDidAndReturnsToTheTable) {
    Start();
    PlayToTheTable();
    const GameState before = Game();

    ClickRow(0);
    ASSERT_TRUE(shell_->Watching());
    EXPECT_EQ(Screen(), ScreenState::Playing);
    // A lost focus stands the replay still, and leaves the replayed game as it was.
    for (int i = 0; i < 65; ++i) Tick();
    EXPECT_EQ(shell_->WatchCaption(), "Replay: W  " + std::to_string(finalScore_)) << "the row's name and score";
    Send(WM_KILLFOCUS);
    EXPECT_TRUE(shell_->WatchPaused());
    Tick();
    EXPECT_EQ(shell_->WatchCaption(), "Replay: W  " + std::to_string(finalScore_) + "  [Paused]");
    EXPECT_EQ(Screen(), ScreenState::Playing);
    Key(VK_SPACE);
    int score = -1, settled = -1;
    const int atOne = WatchToTheEnd(score, settled) + 66;
    EXPECT_EQ(score, finalScore_);
    EXPECT_EQ(settled, finalSettled_);
    EXPECT_EQ(Screen(), ScreenState::HighScores);
    EXPECT_EQ(Game().random.State(), before.random.State()) << "the game state comes back";
    EXPECT_EQ(Game().now, before.now);
    EXPECT_EQ(Game().gameIndex, 0);
    EXPECT_EQ(scores_.GetEntry(0, 0).score, static_cast<uint32_t>(finalScore_)) << "the tables untouched";
    EXPECT_EQ(scores_.GetEntry(0, 1).score, 0u);

    // Eight times as fast: an eighth of the frames, the same end.
    ClickRow(0);
    ASSERT_TRUE(shell_->Watching());
    for (int i = 0; i < 5; ++i) Key(VK_RIGHT);  // x8 at most
    EXPECT_EQ(shell_->WatchSpeedStep(), 3);
    const int atEight = WatchToTheEnd(score, settled);
    EXPECT_EQ(score, finalScore_);
    EXPECT_EQ(settled, finalSettled_);
    EXPECT_NEAR(atEight, atOne / 8, 2);

    // Space stands the replay still; Left halves the speed; the frames drawn without playing
    // do not move the game on.
    ClickRow(0);
    for (int i = 0; i < 50; ++i) Tick();
    Key(VK_SPACE);
    const uint32_t played = shell_->WatchedFrames();
    for (int i = 0; i < 30; ++i) Tick();
    EXPECT_EQ(shell_->WatchedFrames(), played);
    Key(VK_SPACE);
    Key(VK_LEFT);
    for (int i = 0; i < 30; ++i) Tick();
    EXPECT_EQ(shell_->WatchedFrames(), played + 15);
    const int atHalf = WatchToTheEnd(score, settled);
    EXPECT_EQ(score, finalScore_);
    EXPECT_EQ(settled, finalSettled_);
    EXPECT_NEAR(atHalf, (atOne - 65) * 2, 4);

    // Escape leaves a replay.
    ClickRow(0);
    Tick();
    Key(VK_ESCAPE);
    EXPECT_FALSE(shell_->Watching());
    EXPECT_EQ(Screen(), ScreenState::HighScores);

    // A row without a replay plays nothing.
    ClickRow(1);
    EXPECT_FALSE(shell_->Watching());
}

}  // namespace
}  // namespace lumoratest
