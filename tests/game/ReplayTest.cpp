// Replays: the file format read back as written, damaged files refused, and whole games
// recorded through the rules and played back to the same end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GameTestKit.h"
#include "game/Controls.h"
#include "game/Replay.h"
#include "game/ReplayFile.h"

namespace lumoratest {
namespace {

ReplayRecord SmallRecord() {
    ReplayRecord r;
    r.gameIndex = 3;
    r.blocksType = 4;
    r.seed = 0xDEADBEEF;
    r.start.now = 12.5f;
    r.start.frameRate = 59.5f;
    r.start.meterStarted = true;
    r.start.meterLastRefreshMs = 4000000000u;
    r.start.leftRepeatCount = 2;
    r.start.lastLeftTime = 11.0f;
    r.score = 1234;
    r.lines = 7;
    r.level = 2;
    uint32_t ms = 4000000000u;  // the system clock wraps inside the record
    float t = 12.5f;
    for (int i = 0; i < 400; ++i) {
        ReplayFrame f;
        ms += (i % 3 == 0) ? 16 : 17;
        if (i < 100) t = static_cast<float>(12500 + i * 17) * 0.001f;  // a millisecond clock
        else if (i < 200) t += 1.0f / 60.0f;                              // a float clock
        else if (i == 250) t = 9.0e6f;                                    // a leap
        else if (i > 250 && i < 300) t += 0.25f;                          // then on; then still
        f.time = t;
        f.timeMs = ms;
        f.keys = static_cast<uint8_t>((i / 50) % 16);
        r.frames.push_back(f);
    }
    r.events = {{0, ReplayEventType::KeyDown, VK_UP},      {0, ReplayEventType::MouseLeft, 0},
                {37, ReplayEventType::Pause, 0},          {90, ReplayEventType::Resume, 0},
                {90, ReplayEventType::RightButton, 0},    {399, ReplayEventType::MouseRight, 0},
                {400, ReplayEventType::KeyDown, VK_SPACE}};
    return r;
}

void ExpectSameRecord(const ReplayRecord& a, const ReplayRecord& b) {
    EXPECT_EQ(a.gameIndex, b.gameIndex);
    EXPECT_EQ(a.blocksType, b.blocksType);
    EXPECT_EQ(a.gameVersion, b.gameVersion);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_TRUE(a.start == b.start);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.level, b.level);
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i) ASSERT_TRUE(a.frames[i] == b.frames[i]) << "frame " << i;
    EXPECT_EQ(a.events, b.events);
}

TEST(ReplayFile, ReadsBackWhatWasWritten) {
    const ReplayRecord r = SmallRecord();
    const std::vector<uint8_t> bytes = EncodeReplay(r);
    ReplayRecord back;
    ASSERT_EQ(DecodeReplay(bytes.data(), bytes.size(), back), ReplayError::None);
    ExpectSameRecord(r, back);
}

// Steady frames fold into runs: a minute at one step of a millisecond clock takes a few
// bytes, and a 60 Hz display's 16/17 ms steps about one byte a frame.
TEST(ReplayFile, SteadyFramesFoldIntoRuns) {
    struct Case {
        const char* name;
        int steps[3];
        size_t most;
    };
    for (const Case& c : {Case{"even steps", {16, 16, 16}, 120}, Case{"display steps", {16, 17, 17}, 3700}}) {
        ReplayRecord r;
        uint32_t ms = 1000;
        for (int i = 0; i < 3600; ++i) {
            ms += c.steps[i % 3];
            r.frames.push_back(ReplayFrame{static_cast<float>(ms) * 0.001f, ms, 0});
        }
        const std::vector<uint8_t> bytes = EncodeReplay(r);
        EXPECT_LE(bytes.size(), c.most) << c.name;
        ReplayRecord back;
        ASSERT_EQ(DecodeReplay(bytes.data(), bytes.size(), back), ReplayError::None) << c.name;
        ExpectSameRecord(r, back);
    }
}

TEST(ReplayFile, RefusesDamagedCutAndForeignFiles) {
    const std::vector<uint8_t> good = EncodeReplay(SmallRecord());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ReplayError error;
    };
    std::vector<Case> cases;
    auto damaged = good;
    damaged[good.size() / 2] ^= 0x04;
    cases.push_back({"one bit flipped in the frames", damaged, ReplayError::CheckSum});
    auto score = good;
    score[60] ^= 0x01;
    cases.push_back({"header byte changed", score, ReplayError::CheckSum});
    cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.end() - 9), ReplayError::Truncated});
    cases.push_back({"header only in part", std::vector<uint8_t>(good.begin(), good.begin() + 20),
                     ReplayError::Truncated});
    auto longer = good;
    longer.push_back(0);
    cases.push_back({"a byte too many", longer, ReplayError::CheckSum});
    auto version = good;
    version[4] = 2;
    cases.push_back({"a later format version", version, ReplayError::Version});
    auto magic = good;
    magic[0] = 'X';
    cases.push_back({"no magic", magic, ReplayError::NotAReplay});
    cases.push_back({"empty", {}, ReplayError::NotAReplay});
    // A header value out of range, with a check sum that matches it.
    auto index = good;
    index[6] = 6;
    const uint32_t crc = Crc32(index.data(), index.size() - 4);
    std::memcpy(index.data() + index.size() - 4, &crc, 4);
    cases.push_back({"game index 6", index, ReplayError::BadHeader});

    // Times the application's clock never gives, each with a check sum that matches.
    auto timed = [](float at100, float at101) {
        ReplayRecord r = SmallRecord();
        r.frames[100].time = at100;
        r.frames[101].time = at101;
        return EncodeReplay(r);
    };
    cases.push_back({"time going back", timed(20.0f, 19.0f), ReplayError::BadFrames});
    cases.push_back({"time past the limit", timed(20.0f, 2.0e17f), ReplayError::BadFrames});
    cases.push_back({"time below zero", timed(-1.0f, 0.0f), ReplayError::BadFrames});
    ReplayRecord startsLate = SmallRecord();
    startsLate.start.now = 1.0e9f;
    cases.push_back({"start past the limit", EncodeReplay(startsLate), ReplayError::BadHeader});

    for (const Case& c : cases) {
        ReplayRecord r = SmallRecord();
        EXPECT_EQ(DecodeReplay(c.bytes.data(), c.bytes.size(), r), c.error) << c.name;
        EXPECT_TRUE(r.frames.empty() && r.events.empty()) << c.name;
    }
}

// ---- Whole games recorded and played back ----------------------------------------------

struct Script {
    const char* name;
    int gameIndex;
    uint32_t seed;
    bool mouse;       // steer with the pointer rather than the arrows
    bool pauses;      // pause by key and by the menu (focus lost), then resume
    bool fullScreen;  // a full-screen switch: the application time stands while the device is rebuilt
    float frameSeconds;
};

struct Trace {
    std::vector<int> scores;
    std::vector<int> settled;
};

void Observe(const GameState& g, Trace& t) {
    t.scores.push_back(g.score);
    t.settled.push_back(g.glass.settledCells.count());
}

std::vector<std::vector<int>> GlassOf(const GameState& g) {
    std::vector<std::vector<int>> cells;
    for (const CellRecord& c : g.glass.settledCells) cells.push_back({c.x, c.y, c.colour});
    return cells;
}

// A scripted player: steers toward a column that changes with the pieces, turns, drops,
// holds Down now and then; pauses and a full-screen switch at fixed frames.
void PlayScripted(HeadlessDriver& d, ReplayRecorder& rec, const Script& s, Trace& trace, double& appTimeBehind) {
    rec.Start(d.state, 2);
    Observe(d.state, trace);
    int pausedUntil = -1;
    for (int frame = 0; frame < 60 * 60 * 6 && rec.Recording(); ++frame) {
        GameState& g = d.state;
        const int target = 1 + (g.curKind * 5 + g.score / 5 + frame / 400) % kGlassColumns;
        const int x = g.piece.cells[0].x;
        if (s.mouse) {
            if (frame % 4 == 0 && x != target) {
                WinMessage move{WM_MOUSEMOVE, 0, 0};
                rec.Controls(g, move, g.pieceScreenX + (x < target ? 40 : -40));
            }
            if (frame % 97 == 5) rec.Controls(g, WinMessage{WM_RBUTTONDOWN, 0, 0}, g.pieceScreenX);
        } else {
            d.SetKey(VK_RIGHT, x < target && frame % 30 < 20);
            d.SetKey(VK_LEFT, x > target && frame % 30 < 20);
        }
        d.SetKey(VK_DOWN, frame % 300 > 250);
        if (frame % 53 == 7) rec.Controls(g, WinMessage{WM_KEYDOWN, VK_UP, 0}, 0);
        if (frame % 211 == 100) rec.Controls(g, WinMessage{WM_KEYDOWN, VK_SPACE, 0}, 0);
        if (s.pauses && frame == 900) rec.Controls(g, WinMessage{WM_KEYDOWN, 'P', 0}, 0);
        if (s.pauses && frame == 1000) rec.Resume(g);
        if (s.pauses && frame == 2000) rec.Pause(g);  // the window lost the focus
        if (s.pauses && frame == 2000) pausedUntil = 2300;
        if (frame == pausedUntil) rec.Resume(g);
        if (s.fullScreen && frame == 1500) {
            // The device is rebuilt: the application time stands 1.2 s while the system clock
            // goes on, and the first frame after it comes late.
            d.SetTime(d.clock + 1.2);
            appTimeBehind = 1.2;
        }
        d.Frame();
        Observe(d.state, trace);
    }
    if (rec.Recording()) rec.End(d.state);  // ended from the pause menu
}

void PlayBack(HeadlessDriver& d, ReplayPlayer& player, const ReplayRecord& record, Trace& trace) {
    player.Start(d.state, record);
    Observe(d.state, trace);
    while (!player.Done()) {
        d.Frame();
        Observe(d.state, trace);
    }
    player.Frame(d.state);  // the messages after the last frame
}

class ReplayGames : public ::testing::TestWithParam<Script> {};

TEST_P(ReplayGames, PlayBackEndsAsTheGameDid) {
    const Script& s = GetParam();
    HeadlessDriver live;
    live.frameSeconds = s.frameSeconds;
    live.RunFor(3.0f);  // some time in the menus first
    live.state.random.Seed(s.seed);
    live.state.gameIndex = s.gameIndex;
    ReplayRecorder recorder(live.services);
    double behind = 0;  // how far the application time stays behind the system clock
    live.update = [&](float) { recorder.Frame(live.state, static_cast<float>(live.clock - behind)); };
    Trace liveTrace;
    PlayScripted(live, recorder, s, liveTrace, behind);
    ASSERT_FALSE(recorder.Recording());
    const ReplayRecord& rec = recorder.Record();
    EXPECT_EQ(rec.score, live.state.score);
    EXPECT_GT(live.state.score, 0) << "the script scores";
    if (s.pauses) {
        EXPECT_GE(std::count_if(rec.events.begin(), rec.events.end(), [](const ReplayEvent& e) {
                      return e.type == ReplayEventType::Pause || e.type == ReplayEventType::Resume;
                  }), 2);
    }

    // Through the file, then played by another driver that never saw the game.
    const std::vector<uint8_t> bytes = EncodeReplay(rec);
    ReplayRecord read;
    ASSERT_EQ(DecodeReplay(bytes.data(), bytes.size(), read), ReplayError::None);

    HeadlessDriver watch;
    watch.frameSeconds = 0.5f;  // the watcher's own clock plays no part
    watch.services.tableTakesScores = true;
    ReplayPlayer player(watch.services);
    watch.update = [&](float) { player.Frame(watch.state); };
    Trace watchTrace;
    PlayBack(watch, player, read, watchTrace);

    EXPECT_EQ(watchTrace.scores, liveTrace.scores) << "score frame for frame";
    EXPECT_EQ(watchTrace.settled, liveTrace.settled) << "settled cells frame for frame";
    EXPECT_EQ(watch.state.score, rec.score);
    EXPECT_EQ(watch.state.lines, live.state.lines);
    EXPECT_EQ(watch.state.level, live.state.level);
    EXPECT_EQ(GlassOf(watch.state), GlassOf(live.state));
    EXPECT_EQ(watch.services.effects, live.services.effects) << "the same sounds";
    EXPECT_TRUE(watch.services.offeredScores.empty()) << "a replay's score never reaches a table";
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, ReplayGames,
    ::testing::Values(Script{"classic", 0, 11, false, true, false, 1.0f / 60},
                      Script{"classic bonus", 1, 12, true, false, true, 1.0f / 60},
                      Script{"colour", 2, 13, false, false, true, 1.0f / 75},
                      Script{"colour bonus", 3, 14, true, true, false, 1.0f / 60},
                      Script{"rotated", 4, 15, true, true, true, 1.0f / 50},
                      Script{"rotated bonus", 5, 16, false, true, true, 1.0f / 60}));

}  // namespace
}  // namespace lumoratest
