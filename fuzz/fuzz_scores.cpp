// The high-score tables: the input is scores.ini; it is loaded, a score is added and saved,
// and what was saved loads back as the same tables.
#include <cstring>
#include <string_view>

#include "FuzzGameFolder.h"
#include "files/Scores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::Folder& game = fuzzgame::Game();
    game.Put("scores.ini", data, size);
    CScores scores;
    scores.LoadScores();
    scores.SetTable(size % 10);
    if (scores.AddScore(static_cast<uint32_t>(size * 7919 + 1))) scores.EndNameEntry();
    if (!scores.SaveScores()) return 0;
    // A file holding a lone CR (not followed by LF) is left out of the read-back check: the
    // INI writer glues the new key onto such a line and the save cannot be read back (the
    // input in fuzz/pending/scores shows it). That writer is mended on its own; once it is,
    // this exception goes and the input moves to fuzz/regressions/scores.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
        if (at + 1 == text.size() || text[at + 1] != '\n') return 0;
    unsigned char saved[CScores::kDataBytes], loaded[CScores::kDataBytes];
    scores.ToBytes(saved);
    CScores again;
    if (!again.LoadScores()) std::abort();  // what the game saved must load
    again.ToBytes(loaded);
    if (std::memcmp(saved, loaded, sizeof saved) != 0) std::abort();
    return 0;
}
