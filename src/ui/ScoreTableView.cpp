/*
 * Lays out the high-score rows and finds the row at a given height. Drawing, marking and
 * hit-testing count rows from 1 and share the step size x 1.25, while the scores count from 0, so
 * a change of the step must be made in all three. Before drawing, the score column moves right if
 * the font's widest name would reach it. Nothing is kept between calls.
 */
#include "ui/ScoreTableView.h"

#include <cmath>
#include <cstdio>

#include "files/Scores.h"
#include "ui/SpriteManager.h"

namespace lumora {

namespace {
constexpr uint32_t kReplayMarkColour = 0xFFB0B0B0u;
constexpr uint32_t kChosenMarkColour = 0xFFFFE040u;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr float kColumnGap = 0.01f;              // between the widest name and the score
}  // namespace

float WidestNameWidth(const CSpriteManager& sprites, float size) {
    uint32_t tw = 0, th = 0;
    sprites.GetTextureSize(sprites.FontTexture(), tw, th);
    int cw = 0, ch = 0;
    sprites.GetClientSize(cw, ch);
    // These values are divisors below; the 0 returned leaves ScoreColumnX comparing xScore with
    // xName plus the gap.
    if (tw == 0 || th == 0 || cw <= 0 || ch <= 0 || sprites.FontColumns() <= 0 ||
        sprites.FontRows() <= 0)
        return 0.0f;
    // A cell's width in client fractions at this height, as the text drawing takes it.
    const float cellW = static_cast<float>(tw) / static_cast<float>(sprites.FontColumns());
    const float cellH = static_cast<float>(th) / static_cast<float>(sprites.FontRows());
    // With 16 x 16 pixel cells, an 800 x 600 client area and size 0.032, k = 0.032 x (16 / 800) /
    // (16 / 600) = 0.024, which is 19.2 pixels wide for a cell 19.2 high.
    const float k = size * (cellW / static_cast<float>(cw)) / (cellH / static_cast<float>(ch));
    float widest = 0.5f;  // a character without a glyph takes half a cell
    const int cells = sprites.FontColumns() * sprites.FontRows();
    for (int cell = 0; cell < cells; ++cell) widest = std::fmax(widest, sprites.GlyphWidth(cell));
    // The cursor's room is counted even when no name is being typed, so the score column does not
    // jump when an entry starts or ends.
    const int cursor = sprites.GetGlyphIndex('_');
    const float cursorWidth = cursor >= 0 ? sprites.GlyphWidth(cursor) : 0.5f;
    return k * (widest * static_cast<float>(CScores::kMaxNameLength) + cursorWidth);
}

float ScoreColumnX(const CSpriteManager& sprites, float size, float xName, float xScore) {
    return std::fmax(xScore, xName + WidestNameWidth(sprites, size) + kColumnGap);
}

void DrawTable(CSpriteManager& sprites, const CScores& scores, float topY, float size,
               float xRank, float xName, float xScore, float timeSeconds) {
    xScore = ScoreColumnX(sprites, size, xName, xScore);
    const bool entering = scores.IsNameEntryActive();
    const int newRow = scores.GetNewRow();
    // The cursor blinks: half a second on, half a second off.
    const double halfSeconds = std::floor(static_cast<double>(timeSeconds) * 2.0);
    // 0.3 s gives 0 and shows the cursor, 0.7 s gives 1 and hides it, 1.2 s gives 2 and shows it
    // again.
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
        // The precision stops the read after 31 bytes even without a terminator; cursor and final
        // zero bring it to 33 of the 34 bytes.
        std::snprintf(name, sizeof name, "%.*s%s", static_cast<int>(sizeof row.name - 1),
                      row.name, isNew ? (cursorOn ? "_" : " ") : "");
        char score[16];
        std::snprintf(score, sizeof score, "%u", static_cast<unsigned>(row.score));

        sprites.DrawString(xRank, y, size, colour, 0, rank);
        sprites.DrawString(xName, y, size, colour, 0, name);
        sprites.DrawString(xScore, y, size, colour, 0, score);
    }
}

void DrawReplayMarks(CSpriteManager& sprites, const bool (&rows)[10], int chosenRow, float topY, float size,
                     float x) {
    // rows has exactly ten entries, so kRows must not grow past ten.
    for (int i = 1; i <= CScores::kRows; ++i) {
        if (!rows[i - 1]) continue;
        const float y = topY + static_cast<float>(i) * size * 1.25f;
        const bool chosen = chosenRow == i - 1;
        sprites.DrawString(x, y, size, chosen ? kChosenMarkColour : kReplayMarkColour, 0, chosen ? ">" : "*");
    }
}

int TableRowAt(float topY, float size, float y) {
    const float step = size * 1.25f;
    if (step <= 0.0f) return -1;
    // Row i's text starts at topY + i * step; its band reaches down to the next row.
    const int i = static_cast<int>(std::floor((y - topY) / step));
    // With topY 0.28 and step 0.04, y = 0.35 gives 1.75, so i = 1 and the result is row 0.
    return (i >= 1 && i <= CScores::kRows) ? i - 1 : -1;
}

}  // namespace lumora
