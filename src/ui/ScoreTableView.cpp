#include "ui/ScoreTableView.h"

#include <cmath>
#include <cstdio>

#include "files/Scores.h"
#include "ui/SpriteManager.h"

namespace lumora {

namespace {
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kNewRowColour = 0xFFFF5555;  // the row waiting for its name
}  // namespace

void DrawTable(CSpriteManager& sprites, const CScores& scores, float topY, float size,
               float xRank, float xName, float xScore, float timeSeconds) {
    const bool entering = scores.IsNameEntryActive();
    const int newRow = scores.GetNewRow();
    // The cursor blinks: half a second on, half a second off.
    const double halfSeconds = std::floor(static_cast<double>(timeSeconds) * 2.0);
    const bool cursorOn = std::fmod(halfSeconds, 2.0) == 0.0;

    for (int i = 1; i <= CScores::kRows; ++i) {
        const ScoreEntry& row = scores.GetRow(i - 1);
        const float y = topY + static_cast<float>(i) * size * 1.25f;
        const bool isNew = entering && newRow == i - 1;
        const uint32_t colour = isNew ? kNewRowColour : kWhite;

        char rank[16];
        std::snprintf(rank, sizeof rank, "%d", i);
        // The stored name is zero-terminated within its 32 bytes.
        char name[sizeof row.name + 2];
        std::snprintf(name, sizeof name, "%.*s%s", static_cast<int>(sizeof row.name - 1),
                      row.name, isNew ? (cursorOn ? "_" : " ") : "");
        char score[16];
        std::snprintf(score, sizeof score, "%u", static_cast<unsigned>(row.score));

        sprites.DrawString(xRank, y, size, colour, 0, rank);
        sprites.DrawString(xName, y, size, colour, 0, name);
        sprites.DrawString(xScore, y, size, colour, 0, score);
    }
}

}  // namespace lumora
