// The rules of the game: the clock, the classic glass and pieces, bonus cells and the
// colour-block engines. All work on the one GameState; what they call out to comes in
// through GameServices. None of them fails; a move that does not fit changes nothing.
#pragma once

#include "game/GameServices.h"
#include "game/GameState.h"

namespace lumora {

// ---- Game and clock ---------------------------------------------------------------

// Starts the game that g.gameIndex selects; the screen becomes Playing.
void StartGame(GameState& g, GameServices& services);
// Pauses a game in play: screen Paused, pauseTime = now.
void PauseGame(GameState& g, GameServices& services);
// Resumes a paused game; the game clock leaves the paused time out.
void ResumeGame(GameState& g, GameServices& services);
// The per-frame update with the application time in seconds. Runs in every screen
// state; the game itself only moves while Playing. Always true.
bool UpdateGame(GameState& g, GameServices& services, float time);
// Counts a frame; refreshes the rate once more than a second has passed. Returns the
// rate last computed (g.frameRate until the first measurement).
float FramesPerSecond(GameState& g, const GameServices& services);
// The frame rate to divide by: g.frameRate, or kAssumedFrameRate when not positive.
float SafeFrameRate(float frameRate);
// The normal fall speed of a level: 1 + 0.8 * level cells/s.
float LevelFallSpeed(int level);

// ---- Glass and pieces -------------------------------------------------------------

bool IsOccupied(const GameState& g, int x, int y);
// One of the piece's used cells stands at (x, y), whatever the piece's state.
bool IsPieceAt(const GameState& g, int x, int y);
// Neither active nor entering.
bool NoPiece(const GameState& g);
// Some used cell of the piece still animates a fall.
bool PieceCellFalling(const GameState& g);

// Picks curKind/curColour from the next piece (or freshly) and draws a next piece that
// differs from it in kind and in colour.
void ChooseClassicPiece(GameState& g);
// Places a classic piece with cell 0 at (x, y); false when a cell is taken.
bool SpawnPiece(GameState& g, int kind, int x, int y, int colour);
bool CanStepDown(const GameState& g);
bool StepDown(GameState& g);
// Falls fallSpeed / frameRate rows (at least one step); true when every step moved.
bool FallBySpeed(GameState& g);
void MoveLeft(GameState& g);
void MoveRight(GameState& g);
// A quarter turn clockwise about the first pivot that fits; the square never turns.
void RotatePiece(GameState& g);
// The piece's cells join the settled cells; no piece remains; chainCount = 0.
void LockPiece(GameState& g);
// Removes every full row, top first; returns how many.
int ClearFullLines(GameState& g);

// ---- Animation step (once per drawn frame while the glass is on screen) --------------

// All four steps in order; the vanishing cells stand still while paused.
void AdvanceAnimations(GameState& g, float frameRate, bool paused);
// Step 1, for one used cell of an active piece: turn, moves and fall.
void AdvancePieceCell(CellRecord& cell, float fallSpeed, float frameRate);
// Step 1 for the whole piece (only while it is active).
void AdvancePieceCells(GameState& g, float frameRate);
// Step 2, for one settled cell: the fall, 1/3 s per row.
void AdvanceSettledFall(CellRecord& cell, float frameRate);
// Step 3: the slide-in; at its end the piece becomes active.
void AdvanceEntry(GameState& g, float frameRate);
// Step 4: fade the vanishing cells and retire the finished ones.
void AdvanceVanishing(GameState& g, float frameRate);

// ---- Bonus cells ------------------------------------------------------------------

// Roll, expiry and capture of both bonus cells; nothing unless bonusEnabled.
void UpdateBonusCells(GameState& g, GameServices& services);

// ---- Colour kinds -----------------------------------------------------------------

// Places a three-cell piece of the given kind's layout with the given colours.
bool SpawnColourPiece(GameState& g, const int32_t colours[3], GameKind kind);
// Colours move one cell on in cell order; the last wraps to cell 0.
void CycleColours(GameState& g);
bool IsHeapMoving(const GameState& g);
bool IsRestingColumn(const GameState& g, int x, int y);
// One gravity pass over the settled cells in list order.
void FallSettled(GameState& g);
// Marks runs of three or more and removes the cells marked more than 0.3 s ago;
// returns how many were removed.
int FindAndRemoveMatches(GameState& g);
// The colour-kind frame update.
void UpdateColourKinds(GameState& g, GameServices& services);
// The classic frame update.
void UpdateClassic(GameState& g, GameServices& services);

}  // namespace lumora
