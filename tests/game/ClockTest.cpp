/*
 * Checks everything in the game that depends on time: starting a game, levels, pausing, the wait
 * after game over, the music restart and the measured frame rate. Each test sets the time itself,
 * either as the argument of UpdateGame or as the millisecond count in ScriptedServices, so nothing
 * waits for a real clock. GameState carries the game between calls, while ScriptedServices answers
 * the game's questions and records effects, screens and offered scores. Times within a test must
 * go forward, because the code under test compares each one with a stored earlier time.
 */
#include <gtest/gtest.h>

#include "GameTestKit.h"
#include "game/Controls.h"

namespace lumoratest {
namespace {


// The state is first filled with leftovers of an old game, so a field that StartGame forgets to
// reset shows up. The index holds two choices: index 3 gives kind 3 / 2 = 1 with bonus cells on,
// because 3 is odd.
TEST(GameClock, StartGameResetsForTheChosenGame) {
    for (int index = 0; index < 6; ++index) {
        GameState g;
        ScriptedServices sv;
        Settle(g, 3, 20);
        g.glass.vanishingCells.Append(MakeCell(4, 20));
        g.score = 77;
        g.piece.active = true;
        g.bonusCells[PointsBonus].active = true;
        g.bonusCells[PointsBonus].timer = 40;
        g.gameIndex = index;
        g.now = 12.5f;
        StartGame(g, sv);
        EXPECT_EQ(g.kind, static_cast<GameKind>(index / 2));
        EXPECT_EQ(g.bonusEnabled, index % 2 == 1);
        EXPECT_EQ(g.piece.cellCount, index < 2 ? 4 : 3);
        EXPECT_EQ(sv.screen, ScreenState::Playing);
        EXPECT_EQ(sv.effects, std::vector<int>{EffectGameStart});
        EXPECT_EQ(g.startTime, 12.5f);
        EXPECT_EQ(g.lastFallTime, 12.5f);
        EXPECT_EQ(g.score, 0);
        EXPECT_EQ(g.level, 1);
        EXPECT_FLOAT_EQ(g.fallSpeed, 1.8f);
        EXPECT_FALSE(g.piece.active);
        EXPECT_FALSE(g.bonusCells[PointsBonus].active);
        EXPECT_EQ(g.bonusCells[PointsBonus].timer, 0);
        EXPECT_EQ(g.gameOverTime, -100.0f);
        EXPECT_EQ(g.nextKind, -1);
        EXPECT_EQ(g.nextColours[0], -1);
        EXPECT_TRUE(g.glass.settledCells.empty());
        EXPECT_EQ(g.glass.vanishingCells.count(), 1) << "a fade of the last game finishes";
    }
    // With sound off the start effect must not even reach the recorded list.
    GameState g;
    ScriptedServices quiet;
    quiet.soundOn = false;
    StartGame(g, quiet);
    EXPECT_TRUE(quiet.effects.empty());
}

// A started classic game with no piece yet, for clock tests.
struct ClockFixture {
    HeadlessDriver d;
    ClockFixture() { d.Start(0); }
    // Jumps straight to time t in a single update; no frames run in between.
    void At(float t) { UpdateGame(d.state, d.services, t); }
};

// Leaving level n pays 50 * n, so the total goes 50, then 50 + 100 = 150, then 150 + 150 = 300.
// The boundary itself belongs to the new level: 119.9 is still level 1 and 120.0 is level 2.
TEST(GameClock, LevelBoundariesPayFiftyTimesTheLevelLeft) {
    ClockFixture f;
    const struct { float t; int level; int score; } steps[] = {
        {119.9f, 1, 0}, {120.0f, 2, 50}, {240.5f, 3, 150}, {360.0f, 4, 300},
    };
    for (const auto& s : steps) {
        f.At(s.t);
        EXPECT_EQ(f.d.state.level, s.level) << s.t;
        EXPECT_EQ(f.d.state.score, s.score) << s.t;
    }
    EXPECT_EQ(f.d.services.CountEffect(EffectLevelUp), 3);
    EXPECT_LT(f.d.state.levelAnim, 1.0f);
}

TEST(GameClock, SeveralBoundariesInOneFramePayOnce) {
    ClockFixture f;
    // The level jumps from 1 to 4, yet only level 1, the one actually left, is paid for.
    f.At(370.0f);
    EXPECT_EQ(f.d.state.level, 4);
    EXPECT_EQ(f.d.state.score, 50);
    EXPECT_EQ(f.d.services.CountEffect(EffectLevelUp), 1);
}

TEST(GameClock, LevelDisplayRunsAboutTwoSeconds) {
    ClockFixture f;
    // The meter is marked as started and its millisecond clock never moves here, so no second
    // closes and the rate stays at 50.
    f.d.state.frameRate = 50.0f;
    f.d.state.frameMeter.started = true;
    f.d.services.timeMs = 0;
    f.At(120.0f);
    // The update at 120.0 already ran the first frame of the display, so counting starts at 1. At
    // 50 frames per second, two seconds make 100 frames.
    int frames = 1;
    while (f.d.state.levelAnim < 1.0f && frames < 1000) {
        f.At(120.0f + frames * 0.02f);
        ++frames;
    }
    EXPECT_NEAR(frames, 100, 1);
    EXPECT_EQ(f.d.state.levelAnim, 1.0f);
}

TEST(GameClock, PausedTimeIsLeftOutOfTheClock) {
    HeadlessDriver d;
    d.Start(1);  // with bonus cells, whose timers count game seconds
    // Stopping at 30.2 keeps clear of a whole second, so the single frame after the pause cannot
    // turn 30 into 31.
    d.RunFor(30.2f);
    const int elapsed = d.state.elapsedSeconds;
    ASSERT_EQ(elapsed, 30);
    const int timer = d.state.bonusCells[PointsBonus].timer;
    HandleGameKey(d.state, d.services, WinMessage{WM_KEYDOWN, VK_ESCAPE, 0});
    ASSERT_EQ(d.services.screen, ScreenState::Paused);
    d.RunFor(100.0f);  // 130 s of application time: level 2 if the pause counted
    EXPECT_EQ(d.state.elapsedSeconds, elapsed);
    ResumeGame(d.state, d.services);
    d.Frame();
    EXPECT_EQ(d.state.elapsedSeconds, elapsed);
    EXPECT_EQ(d.state.level, 1);
    EXPECT_EQ(d.services.CountEffect(EffectLevelUp), 0);
    EXPECT_EQ(d.state.bonusCells[PointsBonus].timer, timer);
}

// A wait of exactly 2.5 s (10.0 to 12.5) is not yet enough. The score is then offered once to the
// table of the game index, even when it is 0, but a zero score leads to the main menu whatever the
// table answers.
TEST(GameClock, GameOverPauseEndsStrictlyAfterTwoAndAHalfSeconds) {
    const struct { int score; bool takes; ScreenState after; } cases[] = {
        {120, true, ScreenState::HighScores},
        {120, false, ScreenState::MainMenu},
        {0, true, ScreenState::MainMenu},
    };
    for (const auto& c : cases) {
        GameState g;
        ScriptedServices sv;
        sv.tableTakesScores = c.takes;
        sv.screen = ScreenState::GameOver;
        g.gameIndex = 3;
        g.score = c.score;
        g.gameOverTime = 10.0f;
        UpdateGame(g, sv, 12.5f);
        EXPECT_EQ(sv.screen, ScreenState::GameOver);
        EXPECT_TRUE(sv.offeredScores.empty());
        UpdateGame(g, sv, 12.51f);
        EXPECT_EQ(sv.screen, c.after);
        EXPECT_EQ(sv.table, 3u);
        EXPECT_EQ(sv.offeredScores, std::vector<uint32_t>{static_cast<uint32_t>(c.score)});
    }
}

TEST(GameClock, MusicKeeperStartsTheNextTuneEveryHalfSecondAtMost) {
    GameState g;
    ScriptedServices sv;
    sv.musicOn = true;
    // The scripted musicPlaying stays false after a start, so each later update again finds
    // silence and only the half-second limit holds it back: 1.5 is too early, 1.51 is not.
    UpdateGame(g, sv, 1.0f);
    EXPECT_EQ(sv.tunesStarted, 1);
    UpdateGame(g, sv, 1.5f);
    EXPECT_EQ(sv.tunesStarted, 1);
    UpdateGame(g, sv, 1.51f);
    EXPECT_EQ(sv.tunesStarted, 2);
    sv.musicPlaying = true;
    UpdateGame(g, sv, 5.0f);
    sv.musicPlaying = false;
    sv.musicOn = false;
    UpdateGame(g, sv, 6.0f);
    EXPECT_EQ(sv.tunesStarted, 2);
}

TEST(FrameRate, FirstSecondKeepsTheAssumedRateThenMeasures) {
    GameState g;
    ScriptedServices sv;
    sv.timeMs = 5'000'000;  // long uptime: no rate may be taken against time 0
    for (int i = 0; i < 26; ++i) {  // 0..1000 ms: no second has closed yet
        EXPECT_EQ(FramesPerSecond(g, sv), kAssumedFrameRate) << i;
        sv.timeMs += 40;
    }
    // 25 frames/s: the second closes after more than 1000 ms.
    float rate = 0;
    // The first call here comes at 1040 ms and closes the second; the later calls must keep
    // returning that measured rate.
    for (int i = 0; i < 10; ++i) {
        rate = FramesPerSecond(g, sv);
        sv.timeMs += 40;
    }
    EXPECT_NEAR(rate, 25.0f, 1.0f);
    // The millisecond clock wraps without a bogus rate.
    sv.timeMs = 0xFFFFFF00u;
    // The count wraps after 256 ms, and the calls cover about two seconds, so a whole measured
    // second runs across the wrap.
    for (int i = 0; i < 100; ++i) {
        rate = FramesPerSecond(g, sv);
        sv.timeMs += 20;
    }
    EXPECT_NEAR(rate, 50.0f, 2.0f);
}

}  // namespace
}  // namespace lumoratest
