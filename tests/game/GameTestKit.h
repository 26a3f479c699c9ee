// Small helpers for building glass positions in the rules tests.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "game/GameState.h"
#include "game/HeadlessDriver.h"
#include "game/Rules.h"

namespace lumoratest {

using namespace lumora;

using Place = std::pair<int, int>;

inline CellRecord MakeCell(int x, int y, int colour = 0) {
    CellRecord c;
    c.x = x;
    c.y = y;
    c.colour = colour;
    return c;
}

inline void Settle(GameState& g, int x, int y, int colour = 0) { g.glass.settledCells.Append(MakeCell(x, y, colour)); }

inline void SettleRow(GameState& g, int y, int colour = 0) {
    for (int x = 1; x <= kGlassColumns; ++x) Settle(g, x, y, colour);
}

// An active classic piece of the given shape with cell 0 at (x, y).
inline void PlaceClassic(GameState& g, int kind, int x, int y) {
    g.piece.cellCount = 4;
    for (int i = 0; i < 4; ++i) {
        g.piece.cells[i] = MakeCell(x + ShapeTable[kind][i].dx, y + ShapeTable[kind][i].dy, 3);
    }
    g.piece.kind = kind;
    g.piece.active = true;
    g.piece.entering = false;
}

// An active three-cell piece at the given places with the given colours.
inline void PlaceColour(GameState& g, std::vector<Place> places, std::vector<int> colours) {
    g.piece.cellCount = 3;
    for (int i = 0; i < 3; ++i) g.piece.cells[i] = MakeCell(places[i].first, places[i].second, colours[i]);
    g.piece.active = true;
    g.piece.entering = false;
}

inline std::vector<Place> PiecePlaces(const GameState& g) {
    std::vector<Place> v;
    for (int i = 0; i < g.piece.cellCount; ++i) v.emplace_back(g.piece.cells[i].x, g.piece.cells[i].y);
    std::sort(v.begin(), v.end());
    return v;
}

inline std::vector<Place> SettledPlaces(const GameState& g) {
    std::vector<Place> v;
    for (const CellRecord& c : g.glass.settledCells) v.emplace_back(c.x, c.y);
    std::sort(v.begin(), v.end());
    return v;
}

inline const CellRecord* SettledAt(const GameState& g, int x, int y) {
    const int i = g.glass.settledCells.FirstAt(x, y);
    return i < 0 ? nullptr : &g.glass.settledCells[i];
}

// A game state in play at level 1 with a measured 60 frames/s, nothing in the glass.
struct PlayFixture {
    GameState g;
    ScriptedServices sv;
    PlayFixture(GameKind kind = GameKind::Classic, bool bonus = false) {
        g.gameIndex = static_cast<int>(kind) * 2 + (bonus ? 1 : 0);
        g.kind = kind;
        g.bonusEnabled = bonus;
        g.level = 1;
        g.fallSpeed = LevelFallSpeed(1);
        g.frameRate = 60.0f;
        g.piece.cellCount = kind == GameKind::Classic ? 4 : 3;
        sv.screen = ScreenState::Playing;
    }
};

}  // namespace lumoratest
