// The classic glass: pieces, moves, turns, falls, locks, full rows and the animation step.
#include <cmath>

#include "game/Controls.h"
#include "game/Random.h"
#include "game/Rules.h"

namespace lumora {

namespace {
// Carries a classic game forward on one GameState, a frame per call of UpdateClassic. A spawned
// piece is entering until AdvanceEntry makes it active; then fall ticks lower it, and after the
// lock delay its cells are copied into settledCells. Full rows pass from there to vanishingCells,
// where they fade. A move changes columns and rows at once and restarts a progress value, which
// AdvanceAnimations carries on; the rules read the falling flags to wait until a drop has been
// shown.
bool InsideGlass(int x, int y) { return x >= 1 && x <= kGlassColumns && y >= 1 && y <= kGlassRows; }

// Advances one progress value; its flag clears when the step would reach 1.
void AdvanceProgress(int32_t& flag, float& progress, float step) {
    if (!flag) return;
    // With a step of 0.4 the value goes 0, 0.4, 0.8; the third call clears the flag and leaves
    // 0.8, so the flag and not the value tells that the animation is over.
    if (progress + step < 1.0f)
        progress += step;
    else
        flag = 0;
}

bool MoveSideways(GameState& g, int dx) {
    FallingPiece& p = g.piece;
    // The whole piece is tested before a cell is moved, so a blocked piece keeps its shape.
    for (int i = 0; i < p.cellCount; ++i) {
        const int nx = p.cells[i].x + dx;
        const int ny = p.cells[i].y;
        if (!InsideGlass(nx, ny) || IsOccupied(g, nx, ny)) return false;
    }
    for (int i = 0; i < p.cellCount; ++i) {
        CellRecord& c = p.cells[i];
        c.x += dx;
        if (dx < 0) {
            c.movingLeft = 1;
            c.moveLeftProgress = 0;
        } else {
            c.movingRight = 1;
            c.moveRightProgress = 0;
        }
    }
    return true;
}
}  // namespace

bool IsOccupied(const GameState& g, int x, int y) { return g.glass.settledCells.IsOccupied(x, y); }

bool IsPieceAt(const GameState& g, int x, int y) {
    for (int i = 0; i < g.piece.cellCount && i < 4; ++i)
        if (g.piece.cells[i].x == x && g.piece.cells[i].y == y) return true;
    return false;
}

bool NoPiece(const GameState& g) { return !g.piece.active && !g.piece.entering; }

bool PieceCellFalling(const GameState& g) {
    for (int i = 0; i < g.piece.cellCount && i < 4; ++i)
        if (g.piece.cells[i].falling) return true;
    return false;
}

void ChooseClassicPiece(GameState& g) {
    g.curKind = (g.nextKind >= 1 && g.nextKind <= 7) ? g.nextKind : g.random.Int(1, 7);
    // Drawing again until the kinds differ keeps a shape from coming twice in a row, since this
    // next kind becomes the current one at the following call.
    do {
        g.nextKind = g.random.Int(1, 7);
    } while (g.nextKind == g.curKind);
    g.curColour = (g.nextColour >= 0 && g.nextColour <= 6) ? g.nextColour : g.random.Int(0, 6);
    do {
        g.nextColour = g.random.Int(0, 6);
    } while (g.nextColour == g.curColour);
}

// Success sets only entering; active has to wait for AdvanceEntry. Kind 4 at (6, 2) takes (6, 2),
// (6, 1), (5, 2) and (5, 3).
bool SpawnPiece(GameState& g, int kind, int x, int y, int colour) {
    FallingPiece& p = g.piece;
    p.kind = kind;
    const int shape = (kind >= 1 && kind <= 7) ? kind : 0;
    const int n = p.cellCount < 4 ? p.cellCount : 4;
    for (int i = 0; i < n; ++i) {
        CellRecord& c = p.cells[i];
        c.x = x + ShapeTable[shape][i].dx;
        c.y = y + ShapeTable[shape][i].dy;
        c.colour = colour;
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

bool CanStepDown(const GameState& g) {
    for (int i = 0; i < g.piece.cellCount && i < 4; ++i) {
        const CellRecord& c = g.piece.cells[i];
        if (c.y + 1 > kGlassRows || IsOccupied(g, c.x, c.y + 1)) return false;
    }
    return true;
}

bool StepDown(GameState& g) {
    if (!CanStepDown(g)) return false;
    for (int i = 0; i < g.piece.cellCount && i < 4; ++i) {
        CellRecord& c = g.piece.cells[i];
        c.y += 1;
        c.falling = 1;
        c.fallProgress = 0.0f;
    }
    return true;
}

bool FallBySpeed(GameState& g) {
    const float steps = g.fallSpeed / SafeFrameRate(g.frameRate);
    if (steps > 1.0f) {
        // At 70 cells/s and 30 frames/s steps is 2.33, so two rows are taken in one call. A false
        // result may follow a row already gained; the callers tell this from a landing by
        // PieceCellFalling.
        for (int f = 1; static_cast<float>(f) <= steps; ++f)
            if (!StepDown(g)) return false;
        return true;
    }
    return StepDown(g);
}

void MoveLeft(GameState& g) { MoveSideways(g, -1); }
void MoveRight(GameState& g) { MoveSideways(g, +1); }

void RotatePiece(GameState& g) {
    FallingPiece& p = g.piece;
    const int n = p.cellCount < 4 ? p.cellCount : 4;
    // The square does not turn, judged by the layout on the glass.
    bool square = true;
    for (int i = 0; i < n; ++i) {
        if (p.cells[i].x != p.cells[0].x + ShapeTable[kSquareKind][i].dx ||
            p.cells[i].y != p.cells[0].y + ShapeTable[kSquareKind][i].dy)
            square = false;
    }
    if (square) return;

    // Another pivot is tried when a turn does not fit. An upright bar in column 1, rows 1 to 4,
    // would leave the glass about its upper three cells, but about the lowest it turns into
    // columns 1 to 4 of row 4.
    for (int pivot = 0; pivot < n; ++pivot) {
        const int px = p.cells[pivot].x;
        const int py = p.cells[pivot].y;
        int nx[4], ny[4];
        bool fits = true;
        for (int j = 0; j < n && fits; ++j) {
            // A quarter turn clockwise on screen, as rows grow downward: the offset (0, -1) above
            // the pivot becomes (1, 0) to its right.
            nx[j] = px - (p.cells[j].y - py);
            ny[j] = py + (p.cells[j].x - px);
            fits = InsideGlass(nx[j], ny[j]) && !IsOccupied(g, nx[j], ny[j]);
        }
        if (!fits) continue;
        for (int j = 0; j < n; ++j) {
            p.cells[j].x = nx[j];
            p.cells[j].y = ny[j];
            p.cells[j].rotating = 1;
            p.cells[j].rotateProgress = 0.0f;
        }
        return;
    }
}

void LockPiece(GameState& g) {
    for (int i = 0; i < g.piece.cellCount && i < 4; ++i) g.glass.settledCells.Append(g.piece.cells[i]);
    g.piece.active = false;
    g.chainCount = 0;
}

int ClearFullLines(GameState& g) {
    SettledCells& settled = g.glass.settledCells;
    int rows = 0;
    // Going from the top down makes one pass enough: the rows that drop into r were already found
    // not full. With rows 19 and 20 full, a cell in row 18 goes to 19 at r = 19 and to 20 at r =
    // 20.
    for (int r = 1; r <= kGlassRows; ++r) {
        bool full = true;
        for (int x = 1; x <= kGlassColumns && full; ++x) full = settled.IsOccupied(x, r);
        if (!full) continue;
        ++rows;
        for (int i = 0; i < settled.count();) {
            if (settled[i].y == r) {
                CellRecord gone = settled[i];
                gone.fadeProgress = 0.0f;
                g.glass.vanishingCells.Append(gone);
                settled.RemoveAt(i);  // slot i now holds the former last cell
            } else {
                ++i;
            }
        }
        for (int i = 0; i < settled.count(); ++i) {
            if (settled[i].y < r) {
                // MoveCell keeps the occupancy index in step. Two cells may share a place for a
                // moment when the upper one comes first in the list; the index counts both.
                settled.MoveCell(i, settled[i].x, settled[i].y + 1);
                settled[i].falling = 1;
                settled[i].fallProgress = 0.0f;
            }
        }
    }
    return rows;
}

// ---- Animation step ---------------------------------------------------------------

void AdvancePieceCell(CellRecord& c, float fallSpeed, float frameRate) {
    const float rate = SafeFrameRate(frameRate);
    // The constants are rates per second: a turn takes about 0.1 s, a sideways move 1/24 s, and a
    // fall as long as one tick at fallSpeed.
    AdvanceProgress(c.rotating, c.rotateProgress, 10.0f / rate);
    AdvanceProgress(c.movingLeft, c.moveLeftProgress, 24.0f / rate);
    AdvanceProgress(c.movingRight, c.moveRightProgress, 24.0f / rate);
    AdvanceProgress(c.falling, c.fallProgress, fallSpeed / rate);
}

void AdvancePieceCells(GameState& g, float frameRate) {
    if (!g.piece.active) return;
    for (int i = 0; i < g.piece.cellCount && i < 4; ++i) AdvancePieceCell(g.piece.cells[i], g.fallSpeed, frameRate);
}

void AdvanceSettledFall(CellRecord& c, float frameRate) {
    AdvanceProgress(c.falling, c.fallProgress, 3.0f / SafeFrameRate(frameRate));
}

void AdvanceEntry(GameState& g, float frameRate) {
    FallingPiece& p = g.piece;
    if (!p.entering) return;
    // At 2 cells/s and 60 frames/s the step is 10 / 240, so the entry lasts about 0.4 s.
    const float step = (g.fallSpeed + 8.0f) / (4.0f * SafeFrameRate(frameRate));
    if (p.entryProgress + step < 1.0f) {
        p.entryProgress += step;
    } else {
        p.entryProgress = 1.0f;
        p.entering = false;
        p.active = true;
    }
}

void AdvanceVanishing(GameState& g, float frameRate) {
    CellList& vanishing = g.glass.vanishingCells;
    const float step = 1.5f / SafeFrameRate(frameRate);
    for (int i = 0; i < vanishing.count();) {
        if (vanishing[i].fadeProgress < 1.0f) {
            vanishing[i].fadeProgress += step;
            ++i;
        } else {
            vanishing.RemoveAt(i);
        }
    }
}

void AdvanceAnimations(GameState& g, float frameRate, bool paused) {
    AdvancePieceCells(g, frameRate);
    for (CellRecord& c : g.glass.settledCells) AdvanceSettledFall(c, frameRate);
    AdvanceEntry(g, frameRate);
    // A pause holds only the fade-out; the entry and the animations of piece and settled cells run
    // on.
    if (!paused) AdvanceVanishing(g, frameRate);
}

// ---- Classic frame update ----------------------------------------------------------

void UpdateClassic(GameState& g, GameServices& services) {
    // Fall tick.
    if (g.now - g.lastFallTime > 1.0f / g.fallSpeed) {
        g.lastFallTime = g.now;
        if (!NoPiece(g)) {
            if (g.piece.active && !g.piece.entering) {
                if (FallBySpeed(g)) {
                    // A piece that slid off its support and dropped again loses its pending lock
                    // and gets a full delay at the next landing.
                    g.lockPending = false;
                } else if (!PieceCellFalling(g) && !g.lockPending) {
                    PlaySound(services, EffectLanded);
                    g.lockDeadline = g.now + g.lockDelay;
                    g.lockPending = true;
                }
            }
        } else {
            ChooseClassicPiece(g);
            // A soft or hard drop may have left a higher speed; the level's speed must be back
            // before AdvanceEntry works out its step from it.
            g.fallSpeed = LevelFallSpeed(g.level);
            if (!SpawnPiece(g, g.curKind, 6, 2, g.curColour)) {
                services.SetScreenState(ScreenState::GameOver);
                PlaySound(services, EffectGameOver);
                g.gameOverTime = g.now;
            }
        }
    }

    // Lock after the delay, once the piece has finished falling and still cannot fall.
    if (g.lockPending && g.lockDeadline < g.now && !PieceCellFalling(g) && !CanStepDown(g)) {
        g.lockPending = false;
        LockPiece(g);
        g.score += g.showNext ? 5 : 10;
    }

    // Full rows.
    static constexpr int kRowPoints[5] = {0, 100, 250, 400, 600};
    const int n = ClearFullLines(g);
    if (n > 0) {
        PlaySound(services, EffectRemoved);
        g.score += n <= 4 ? kRowPoints[n] : 600;
        g.lines += n;
    }

    // Held keys and drop speeds.
    if (g.piece.active && !g.piece.entering) PollHeldKeys(g, services);
    ApplyDropSpeed(g, services);
}

}  // namespace lumora
