// Drawing of the high-score table shown on the high-score screen.
#pragma once

class CScores;  // files/Scores.h

namespace lumora {

class CSpriteManager;

// Draws the ten rows of the current table at y = topY + i x size x 1.25 (i = 1..10): the rank
// at xRank, the name at xName and the score at xScore, each the left end of a text of height
// size. The row waiting for its name is drawn red with a blinking cursor after the name
// ("_" in the even half-seconds of timeSeconds, a blank in the odd ones).
void DrawTable(CSpriteManager& sprites, const CScores& scores, float topY, float size,
               float xRank, float xName, float xScore, float timeSeconds);

}  // namespace lumora
