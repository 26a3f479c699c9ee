// The replays of the high-score tables in the replays folder.
#include "app/ReplayShelf.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "files/AtomicWrite.h"
#include "files/GamePath.h"
#include "files/Ini.h"
#include "files/Log.h"
#include "files/Scores.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {
bool Valid(int table, int row) { return table >= 0 && table < ReplayShelf::kTables && row >= 0 && row < ReplayShelf::kRows; }

// The format needs a %s for the name and may have a second one for the detail; an unused detail is
// ignored. Text beyond 399 characters is cut off.
void LogLine(const char* format, const std::string& name, const char* detail = "") {
    char line[400];
    std::snprintf(line, sizeof line, format, name.c_str(), detail);
    WriteLog(line);
}
}  // namespace

std::string ReplayShelf::FileName(int table, int row) {
    char name[64];
    std::snprintf(name, sizeof name, "replays\\table%d-row%02d.rpl", table, row + 1);
    return name;
}

std::string ReplayShelf::PathOf(int table, int row) { return ResolveGamePath(FileName(table, row)); }

// Answers from the flags without touching the disk; Refresh, Insert and RemoveAll keep them. Valid
// comes first so that a bad index never reaches the array.
bool ReplayShelf::Has(int table, int row) const { return Valid(table, row) && has_[table][row]; }

// Works table by table in three passes: read every file into memory, choose a source file for each
// row, then write or remove. Nothing on disk changes until all choices are made, because a file
// overwritten for one row may be the source of another.
void ReplayShelf::Refresh(const CScores& scores) {
    for (int t = 0; t < kTables; ++t) {
        // Every file of the table, read.
        struct Found {
            bool present = false;
            bool read = false;
            uint32_t score = 0;
            std::string bytes;
        } found[kRows];
        for (int r = 0; r < kRows; ++r) {
            const std::string path = PathOf(t, r);
            std::error_code ec;
            has_[t][r] = false;
            if (path.empty() || !fs::exists(path, ec)) continue;
            Found& f = found[r];
            f.present = true;
            ReplayRecord record;
            // False both when the file cannot be read and when its contents do not decode. The
            // score set below is compared only when this is true.
            f.read = ini::ReadWholeFile(path, f.bytes) &&
                     DecodeReplay(reinterpret_cast<const uint8_t*>(f.bytes.data()), f.bytes.size(), record) ==
                         ReplayError::None;
            f.score = static_cast<uint32_t>(record.score);
        }
        // Each row with a score takes the replay of that score: its own file first, else the
        // nearest one (a table saved without the replays' moves, or the other way round).
        int source[kRows];
        // A file serves one row at most, so two rows with equal scores need two replays.
        bool used[kRows] = {};
        for (int r = 0; r < kRows; ++r) {
            source[r] = -1;
            const uint32_t score = scores.GetEntry(t, r).score;
            if (score == 0) continue;
            // The distance grows from 0, so for row 4 the files are tried in the order 4, 3, 5, 2,
            // 6 and so on; at equal distance the better row's file wins. The break leaves only the
            // inner loop, and the test on source[r] ends the outer one.
            for (int d = 0; d < kRows && source[r] < 0; ++d)
                for (int k : {r - d, r + d})
                    if (k >= 0 && k < kRows && !used[k] && found[k].read && found[k].score == score) {
                        source[r] = k;
                        used[k] = true;
                        break;
                    }
        }
        for (int r = 0; r < kRows; ++r) {
            std::error_code ec;
            const std::string path = PathOf(t, r);
            if (source[r] == r) {
                has_[t][r] = true;
            } else if (source[r] >= 0) {
                // Taken from memory, since an earlier turn of this loop may already have replaced
                // or removed the source file.
                const std::string& bytes = found[source[r]].bytes;
                has_[t][r] = ini::WriteFileAtomically(path, bytes);
                LogLine("Replay '%s' moved to the row of its score", FileName(t, r));
            } else if (found[r].present && !found[r].read && scores.GetEntry(t, r).score != 0) {
                // A file that does not read stays on its row: watching it says why it is
                // refused.
                has_[t][r] = true;
            } else if (found[r].present) {
                // Also reached by a file whose bytes went to another row, and by an unreadable
                // file on a row without a score.
                fs::remove(path, ec);
                LogLine("Replay '%s' belongs to no score of its table and is removed", FileName(t, r));
            }
        }
    }
}

void ReplayShelf::Insert(int table, int row, const ReplayRecord* record) {
    if (!Valid(table, row)) return;
    std::error_code ec;
    // The last row's replay falls out of the ten; the others move one row down.
    fs::remove(PathOf(table, kRows - 1), ec);
    // Runs from the bottom up so that each target has been vacated before a file moves into it:
    // for row 3, 8 goes to 9, then 7 to 8, down to 3 to 4. For the last row the loop does not run
    // at all.
    for (int r = kRows - 2; r >= row; --r) {
        const std::string from = PathOf(table, r);
        has_[table][r + 1] = false;
        if (!from.empty() && fs::exists(from, ec)) {
            fs::rename(from, PathOf(table, r + 1), ec);
            // has_[table][r] still holds its old value here; the next turn, for r - 1, is what
            // overwrites it.
            has_[table][r + 1] = !ec && has_[table][r];
        } else {
            fs::remove(PathOf(table, r + 1), ec);
        }
    }
    // Cleared before the record is looked at, so a score that comes without a replay does not
    // inherit the one that was on this row.
    has_[table][row] = false;
    const std::string path = PathOf(table, row);
    fs::remove(path, ec);
    if (record == nullptr || path.empty()) return;
    // The folder may not exist before the first replay. A failure here is not checked, but shows
    // up as a failed write below.
    fs::create_directories(fs::path(path).parent_path(), ec);
    const std::vector<uint8_t> bytes = EncodeReplay(*record);
    if (ini::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        has_[table][row] = true;
    } else {
        LogLine("WARNING: replay '%s' could not be written", FileName(table, row));
    }
}

void ReplayShelf::RemoveAll() {
    for (int t = 0; t < kTables; ++t)
        for (int r = 0; r < kRows; ++r) {
            std::error_code ec;
            const std::string path = PathOf(t, r);
            if (!path.empty()) fs::remove(path, ec);
            has_[t][r] = false;
        }
}

// Goes to the file and not to the flags, so a damaged replay that Refresh left on its row gets its
// reason logged here.
bool ReplayShelf::Load(int table, int row, ReplayRecord& record) const {
    if (!Valid(table, row)) return false;
    const std::string name = FileName(table, row);
    std::string bytes;
    if (!ini::ReadWholeFile(PathOf(table, row), bytes)) {
        LogLine("WARNING: replay '%s' cannot be read; it is not played", name);
        return false;
    }
    const ReplayError error =
        DecodeReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), record);
    if (error != ReplayError::None) {
        LogLine("WARNING: replay '%s' is %s; it is not played", name, ReplayErrorText(error));
        return false;
    }
    // A different game version is only logged; the replay still loads and the result is true.
    if (record.gameVersion != kReplayGameVersion)
        LogLine("Replay '%s' was recorded by another version of the game (%s) and may play differently", name,
                "its rules may differ");
    return true;
}

}  // namespace lumora
