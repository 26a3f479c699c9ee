// The game clock: start of a game, the per-frame update, the frame-rate meter.
#include "game/Rules.h"

#include "game/Controls.h"
#include "game/Random.h"

namespace lumora {

namespace {
constexpr float kGameOverPause = 2.5f;
constexpr float kMusicCheckInterval = 0.5f;
constexpr int kSecondsPerLevel = 120;

void DeriveKind(GameState& g) {
    g.kind = KindOfGame(g.gameIndex);
    g.bonusEnabled = BonusOfGame(g.gameIndex);
}
}  // namespace

float SafeFrameRate(float frameRate) { return frameRate > 0.0f ? frameRate : kAssumedFrameRate; }

float LevelFallSpeed(int level) { return 1.0f + 0.8f * static_cast<float>(level); }

float FramesPerSecond(GameState& g, const GameServices& services) {
    FrameRateMeter& m = g.frameMeter;
    const uint32_t nowMs = services.TimeMs();
    if (!m.started) {
        // The first call only opens the first second: a rate measured against a start
        // of 0 would be the calls divided by the whole system uptime.
        m.started = true;
        m.lastRefreshMs = nowMs;
        m.frames = 1;
        return g.frameRate;
    }
    ++m.frames;
    const uint32_t elapsedMs = nowMs - m.lastRefreshMs;  // unsigned: survives the wrap
    if (elapsedMs > 1000u) {
        g.frameRate = static_cast<float>(m.frames) / (static_cast<float>(elapsedMs) * 0.001f);
        m.lastRefreshMs = nowMs;
        m.frames = 0;
    }
    return g.frameRate;
}

void StartGame(GameState& g, GameServices& services) {
    g.levelAnim = 1.0f;
    DeriveKind(g);
    g.piece.cellCount = (g.kind == GameKind::Classic) ? 4 : 3;
    PlaySound(services, EffectGameStart);
    services.SetScreenState(ScreenState::Playing);
    g.backgroundIndex = g.random.Int(0, 2);
    g.startTime = g.lastFallTime = g.now;
    g.score = 0;
    g.lines = 0;
    g.level = 1;
    for (BonusCell& b : g.bonusCells) {
        b.active = false;
        b.timer = 0;
    }
    g.fallSpeed = LevelFallSpeed(g.level);
    g.piece.active = false;
    g.piece.entering = false;
    g.gameOverTime = -100.0f;
    g.lockPending = false;
    g.nextKind = -1;
    g.nextColour = -1;
    for (int i = 0; i < g.piece.cellCount; ++i) g.nextColours[i] = -1;
    // Cells fading out of the previous game finish their fade.
    g.glass.settledCells.Clear();
}

void PauseGame(GameState& g, GameServices& services) {
    services.SetScreenState(ScreenState::Paused);
    g.pauseTime = g.now;
}

void ResumeGame(GameState& g, GameServices& services) {
    services.SetScreenState(ScreenState::Playing);
    g.startTime += g.now - g.pauseTime;
}

bool UpdateGame(GameState& g, GameServices& services, float time) {
    DeriveKind(g);
    g.now = time;
    g.frameRate = FramesPerSecond(g, services);

    // The pause after a game over ends with the score offered to the game's table.
    if (services.GetScreenState() == ScreenState::GameOver && g.now - g.gameOverTime > kGameOverPause) {
        services.SetTable(static_cast<unsigned>(g.gameIndex));
        if (services.AddScore(static_cast<uint32_t>(g.score > 0 ? g.score : 0))) {
            services.SetScreenState(ScreenState::HighScores);
        } else {
            g.backgroundIndex = g.random.Int(0, 2);
            services.SetScreenState(ScreenState::MainMenu);
        }
    }

    // Music keeper.
    if (services.MusicOn() && !services.IsMusicPlaying() && g.now - g.lastMusicCheck > kMusicCheckInterval) {
        services.PlayNextTune();
        g.lastMusicCheck = g.now;
    }

    if (services.GetScreenState() != ScreenState::Playing) return true;

    // Clock and level.
    g.elapsedSeconds = static_cast<int32_t>(g.now - g.startTime);
    const int newLevel = g.elapsedSeconds / kSecondsPerLevel + 1;
    if (newLevel != g.level) {
        g.score += 50 * g.level;
        PlaySound(services, EffectLevelUp);
        g.levelAnim = 0.0f;
    }
    if (g.levelAnim != 1.0f) {
        g.levelAnim += 0.5f / SafeFrameRate(g.frameRate);
        if (g.levelAnim >= 1.0f) g.levelAnim = 1.0f;
    }
    g.level = newLevel;

    UpdateBonusCells(g, services);

    if (g.kind == GameKind::Classic)
        UpdateClassic(g, services);
    else
        UpdateColourKinds(g, services);
    return true;
}

}  // namespace lumora
