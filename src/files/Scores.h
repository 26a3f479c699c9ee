// The ten best scores of each game, ten tables of ten rows, kept in scores.ini of the game
// folder: section "HIGH SCORES", key "Data", the 3600 bytes of all tables (36 bytes a row:
// 32-byte zero-terminated name, then the score as unsigned 32-bit little-endian), written
// as profile-structure hex digits with the checksum.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/WinMessage.h"

namespace lumora {

struct ScoreEntry {
    char name[32] = {};
    uint32_t score = 0;
};

class CScores {
public:
    static constexpr int kTables = 10;
    static constexpr int kRows = 10;
    static constexpr int kMaxNameLength = 16;
    static constexpr unsigned kEntryBytes = 36;
    static constexpr unsigned kDataBytes = kTables * kRows * kEntryBytes;  // 3600
    // The name of a row left empty on a first game, translated.
    static constexpr const char* kDefaultName = "Player";

    CScores();
    virtual ~CScores();

    // Reads all tables from scores.ini. On any failure the tables are zeroed and false is
    // returned; a file that exists but cannot be read is first kept beside it under a new
    // name, with a "WARNING" log entry. A score being named is dropped; scores whose save
    // failed are added to what was read, still waiting for the next save.
    bool LoadScores();
    // Writes the tables, merged with what the file holds now: under the file's lock
    // (IniFileLock) scores.ini is read again and the scores this game entered and has not yet
    // saved are added to its tables as AddScore would, so a score another copy of the game
    // saved meanwhile is kept. The merged tables are then this object's too. A file that is
    // missing counts as empty tables; one that exists but cannot be read is replaced by this
    // object's tables. Returns the write's success; after a failure the unsaved scores stay
    // waiting, and the next save writes them too.
    bool SaveScores();
    // True when the last save failed (the high-score screen says so); false again after a
    // save that worked.
    bool LastSaveFailed() const { return lastSaveFailed_; }
    // Makes index the current table; ignored above 9.
    void SetTable(unsigned index);
    // True when score enters the current table: it is inserted and name entry becomes
    // active, the name filled in with the last name entered (LastName). A score equal to
    // one in the table goes below it; 0 never enters.
    bool AddScore(uint32_t score);
    // While name entry is active: Enter and Escape end it (EndNameEntry), Backspace removes
    // a character, typed characters (no control characters, no space at the start) are
    // appended up to 16; the first one typed over the filled-in last name replaces it.
    // Returns true when it acted on the message.
    bool HandleNameInput(const lumora::WinMessage& msg);
    // Zeroes all ten tables, ends name entry and saves (the file's tables are emptied too).
    void ClearAll();

    // Ends name entry keeping the score, and saves: under the name typed, or when it is
    // empty the last name entered, or on a first game the language's "Player". A typed
    // name becomes the last name. Nothing happens when no name is being entered.
    void EndNameEntry();
    // The last name entered in this game folder ("OPTIONS"/"PlayerName" of config.ini),
    // "" before the first.
    static std::string LastName();

    int GetCurrentTable() const { return currentTable_; }
    // Row 0..9 of the current table (row 0 is the best).
    const ScoreEntry& GetRow(int row) const;
    const ScoreEntry& GetEntry(int table, int row) const;
    bool IsNameEntryActive() const { return nameEntry_ != 0; }
    // Row of the latest insertion; 10 when the last score did not qualify.
    int GetNewRow() const { return newRow_; }

    // The 3600-byte image of all tables as stored in scores.ini, and back.
    void ToBytes(unsigned char* out) const;
    void FromBytes(const unsigned char* in);

private:
    struct Unsaved {
        int32_t table = 0;
        ScoreEntry entry;
    };
    // Puts entry into table as AddScore does (below equal scores); its row, or kRows.
    int Insert(int table, const ScoreEntry& entry);
    // Adds the unsaved scores to the tables; newRow_ becomes the last one's row.
    void AddUnsaved();
    // The score being named takes the name typed so far.
    void TakeTypedName();
    bool Write(bool mergeWithFile);

    ScoreEntry tables_[kTables][kRows];
    // Scores entered since the last save that worked, oldest first; the last one is still
    // being named while typing_ is set (its row is newRow_).
    std::vector<Unsaved> unsaved_;
    bool typing_ = false;
    bool lastSaveFailed_ = false;
    int32_t currentTable_ = 0;
    int32_t nameEntry_ = 0;
    int32_t newRow_ = 10;
    bool filledIn_ = false;  // the name is still the filled-in last name
};

}  // namespace lumora
