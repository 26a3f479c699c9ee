// Bonus cells: a points bonus and a glass-clearing bonus that appear now and then at a
// free place, live ten whole seconds and are captured by any block reaching them.
#include "game/Random.h"
#include "game/Rules.h"

namespace lumora {

namespace {
constexpr int kRollInterval[2] = {10, 90};  // PointsBonus, ClearBonus
constexpr int kLifetime = 10;
constexpr int kPlaceTries = 10;
constexpr int kPointsBonusScore = 500;

bool RollSucceeds(GameState& g, int which) {
    return which == PointsBonus ? g.random.Int(1, 3) == 1 : g.random.Int(1, 2) == 1;
}

void UpdateOne(GameState& g, GameServices& services, int which) {
    BonusCell& b = g.bonusCells[which];
    const BonusCell& other = g.bonusCells[1 - which];

    // Roll.
    if (g.bonusEnabled && !b.active && g.elapsedSeconds - b.timer > kRollInterval[which]) {
        if (RollSucceeds(g, which)) {
            for (int t = 0; t < kPlaceTries; ++t) {
                const int x = g.random.Int(1, kGlassColumns);
                const int y = g.random.Int(3, kGlassRows);
                if (other.active && other.x == x && other.y == y) continue;
                if (IsOccupied(g, x, y) || IsPieceAt(g, x, y)) continue;
                b.active = true;
                b.x = x;
                b.y = y;
                PlaySound(services, EffectBonusShown);
                break;
            }
        }
        b.timer = g.elapsedSeconds;
    }

    // Expiry.
    if (b.active && g.elapsedSeconds - b.timer > kLifetime) {
        b.active = false;
        PlaySound(services, EffectBonusShown);
        b.timer = g.elapsedSeconds;
    }

    // Capture: a settled cell on it, or a piece cell on it or directly below it.
    if (b.active && (IsOccupied(g, b.x, b.y) || IsPieceAt(g, b.x, b.y) || IsPieceAt(g, b.x, b.y + 1))) {
        b.active = false;
        PlaySound(services, EffectBonusCaptured);
        b.timer = g.elapsedSeconds;
        if (which == PointsBonus)
            g.score += kPointsBonusScore;
        else
            g.glass.settledCells.Clear();  // no fade; vanishing cells go on fading
    }
}
}  // namespace

void UpdateBonusCells(GameState& g, GameServices& services) {
    if (!g.bonusEnabled) return;
    UpdateOne(g, services, PointsBonus);
    UpdateOne(g, services, ClearBonus);
}

}  // namespace lumora
