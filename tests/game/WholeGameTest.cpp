// Whole games of every kind, played headless by a scripted player to the blocked spawn.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "GameTestKit.h"
#include "game/Controls.h"

namespace lumoratest {
namespace {


void ExpectIndexMatchesScan(const SettledCells& s) {
    for (int y = 1; y <= kGlassRows; ++y)
        for (int x = 1; x <= kGlassColumns; ++x) ASSERT_EQ(s.FirstAt(x, y), s.FirstAtByScan(x, y)) << x << "," << y;
}

bool SpawnPlaceTaken(const GameState& g) {
    if (g.kind == GameKind::Classic) {
        for (const ShapeOffset& o : ShapeTable[g.curKind])
            if (IsOccupied(g, 6 + o.dx, 2 + o.dy)) return true;
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        const bool upright = g.kind == GameKind::ColorBlocks;
        if (IsOccupied(g, upright ? 6 : 5 + i, upright ? 1 + i : 1)) return true;
    }
    return false;
}

// Each game draws from its own generator: a game played beside another, frame for frame,
// goes exactly as the same game played alone.
TEST(TwoGames, PlayedSideBySideEachGoesAsItWouldAlone) {
    struct Trace {
        std::vector<int> pieces;
        int score = 0;
        int settled = 0;
    };
    auto record = [](HeadlessDriver& d, Trace& t) {
        const int kind = d.state.curKind * 10 + d.state.curColour;
        if (t.pieces.empty() || t.pieces.back() != kind) t.pieces.push_back(kind);
        t.score = d.state.score;
        t.settled = d.state.glass.settledCells.count();
    };
    const int frames = 60 * 120;
    HeadlessDriver alone;
    alone.Start(1, 31);
    Trace aloneTrace;
    for (int f = 0; f < frames; ++f) {
        alone.SetKey(VK_DOWN, f % 90 > 60);
        alone.Frame();
        record(alone, aloneTrace);
    }

    HeadlessDriver first, second;
    first.Start(1, 31);
    second.Start(3, 32);
    Trace firstTrace, secondTrace;
    for (int f = 0; f < frames; ++f) {
        first.SetKey(VK_DOWN, f % 90 > 60);
        second.SetKey(VK_LEFT, f % 50 < 10);
        first.Frame();
        second.Frame();
        record(first, firstTrace);
        record(second, secondTrace);
    }
    ASSERT_GE(aloneTrace.pieces.size(), 5u);
    EXPECT_EQ(firstTrace.pieces, aloneTrace.pieces);
    EXPECT_EQ(firstTrace.score, aloneTrace.score);
    EXPECT_EQ(firstTrace.settled, aloneTrace.settled);
}

class WholeGame : public ::testing::TestWithParam<int> {};

TEST_P(WholeGame, ScriptedPlayerPlaysToTheBlockedSpawn) {
    const int gameIndex = GetParam();
    HeadlessDriver d;
    d.Start(gameIndex, 1000u + static_cast<uint32_t>(gameIndex));
    std::mt19937 player(77u + static_cast<unsigned>(gameIndex));
    std::uniform_int_distribution<int> dice(0, 999);

    int spawns = 0, frames = 0, lastScore = 0;
    int target = 6, turns = 0, framesOnPiece = 0;
    bool playerSawEntering = false;
    bool wasEntering = false;
    std::set<int> kindsSeen;
    while (d.services.screen == ScreenState::Playing && frames < 60 * 60 * 30) {
        // The player: for each new piece a target column and a number of turns; it turns,
        // steers there with the held arrows (or now and then the mouse), then drops.
        const GameState& now = d.state;
        if (now.piece.entering && !playerSawEntering) {
            target = 1 + dice(player) % kGlassColumns;
            turns = dice(player) % 4;
            framesOnPiece = 0;
            d.SetKey(VK_DOWN, false);
        }
        playerSawEntering = now.piece.entering;
        if (now.piece.active && !now.piece.entering) {
            ++framesOnPiece;
            const int x = now.piece.cells[0].x;
            if (turns > 0 && framesOnPiece % 5 == 0) {
                HandlePlayerControls(d.state, d.services, WinMessage{WM_KEYDOWN, VK_UP, 0}, 0);
                --turns;
            } else if (x != target && framesOnPiece < 90) {
                if (dice(player) < 100) {  // the mouse instead of the keys for this frame
                    d.state.pieceScreenX = 400;
                    HandlePlayerControls(d.state, d.services, WinMessage{WM_MOUSEMOVE, 0, 0}, x < target ? 500 : 300);
                }
                d.SetKey(VK_RIGHT, x < target);
                d.SetKey(VK_LEFT, x > target);
            } else {
                d.SetKey(VK_RIGHT, false);
                d.SetKey(VK_LEFT, false);
                d.SetKey(VK_DOWN, dice(player) < 500);
                if (framesOnPiece % 7 == 0)
                    HandlePlayerControls(d.state, d.services, WinMessage{WM_KEYDOWN, VK_SPACE, 0}, 0);
            }
        }
        d.Frame();
        ++frames;

        const GameState& g = d.state;
        if (g.piece.entering && !wasEntering) {
            ++spawns;
            if (g.kind == GameKind::Classic) {
                ASSERT_NE(g.nextKind, g.curKind);
                ASSERT_NE(g.nextColour, g.curColour);
                kindsSeen.insert(g.curKind);
            }
        }
        wasEntering = g.piece.entering;
        ASSERT_GE(g.score, lastScore);
        lastScore = g.score;
        for (const CellRecord& c : g.glass.settledCells) {
            ASSERT_GE(c.x, 1);
            ASSERT_LE(c.x, kGlassColumns);
            ASSERT_GE(c.y, 1);
            ASSERT_LE(c.y, kGlassRows);
        }
        if (g.kind == GameKind::Classic) {
            const auto places = SettledPlaces(g);
            ASSERT_EQ(places.size(), std::set<Place>(places.begin(), places.end()).size()) << "two cells on one place";
        }
        if (frames % 16 == 0) ExpectIndexMatchesScan(g.glass.settledCells);
    }
    ASSERT_EQ(d.services.screen, ScreenState::GameOver) << "game " << gameIndex << " ended within " << frames << " frames";
    EXPECT_TRUE(SpawnPlaceTaken(d.state));
    EXPECT_EQ(d.services.CountEffect(EffectGameOver), 1);
    EXPECT_EQ(d.services.CountEffect(EffectGameStart), 1);
    EXPECT_GT(d.services.CountEffect(EffectLanded), 5);
    EXPECT_GT(spawns, 5);
    EXPECT_GT(d.state.score, 0);
    if (d.state.kind == GameKind::Classic) {
        EXPECT_EQ(kindsSeen.size(), 7u);
    }
    ExpectIndexMatchesScan(d.state.glass.settledCells);

    // The last glass stays for the game-over pause; then the score goes to the game's table.
    const auto lastGlass = SettledPlaces(d.state);
    d.RunFor(2.4f);
    EXPECT_EQ(d.services.screen, ScreenState::GameOver);
    EXPECT_EQ(SettledPlaces(d.state), lastGlass);
    d.RunFor(0.2f);
    EXPECT_EQ(d.services.screen, ScreenState::HighScores);
    EXPECT_EQ(d.services.table, static_cast<unsigned>(gameIndex));
    EXPECT_EQ(d.services.offeredScores, std::vector<uint32_t>{static_cast<uint32_t>(d.state.score)});
}

INSTANTIATE_TEST_SUITE_P(EveryGame, WholeGame, ::testing::Range(0, 6));

}  // namespace
}  // namespace lumoratest
