#include "files/Scores.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "files/Config.h"
#include "files/GamePath.h"
#include "files/Language.h"
#include "files/Ini.h"
#include "files/Log.h"
#include "system/GameFiles.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "HIGH SCORES";
constexpr const char* kKey = "Data";
// Where the last name entered is kept, in config.ini.
constexpr const char* kNameSection = "OPTIONS";
constexpr const char* kNameKey = "PlayerName";

// Keeps a scores file that exists but cannot be read beside it under a new name, so the
// empty tables written next do not destroy what the player had.
void KeepDamagedFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return;
    std::time_t now = std::time(nullptr);
    std::tm local {};
    char stamp[32] = "unknown";
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    fs::path original(path);
    fs::path kept;
    for (int n = 1; n < 1000; ++n) {
        std::string name = original.stem().string() + "-damaged-" + stamp +
                           (n > 1 ? "-" + std::to_string(n) : std::string()) +
                           original.extension().string();
        kept = original.parent_path() / name;
        if (!fs::exists(kept, ec)) break;
    }
    fs::copy_file(original, kept, fs::copy_options::none, ec);
    std::string message = "WARNING: '" + original.filename().string() + "' could not be read; ";
    message += ec ? "keeping a copy failed" : "kept as '" + kept.filename().string() + "'";
    WriteLog(message.c_str());
}

}  // namespace

CScores::CScores() = default;
CScores::~CScores() = default;

bool CScores::LoadScores() {
    // The row being named goes with the rows the file's replace.
    if (typing_ && !unsaved_.empty()) unsaved_.pop_back();
    typing_ = false;
    unsigned char bytes[kDataBytes];
    const bool read = ReadProfileStruct(kSection, kKey, bytes, kDataBytes, lumora::kScoresFile);
    if (!read) {
        KeepDamagedFile(ResolveGamePath(lumora::kScoresFile));
        std::memset(bytes, 0, sizeof bytes);
    }
    FromBytes(bytes);
    // Scores whose save failed stay in the table until a save keeps them.
    const int32_t newRow = newRow_;
    AddUnsaved();
    newRow_ = newRow;
    return read;
}

bool CScores::SaveScores() { return Write(true); }

int CScores::Insert(int table, const ScoreEntry& entry) {
    if (table < 0 || table >= kTables) return kRows;
    ScoreEntry* rows = tables_[table];
    int row = 0;
    while (row < kRows && !(entry.score > rows[row].score)) ++row;
    if (row == kRows) return kRows;
    for (int r = kRows - 2; r >= row; --r) rows[r + 1] = rows[r];
    rows[row] = entry;
    return row;
}

void CScores::TakeTypedName() {
    if (!typing_ || unsaved_.empty() || newRow_ < 0 || newRow_ >= kRows) return;
    Unsaved& last = unsaved_.back();
    last.entry = tables_[last.table][newRow_];
}

void CScores::AddUnsaved() {
    for (const Unsaved& u : unsaved_) newRow_ = Insert(u.table, u.entry);
}

bool CScores::Write(bool mergeWithFile) {
    const std::string path = ResolveGamePath(lumora::kScoresFile);
    // Held from the read to the rename, so no other copy's save falls between them.
    IniFileLock lock(path);
    TakeTypedName();
    if (mergeWithFile) {
        unsigned char bytes[kDataBytes];
        std::error_code ec;
        const bool read = ReadProfileStruct(kSection, kKey, bytes, kDataBytes, lumora::kScoresFile);
        // A file that exists but cannot be read: this game's tables (which hold the unsaved
        // scores already) take its place, as they would have before.
        if (read || !fs::exists(fs::symlink_status(path, ec))) {
            if (!read) std::memset(bytes, 0, sizeof bytes);
            FromBytes(bytes);
            AddUnsaved();
        }
    }
    unsigned char bytes[kDataBytes];
    ToBytes(bytes);
    const bool saved = WriteProfileStruct(kSection, kKey, bytes, kDataBytes, lumora::kScoresFile);
    lastSaveFailed_ = !saved;
    if (saved) unsaved_.clear();
    return saved;
}

void CScores::SetTable(unsigned index) {
    if (index > 9) return;
    currentTable_ = static_cast<int32_t>(index);
}

bool CScores::AddScore(uint32_t score) {
    TakeTypedName();
    typing_ = false;
    ScoreEntry* rows = tables_[currentTable_];
    int row = 0;
    while (row < kRows && !(score > rows[row].score)) ++row;
    newRow_ = row;
    if (row == kRows) return false;
    for (int r = kRows - 2; r >= row; --r) rows[r + 1] = rows[r];
    rows[row] = ScoreEntry{};
    rows[row].score = score;
    std::snprintf(rows[row].name, static_cast<size_t>(kMaxNameLength) + 1, "%s", LastName().c_str());
    filledIn_ = rows[row].name[0] != '\0';
    nameEntry_ = 1;
    unsaved_.push_back({currentTable_, rows[row]});
    typing_ = true;
    return true;
}

std::string CScores::LastName() {
    char name[256] = {};
    ReadConfigString(kNameSection, kNameKey, name);
    // A name is kept as it was typed; leading blanks of a hand-edited file do not count.
    const char* start = name;
    while (*start == ' ') ++start;
    return std::string(start).substr(0, static_cast<size_t>(kMaxNameLength));
}

// The name of a row left empty: the last name entered, else "Player" in the language.
static std::string NameForEmptyRow() {
    std::string name = CScores::LastName();
    if (name.empty()) {
        const char* translated = LanguageString(CScores::kDefaultName);
        name = translated[0] != '\0' ? translated : CScores::kDefaultName;
    }
    return name.substr(0, static_cast<size_t>(CScores::kMaxNameLength));
}

void CScores::EndNameEntry() {
    if (!nameEntry_) return;
    nameEntry_ = 0;
    filledIn_ = false;
    if (newRow_ < 0 || newRow_ >= kRows) {
        typing_ = false;
        return;
    }
    ScoreEntry& entry = tables_[currentTable_][newRow_];
    // Blanks at the end of a name are no part of it.
    size_t length = strnlen(entry.name, sizeof entry.name - 1);
    while (length > 0 && entry.name[length - 1] == ' ') entry.name[--length] = '\0';
    if (length == 0) {
        std::snprintf(entry.name, static_cast<size_t>(kMaxNameLength) + 1, "%s", NameForEmptyRow().c_str());
    } else {
        WriteConfigString(kNameSection, kNameKey, entry.name);
    }
    // The score waiting to be saved takes the name it ends with.
    TakeTypedName();
    typing_ = false;
    SaveScores();
}

bool CScores::HandleNameInput(const lumora::WinMessage& msg) {
    if (!nameEntry_ || newRow_ < 0 || newRow_ >= kRows) return false;
    ScoreEntry& entry = tables_[currentTable_][newRow_];
    size_t length = strnlen(entry.name, sizeof entry.name - 1);
    if (msg.message == lumora::WM_KEYDOWN) {
        switch (msg.wParam) {
            case lumora::VK_ESCAPE:
            case lumora::VK_RETURN:
                EndNameEntry();
                return true;
            case lumora::VK_BACK:
                filledIn_ = false;
                if (length == 0) return false;
                entry.name[length - 1] = '\0';
                return true;
            default:
                return false;
        }
    }
    if (msg.message == lumora::WM_CHAR) {
        // Control characters (the Enter, Escape and Backspace keys send them too) are no
        // part of a name.
        const uintptr_t code = msg.wParam;
        if (code < 0x20 || code == 0x7F || code > 0xFF) return false;
        // A name never starts with a blank.
        if (code == ' ' && (length == 0 || filledIn_)) return false;
        if (filledIn_) {
            // Typing over the filled-in last name: a new name.
            filledIn_ = false;
            entry.name[0] = '\0';
            length = 0;
        }
        if (length >= static_cast<size_t>(kMaxNameLength)) return false;
        entry.name[length] = static_cast<char>(code);
        entry.name[length + 1] = '\0';
        return true;
    }
    return false;
}

void CScores::ClearAll() {
    for (auto& table : tables_)
        for (auto& row : table) row = ScoreEntry{};
    nameEntry_ = 0;
    filledIn_ = false;
    newRow_ = kRows;
    unsaved_.clear();
    typing_ = false;
    Write(false);
}

const ScoreEntry& CScores::GetRow(int row) const { return GetEntry(currentTable_, row); }

const ScoreEntry& CScores::GetEntry(int table, int row) const {
    static const ScoreEntry kEmpty{};
    if (table < 0 || table >= kTables || row < 0 || row >= kRows) return kEmpty;
    return tables_[table][row];
}

void CScores::ToBytes(unsigned char* out) const {
    for (int t = 0; t < kTables; ++t) {
        for (int r = 0; r < kRows; ++r) {
            unsigned char* p = out + (t * kRows + r) * kEntryBytes;
            const ScoreEntry& e = tables_[t][r];
            std::memcpy(p, e.name, sizeof e.name);
            for (int b = 0; b < 4; ++b) p[32 + b] = static_cast<unsigned char>(e.score >> (8 * b));
        }
    }
}

void CScores::FromBytes(const unsigned char* in) {
    for (int t = 0; t < kTables; ++t) {
        for (int r = 0; r < kRows; ++r) {
            const unsigned char* p = in + (t * kRows + r) * kEntryBytes;
            ScoreEntry& e = tables_[t][r];
            std::memcpy(e.name, p, sizeof e.name);
            e.name[sizeof e.name - 1] = '\0';  // a name always ends inside its slot
            e.score = 0;
            for (int b = 0; b < 4; ++b) e.score |= static_cast<uint32_t>(p[32 + b]) << (8 * b);
        }
    }
}

}  // namespace lumora
