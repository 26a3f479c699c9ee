// The colour-block engines: three-cell pieces of single-coloured cells, gravity for every
// settled cell, and runs of three or more of one colour in any of four directions.
#include "game/Controls.h"
#include "game/Random.h"
#include "game/Rules.h"

namespace lumora {

namespace {
// Plays the two colour kinds on the shared GameState. In each frame UpdateColourKinds first
// spawns, lowers or locks the piece if a fall tick is due, then lets unsupported settled cells
// sink, then looks for runs among the resting ones. Matched cells are marked and stay in place
// until the delay is over; their removal opens gaps, and what sinks in may match again. chainCount
// rises with such removals and returns to 0 in LockPiece, so later ones score more.
constexpr int kMinRun = 3;
// A longer upright run, up to 20 cells, is still marked whole, because cells further down start
// runs of their own.
constexpr int kMaxRunSteps = 13;  // k = 0..12
constexpr float kRemovalDelay = 0.3f;
// Half of the eight directions will do, since the cell at the other end of a run is tried as a
// start too.
constexpr int kDirections[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
}  // namespace

bool SpawnColourPiece(GameState& g, const int32_t colours[3], GameKind kind) {
    FallingPiece& p = g.piece;
    for (int i = 0; i < 3; ++i) {
        CellRecord& c = p.cells[i];
        if (kind == GameKind::ColorBlocks) {
            c.x = 6;
            c.y = 1 + i;
        } else {
            c.x = 5 + i;
            c.y = 1;
        }
        c.colour = colours[i];
        ResetCellFlags(c);
        if (IsOccupied(g, c.x, c.y)) {
            p.active = false;
            return false;
        }
    }
    p.entryProgress = 0.0f;
    p.entering = true;
    p.hardDrop = false;
    return true;
}

void CycleColours(GameState& g) {
    FallingPiece& p = g.piece;
    const int n = p.cellCount < 4 ? p.cellCount : 4;
    if (n < 2) return;
    const int last = p.cells[n - 1].colour;
    // Works from the end so that a colour is read before it is overwritten: 1, 2, 3 becomes 3, 1,
    // 2.
    for (int i = n - 1; i >= 1; --i) p.cells[i].colour = p.cells[i - 1].colour;
    p.cells[0].colour = last;
}

bool IsHeapMoving(const GameState& g) {
    const SettledCells& s = g.glass.settledCells;
    for (const CellRecord& c : s) {
        if (c.falling) return true;
        if (c.y != kGlassRows && !s.IsOccupied(c.x, c.y + 1)) return true;
    }
    return false;
}

bool IsRestingColumn(const GameState& g, int x, int y) {
    if (x < 1 || x > kGlassColumns || y < 1 || y > kGlassRows) return false;
    const SettledCells& s = g.glass.settledCells;
    for (int r = y; r <= kGlassRows; ++r) {
        const int i = s.FirstAt(x, r);
        if (i < 0 || s[i].falling) return false;
    }
    return true;
}

void FallSettled(GameState& g) {
    SettledCells& s = g.glass.settledCells;
    for (int i = 0; i < s.count(); ++i) {
        const CellRecord& c = s[i];
        // The falling flag holds a cell to one row per animation. List order counts: if the upper
        // of two stacked cells comes first, it finds the lower one still there and can follow only
        // in a later call.
        if (c.y != kGlassRows && !s.IsOccupied(c.x, c.y + 1) && !c.falling) {
            s.MoveCell(i, c.x, c.y + 1);
            s[i].falling = 1;
            s[i].fallProgress = 0.0f;
        }
    }
}

int FindAndRemoveMatches(GameState& g) {
    SettledCells& s = g.glass.settledCells;
    // The candidate set, by list position (cells do not move while it is built).
    bool candidate[CellList::kCapacity] = {};
    // IsRestingColumn for every place, worked out once per column from the floor up:
    // nothing moves while the runs are gathered, so the answers stay the same.
    bool resting[kGlassRows + 2][kGlassColumns + 2] = {};
    for (int x = 1; x <= kGlassColumns; ++x) {
        for (int y = kGlassRows; y >= 1; --y) {
            const int i = s.FirstAt(x, y);
            resting[y][x] = i >= 0 && !s[i].falling && (y == kGlassRows || resting[y + 1][x]);
            if (!resting[y][x]) break;  // nothing above rests either
        }
    }
    for (int si = 0; si < s.count(); ++si) {
        const CellRecord& start = s[si];
        for (const auto& d : kDirections) {
            int run[kMaxRunSteps];
            int length = 0;
            for (int k = 0; k < kMaxRunSteps; ++k) {
                const int px = start.x + k * d[0];
                const int py = start.y + k * d[1];
                if (px < 1 || px > kGlassColumns || py < 1 || py > kGlassRows || !resting[py][px]) break;
                const int at = s.FirstAt(px, py);
                if (s[at].colour != start.colour) break;
                // Two cells can share a place and FirstAt names only the first in the list, so the
                // start goes in by its own position.
                run[length++] = (k == 0) ? si : at;
            }
            if (length < kMinRun) continue;
            for (int k = 0; k < length; ++k) candidate[run[k]] = true;
            // Marks are set only after the gathering, so a new run of four counts two lines, from
            // its first and its second cell; in later frames these starts are marked and count
            // nothing.
            if (!start.marked) g.lines += 1;
        }
    }
    for (int i = 0; i < s.count(); ++i) {
        // A mark keeps its first time, so finding the same run again in the next frame does not
        // put off its removal.
        if (candidate[i] && !s[i].marked) {
            s[i].marked = 1;
            s[i].markTime = g.now;
        }
    }
    int removed = 0;
    for (int i = 0; i < s.count();) {
        if (s[i].marked && g.now - s[i].markTime > kRemovalDelay) {
            CellRecord gone = s[i];
            gone.fadeProgress = 0.0f;
            g.glass.vanishingCells.Append(gone);
            s.RemoveAt(i);  // the same position is examined again
            ++removed;
        } else {
            ++i;
        }
    }
    if (removed > 0) g.chainCount += 1;
    return removed;
}

void UpdateColourKinds(GameState& g, GameServices& services) {
    // Fall tick.
    if (g.now - g.lastFallTime > 1.0f / g.fallSpeed) {
        g.lastFallTime = g.now;
        if (NoPiece(g)) {
            if (!IsHeapMoving(g)) {
                for (int i = 0; i < 3; ++i) {
                    g.curColours[i] = (g.nextColours[i] >= 0 && g.nextColours[i] <= 6) ? g.nextColours[i] : g.random.Int(0, 6);
                    g.nextColours[i] = g.random.Int(0, 6);
                }
                g.fallSpeed = LevelFallSpeed(g.level);
                if (!SpawnColourPiece(g, g.curColours, g.kind)) {
                    services.SetScreenState(ScreenState::GameOver);
                    PlaySound(services, EffectGameOver);
                    g.gameOverTime = g.now;
                }
            }
        } else if (g.piece.active && !g.piece.entering) {
            // There is no lock delay here: a blocked piece locks at the first tick that finds its
            // last drop fully shown.
            if (!FallBySpeed(g) && !PieceCellFalling(g)) {
                PlaySound(services, EffectLanded);
                LockPiece(g);
                g.score += g.showNext ? 5 : 10;
            }
        }
    }

    FallSettled(g);

    const int n = FindAndRemoveMatches(g);
    if (n > 0) PlaySound(services, EffectRemoved);
    // Three cells at chainCount 1 give 30, and at 2 they give 60. A cell that joined a marked run
    // late can go alone later: it scores nothing, yet it has raised chainCount.
    if (n >= kMinRun) g.score += 10 * n * g.chainCount;

    if (g.piece.active && !g.piece.entering) PollHeldKeys(g, services);
    ApplyDropSpeed(g, services);
}

}  // namespace lumora
