// The one record of the running game, and the glass it is played in.
//
// The rules own it. The renderer reads it and writes only the cells' animation
// progress (through the Advance* steps of Rules.h), pieceScreenX and, behind the
// menus, piece.cellCount, and draws the looks of the menu decorations from the game's
// generator.
#pragma once

#include <cstdint>

#include "game/Random.h"
#include "system/GameFiles.h"  // the effect numbers

namespace lumora {

enum class GameKind : int32_t { Classic = 0, ColorBlocks = 1, RotatedColorBlocks = 2 };

enum class ScreenState : int32_t {
    MainMenu = 0,
    SelectGame = 1,
    Playing = 2,
    GameOver = 3,
    Paused = 4,
    HighScores = 5,
    Options = 6,
    Help = 7,  // the "How to Play" screen
    Controls = 8,  // the keys of the player's choice, reached from Options
};

// The glass: 12 columns (1 = left) by 20 rows (1 = top).
constexpr int kGlassColumns = 12;
constexpr int kGlassRows = 20;
constexpr int kGlassCells = kGlassColumns * kGlassRows;  // 240

// The frame rate assumed until the first measurement is in (one second after the first
// frame). 60 frames/s is the common display rate; every division by the frame rate also
// falls back to it when the rate is not positive.
constexpr float kAssumedFrameRate = 60.0f;

// One cell, settled, falling with the piece or fading out. Progress values run 0..1;
// a flag stays set while its animation runs.
struct CellRecord {
    int32_t x = 0;  // column 1..12
    int32_t y = 0;  // row 1..20
    int32_t colour = 0;  // 0..6, selects the cell's mesh
    int32_t rotating = 0;
    float rotateProgress = 0;
    int32_t movingLeft = 0;
    float moveLeftProgress = 0;
    int32_t movingRight = 0;
    float moveRightProgress = 0;
    int32_t falling = 0;
    float fallProgress = 0;
    float fadeProgress = 0;  // while in vanishingCells
    int32_t marked = 0;      // colour kinds: matched, waiting to be removed
    float markTime = 0;      // colour kinds: when it was marked
};

// Clears the animation flags and the mark of a freshly placed cell.
inline void ResetCellFlags(CellRecord& c) {
    c.rotating = 0;
    c.movingLeft = 0;
    c.movingRight = 0;
    c.falling = 0;
    c.marked = 0;
}

// A fixed list of at most 240 cells. Append puts a cell at the end; RemoveAt moves the
// last cell into the freed slot. The order matters to the colour kinds' gravity.
class CellList {
public:
    static constexpr int kCapacity = kGlassCells;

    int count() const { return count_; }
    bool empty() const { return count_ == 0; }
    CellRecord& operator[](int i) { return cells_[i]; }
    const CellRecord& operator[](int i) const { return cells_[i]; }
    CellRecord* begin() { return cells_; }
    CellRecord* end() { return cells_ + count_; }
    const CellRecord* begin() const { return cells_; }
    const CellRecord* end() const { return cells_ + count_; }

    // False (and nothing stored) when the list is full.
    bool Append(const CellRecord& cell);
    void RemoveAt(int i);
    void Clear() { count_ = 0; }

private:
    CellRecord cells_[kCapacity];
    int count_ = 0;
};

// The settled cells, in list order, with an index of the places they stand on so that
// occupancy needs no scan. Change a cell's place only through MoveCell; every other field
// (animation flags, progress, marks) may be written directly.
class SettledCells {
public:
    int count() const { return list_.count(); }
    bool empty() const { return list_.empty(); }
    CellRecord& operator[](int i) { return list_[i]; }
    const CellRecord& operator[](int i) const { return list_[i]; }
    CellRecord* begin() { return list_.begin(); }
    CellRecord* end() { return list_.end(); }
    const CellRecord* begin() const { return list_.begin(); }
    const CellRecord* end() const { return list_.end(); }

    bool Append(const CellRecord& cell);
    void RemoveAt(int i);
    void Clear();
    void MoveCell(int i, int x, int y);

    // A settled cell stands at (x, y); never true outside the glass.
    bool IsOccupied(int x, int y) const;
    // List position of the first settled cell (in list order) at (x, y), or -1.
    int FirstAt(int x, int y) const;

    // The same two answers found by scanning the list, as the index must give them.
    bool IsOccupiedByScan(int x, int y) const;
    int FirstAtByScan(int x, int y) const;

private:
    static bool Inside(int x, int y) { return x >= 1 && x <= kGlassColumns && y >= 1 && y <= kGlassRows; }
    void AddToIndex(int x, int y, int i);
    void RemoveFromIndex(int x, int y, int i);

    CellList list_;
    // Per place: how many cells stand there, and the smallest list position among them.
    uint8_t count_[kGlassRows + 1][kGlassColumns + 1] = {};
    int16_t first_[kGlassRows + 1][kGlassColumns + 1] = {};
};

struct Glass {
    SettledCells settledCells;
    CellList vanishingCells;  // removed cells fading out
};

// The piece in play. Cell 0 is the pivot of a classic shape.
struct FallingPiece {
    CellRecord cells[4];
    int32_t cellCount = 4;  // 4 Classic, 3 colour kinds
    int32_t kind = 0;       // classic shape 1..7 of the last spawn
    bool active = false;    // falls and obeys the player
    bool entering = false;  // sliding in after a spawn
    float entryProgress = 1.0f;
    bool hardDrop = false;  // falls at dropSpeed until the next spawn
};

// Offsets (dx, dy) of the four cells of each classic shape from its spawn point; dy grows
// downward. Row 0 is unused so that the shape kind 1..7 indexes it directly.
struct ShapeOffset {
    int dx;
    int dy;
};
inline constexpr ShapeOffset ShapeTable[8][4] = {
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0, 0}, {0, -1}, {0, 1}, {0, 2}},   // 1 upright bar of four
    {{0, 0}, {1, 0}, {0, 1}, {0, 2}},    // 2 column of three, cell right of its top
    {{0, 0}, {-1, 0}, {0, 1}, {0, 2}},   // 3 column of three, cell left of its top
    {{0, 0}, {0, -1}, {-1, 0}, {-1, 1}}, // 4 two columns of two, the left one lower
    {{0, 0}, {0, -1}, {1, 0}, {1, 1}},   // 5 two columns of two, the right one lower
    {{0, 0}, {0, -1}, {-1, 0}, {1, 0}},  // 6 row of three, cell above its middle
    {{0, 0}, {1, 0}, {0, 1}, {1, 1}},    // 7 square
};
constexpr int kSquareKind = 7;

enum BonusKind : int { PointsBonus = 0, ClearBonus = 1 };

struct BonusCell {
    bool active = false;
    int32_t x = 0;      // column 1..12
    int32_t y = 0;      // row 3..20
    int32_t timer = 0;  // elapsedSeconds at the last roll, expiry or capture
};

// The frame-rate meter behind FramesPerSecond.
struct FrameRateMeter {
    bool started = false;     // the first call has set the start of the first second
    uint32_t lastRefreshMs = 0;
    uint32_t frames = 0;      // calls since the last refresh
};

struct GameState {
    RandomSource random;  // every random choice of this game draws from it
    int32_t gameIndex = 1;  // 0..5 = kind * 2 + (1 with bonus cells)
    GameKind kind = GameKind::Classic;
    bool bonusEnabled = false;

    float now = 0;  // application time of the latest UpdateGame
    float frameRate = kAssumedFrameRate;  // see kAssumedFrameRate
    FrameRateMeter frameMeter;
    float startTime = 0;
    float pauseTime = 0;
    int32_t elapsedSeconds = 0;

    int32_t score = 0;
    int32_t lines = 0;
    int32_t level = 0;
    float fallSpeed = 0;  // cells/s
    float lastFallTime = 0;
    bool lockPending = false;
    float lockDeadline = 0;
    float lockDelay = 0.1f;
    float dropSpeed = 70.0f;
    bool showNext = true;

    int32_t curKind = -1, nextKind = -1;
    int32_t curColour = -1, nextColour = -1;
    int32_t curColours[4] = {-1, -1, -1, -1};
    int32_t nextColours[4] = {-1, -1, -1, -1};
    int32_t chainCount = 0;

    float gameOverTime = -100.0f;
    float levelAnim = 1.0f;  // 1 = no level-up display
    int32_t backgroundIndex = 0;
    float lastMusicCheck = -100.0f;

    Glass glass;
    FallingPiece piece;
    BonusCell bonusCells[2];  // [PointsBonus], [ClearBonus]

    // Held-key auto-repeat.
    int32_t rightRepeatCount = 0;
    float lastRightTime = 0;
    int32_t leftRepeatCount = 0;
    float lastLeftTime = 0;
    // A press of the arrow key since the last poll (a tap let go before the frame still
    // moves the piece once).
    bool rightPressed = false;
    bool leftPressed = false;
    // Client x in pixels of the falling piece's cell 0, stored by the renderer.
    int32_t pieceScreenX = 0;
};

inline GameKind KindOfGame(int gameIndex) { return static_cast<GameKind>(gameIndex / 2); }
inline bool BonusOfGame(int gameIndex) { return (gameIndex % 2) != 0; }

}  // namespace lumora
