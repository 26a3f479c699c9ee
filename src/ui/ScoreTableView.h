// Drawing of the high-score table shown on the high-score screen.
#pragma once

#include <cstdint>

namespace lumora {

class CScores;  // files/Scores.h

class CSpriteManager;

// The colour of the row waiting for its name: red 255, green 85, blue 85.
inline constexpr uint32_t kNewRowColour = 0xFFFF5555;

// Draws the ten rows of the current table at y = topY + i x size x 1.25 (i = 1..10): the rank
// at xRank, the name at xName and the score at xScore, each the left end of a text of height
// size. The row waiting for its name is drawn red with a blinking cursor after the name
// ("_" in the even half-seconds of timeSeconds, a blank in the odd ones). The score column
// never starts before the end of the widest name the font can show (ScoreColumnX).
void DrawTable(CSpriteManager& sprites, const CScores& scores, float topY, float size,
               float xRank, float xName, float xScore, float timeSeconds);

// Width, in client fractions, of the widest name a table can hold (CScores::kMaxNameLength
// of the font's widest glyph, and the cursor of the row being typed) at glyph height size.
float WidestNameWidth(const CSpriteManager& sprites, float size);
// Where the score column starts: at xScore, or further right when the widest name that
// starts at xName would reach it.
float ScoreColumnX(const CSpriteManager& sprites, float size, float xName, float xScore);

// Where the high-score screen draws its table: the top and the text height given to DrawTable.
constexpr float kScoreTableTopY = 0.28f;
constexpr float kScoreTableTextSize = 0.032f;
// The mark of a row that has a replay, left of the rank; the row chosen to watch is marked
// brighter.
constexpr float kReplayMarkX = 0.225f;
// Marks the rows with a replay (rows[i] for row i, 0 the best) at DrawTable's row places.
void DrawReplayMarks(CSpriteManager& sprites, const bool (&rows)[10], int chosenRow, float topY, float size, float x);
// The row 0..9 of DrawTable's table under client y, or -1.
int TableRowAt(float topY, float size, float y);

}  // namespace lumora
