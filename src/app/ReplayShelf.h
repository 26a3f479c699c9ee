// The replays of the high-score tables: one file per table row, "replays\table<T>-row<R>.rpl"
// (T the table 0..9, R the row 1..10) in the game folder beside scores.ini, each written
// atomically. A score entering a table at a row moves the replays below it one row down
// (the tenth falls out); clearing the tables removes them all. A file that does not read
// (damaged, cut short, another format version) is refused with a log line and plays nothing.
#pragma once

#include <string>

#include "game/ReplayFile.h"

namespace lumora {

class CScores;

class ReplayShelf {
public:
    static constexpr int kTables = 10;
    static constexpr int kRows = 10;

    // The game name of a row's file ("replays\table3-row01.rpl"); row 0 is the best.
    static std::string FileName(int table, int row);

    // Looks which rows have a file, and removes those that belong to no row any more (a
    // table row without a score, or a replay whose score is not the row's); logs each removal.
    void Refresh(const CScores& scores);
    bool Has(int table, int row) const;

    // A score entered table at row and was kept: the replays from row on move one row down
    // and the record (when there is one) becomes the row's.
    void Insert(int table, int row, const ReplayRecord* record);
    // Every replay removed (the tables were cleared).
    void RemoveAll();
    // Reads a row's replay; false (and a log line saying why) when it cannot be played.
    bool Load(int table, int row, ReplayRecord& record) const;

private:
    static std::string PathOf(int table, int row);
    bool has_[kTables][kRows] = {};
};

}  // namespace lumora
