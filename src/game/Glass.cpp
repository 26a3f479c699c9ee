#include "game/GameState.h"

namespace lumora {

bool CellList::Append(const CellRecord& cell) {
    if (count_ >= kCapacity) return false;
    cells_[count_++] = cell;
    return true;
}

void CellList::RemoveAt(int i) {
    if (i < 0 || i >= count_) return;
    cells_[i] = cells_[count_ - 1];
    --count_;
}

// The index keeps, for every place, the number of settled cells standing there and the
// smallest list position among them. Cells never share a place in ordinary play, but the
// colour kinds' gravity ignores the falling piece, so a locked piece can land a cell on a
// place a settled cell has fallen into; the index answers "first in list order" then too.

void SettledCells::AddToIndex(int x, int y, int i) {
    if (!Inside(x, y)) return;
    if (count_[y][x] == 0 || i < first_[y][x]) first_[y][x] = static_cast<int16_t>(i);
    ++count_[y][x];
}

void SettledCells::RemoveFromIndex(int x, int y, int i) {
    if (!Inside(x, y) || count_[y][x] == 0) return;
    --count_[y][x];
    if (count_[y][x] == 0 || first_[y][x] != i) return;
    // The first cell left: find the next one at this place by its list position.
    int best = -1;
    for (int j = 0; j < list_.count(); ++j) {
        if (j != i && list_[j].x == x && list_[j].y == y) { best = j; break; }
    }
    first_[y][x] = static_cast<int16_t>(best);
}

bool SettledCells::Append(const CellRecord& cell) {
    if (!list_.Append(cell)) return false;
    AddToIndex(cell.x, cell.y, list_.count() - 1);
    return true;
}

void SettledCells::RemoveAt(int i) {
    const int n = list_.count();
    if (i < 0 || i >= n) return;
    const int last = n - 1;
    RemoveFromIndex(list_[i].x, list_[i].y, i);
    if (i != last) {
        // The last cell moves into slot i: take it out at its old position first, then
        // put it back at i (its place may hold other cells, so re-rank it).
        const CellRecord moved = list_[last];
        RemoveFromIndex(moved.x, moved.y, last);
        list_.RemoveAt(i);  // copies last into i, shortens
        AddToIndex(moved.x, moved.y, i);
    } else {
        list_.RemoveAt(i);
    }
}

void SettledCells::Clear() {
    list_.Clear();
    for (auto& row : count_)
        for (auto& c : row) c = 0;
}

void SettledCells::MoveCell(int i, int x, int y) {
    if (i < 0 || i >= list_.count()) return;
    RemoveFromIndex(list_[i].x, list_[i].y, i);
    list_[i].x = x;
    list_[i].y = y;
    AddToIndex(x, y, i);
}

bool SettledCells::IsOccupied(int x, int y) const { return Inside(x, y) && count_[y][x] != 0; }

int SettledCells::FirstAt(int x, int y) const {
    if (!Inside(x, y) || count_[y][x] == 0) return -1;
    return first_[y][x];
}

bool SettledCells::IsOccupiedByScan(int x, int y) const { return FirstAtByScan(x, y) >= 0; }

int SettledCells::FirstAtByScan(int x, int y) const {
    if (!Inside(x, y)) return -1;
    for (int j = 0; j < list_.count(); ++j)
        if (list_[j].x == x && list_[j].y == y) return j;
    return -1;
}

}  // namespace lumora
