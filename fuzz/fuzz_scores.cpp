// The high-score tables: the input is scores.ini; it is loaded, a score is added and saved,
// and what was saved loads back as the same tables.
#include <cstring>

#include "FuzzGameFolder.h"
#include "files/Scores.h"

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::Folder& game = fuzzgame::Game();
    game.Put("scores.ini", data, size);
    CScores scores;
    scores.LoadScores();
    scores.SetTable(size % 10);
    if (scores.AddScore(static_cast<uint32_t>(size * 7919 + 1))) scores.EndNameEntry();
    if (!scores.SaveScores()) return 0;
    unsigned char saved[CScores::kDataBytes], loaded[CScores::kDataBytes];
    scores.ToBytes(saved);
    CScores again;
    if (!again.LoadScores()) std::abort();  // what the game saved must load
    again.ToBytes(loaded);
    if (std::memcmp(saved, loaded, sizeof saved) != 0) std::abort();
    return 0;
}
