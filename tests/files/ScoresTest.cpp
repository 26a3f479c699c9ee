/*
 * Drives the high-score tables the way the game does: a score is added, key and character messages
 * edit the new row's name, and ending the entry saves. Results are then checked both in memory and
 * by loading scores.ini into a second CScores. The tests cover the stored byte layout, where a
 * score ranks, every way a name entry can end, and loading when the file is missing or damaged.
 * The last name entered lives outside the object, in config.ini, so it carries over from one
 * CScores to the next.
 */
#include "files/Scores.h"

#include <cstring>

#include "FilesTestKit.h"
#include "files/Ini.h"
#include "files/Language.h"

using namespace lumora;

namespace {

using lumora::WinMessage;

WinMessage Key(uint32_t vk) { return WinMessage{lumora::WM_KEYDOWN, vk, 0}; }
WinMessage Char(uint32_t code) { return WinMessage{lumora::WM_CHAR, code, 0}; }

// The loop variable is unsigned so that a byte such as 0xE9 arrives as code 0xE9; through a signed
// char it would widen to 0xFFFFFFE9. Results are ignored, so a refused character is simply
// skipped.
void Type(CScores& scores, const std::string& text) {
    for (unsigned char c : text) scores.HandleNameInput(Char(c));
}

// Flattens all ten tables into one image, so a single comparison also catches changes in other
// tables and stale bytes after a name's end.
std::vector<unsigned char> Bytes(const CScores& scores) {
    std::vector<unsigned char> b(CScores::kDataBytes);
    scores.ToBytes(b.data());
    return b;
}

class ScoresTest : public FilesFolderTest {
protected:
    // Fills the current table with 100, 90, ... 10, named "P0".."P9", and saves it.
    void FillTable(CScores& scores) {
        // Scores rise, so each one enters at row 0 and pushes the earlier ones down: 10 is named
        // "P9" first and 100 is named "P0" last. Row r ends up with 100 - 10r and the name "Pr".
        for (uint32_t s = 10; s <= 100; s += 10) {
            ASSERT_TRUE(scores.AddScore(s));
            // The row starts out filled with the previous name; the first character typed replaces
            // it, so "P8" does not become "P9P8".
            Type(scores, "P" + std::to_string(10 - s / 10));
            // Enter closes the entry and saves, which is why tests can load this table into
            // another object without calling SaveScores.
            scores.HandleNameInput(Key(lumora::VK_RETURN));
        }
    }
};

// A block as the Windows profile functions write it: each byte as two upper-case hexadecimal
// digits, then the low 8 bits of the bytes' sum as two more.
std::string WindowsStructHex(const unsigned char* bytes, size_t n) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    unsigned sum = 0;
    // Runs one pass beyond the data to append the checksum: bytes 41 42 sum to 83 and give
    // "414283". For 3600 bytes that makes 3601 pairs, or 7202 digits.
    for (size_t i = 0; i <= n; ++i) {
        const unsigned b = i < n ? bytes[i] : (sum & 0xFFu);
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
        sum += b;
    }
    return hex;
}

TEST_F(ScoresTest, FileHoldsTheTablesInTheWindowsLayout) {
    // A scores.ini made by hand: table 1 row 0 is "AB" with 0x01020304, table 9 row 9 "Z" 7.
    unsigned char image[3600] = {};
    // An entry takes 36 bytes, 32 for the name and 4 for the score, and a table has ten. Table 1
    // row 0 therefore starts at 360, and table 9 row 9 at 3564, ending exactly at 3600.
    unsigned char* t1r0 = image + (1 * 10 + 0) * 36;
    t1r0[0] = 'A';
    t1r0[1] = 'B';
    // The score is stored low byte first, so 04 03 02 01 reads back as 0x01020304.
    t1r0[32] = 0x04, t1r0[33] = 0x03, t1r0[34] = 0x02, t1r0[35] = 0x01;
    unsigned char* t9r9 = image + (9 * 10 + 9) * 36;
    t9r9[0] = 'Z';
    t9r9[32] = 7;
    Put("scores.ini", "[HIGH SCORES]\r\nData=" + WindowsStructHex(image, sizeof image) + "\r\n");

    CScores scores;
    ASSERT_TRUE(scores.LoadScores());
    EXPECT_STREQ(scores.GetEntry(1, 0).name, "AB");
    EXPECT_EQ(scores.GetEntry(1, 0).score, 0x01020304u);
    EXPECT_STREQ(scores.GetEntry(9, 9).name, "Z");
    EXPECT_EQ(scores.GetEntry(9, 9).score, 7u);
    EXPECT_EQ(scores.GetEntry(0, 0).score, 0u);

    // Saved back, the file holds the same 7202 digits.
    ASSERT_TRUE(scores.SaveScores());
    std::string file = Get("scores.ini");
    std::string value;
    ASSERT_TRUE(ini::FindValue(file, "HIGH SCORES", "Data", value));
    EXPECT_EQ(value.size(), 7202u);
    EXPECT_EQ(value, WindowsStructHex(image, sizeof image));
    EXPECT_EQ(file.substr(0, 15), "[HIGH SCORES]\r\n");
}

TEST_F(ScoresTest, ScoresEnterAtTheirPlace) {
    CScores scores;
    scores.SetTable(2);
    EXPECT_FALSE(scores.AddScore(0));  // 0 never enters
    // Row 10, one past the last, means that no row was added.
    EXPECT_EQ(scores.GetNewRow(), 10);
    EXPECT_FALSE(scores.IsNameEntryActive());
    EXPECT_TRUE(scores.AddScore(1));   // on an empty table 1 is the best
    EXPECT_EQ(scores.GetNewRow(), 0);
    EXPECT_TRUE(scores.IsNameEntryActive());
    EXPECT_EQ(scores.GetEntry(2, 0).score, 1u);
    EXPECT_EQ(scores.GetEntry(0, 0).score, 0u);  // other tables untouched
}

TEST_F(ScoresTest, FullTableKeepsTheBestTenAndEqualScoresGoBelow) {
    CScores scores;
    scores.SetTable(4);
    FillTable(scores);
    const auto full = Bytes(scores);

    // An equal score ranks below the one already there, so a second 10 would belong in row 10,
    // which the table does not have.
    EXPECT_FALSE(scores.AddScore(10));  // equal to row 9: not enough
    EXPECT_EQ(scores.GetNewRow(), 10);
    EXPECT_EQ(Bytes(scores), full);

    // 50 equals row 5 and goes to row 6, while 55 falls between 60 and 50 and takes row 5.
    // 0xFFFFFFFF ranks first only if scores compare as unsigned; as a signed number it would be
    // -1.
    struct Case {
        uint32_t score;
        int row;
    } cases[] = {{11, 9}, {50, 6}, {55, 5}, {101, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& c : cases) {
        // Each case loads the saved table afresh. The entry is left open at the end of the pass,
        // so the added score never reaches the file the next case reads.
        CScores s;
        s.SetTable(4);
        ASSERT_TRUE(s.LoadScores());
        ASSERT_TRUE(s.AddScore(c.score)) << c.score;
        EXPECT_EQ(s.GetNewRow(), c.row) << c.score;
        EXPECT_EQ(s.GetRow(c.row).score, c.score);
        EXPECT_STREQ(s.GetRow(c.row).name, "P0") << "filled in with the last name entered";
        // Rows above stay, rows below move down by one, the last one drops out.
        for (int r = 0; r < 10; ++r) {
            const ScoreEntry& now = s.GetRow(r);
            if (r < c.row) {
                EXPECT_EQ(now.score, 100u - 10u * r) << c.score;
            }
            if (r > c.row) {
                // The row now at r was at r - 1 before the insertion, so both its score and its
                // name must be those of r - 1.
                EXPECT_EQ(now.score, 100u - 10u * (r - 1)) << c.score;
                EXPECT_EQ(std::string(now.name), "P" + std::to_string(r - 1)) << c.score;
            }
        }
    }
}

TEST_F(ScoresTest, NameEntryEditsTheNewRow) {
    CScores scores;
    scores.SetTable(1);
    ASSERT_TRUE(scores.AddScore(500));
    EXPECT_STREQ(scores.GetRow(0).name, "") << "no name entered before: nothing filled in";
    EXPECT_FALSE(scores.HandleNameInput(Key(lumora::VK_BACK)));

    // Control characters, among them those Enter, Escape and Backspace send, are no name,
    // and neither is a blank at the start.
    for (uint32_t code : {0x0Du, 0x1Bu, 0x08u, 0x01u, 0x09u, 0x7Fu, 0x141u, 0x20u})
        EXPECT_FALSE(scores.HandleNameInput(Char(code))) << code;
    // 0x141 is 'A' plus 0x100. Cut down to a byte it would pass as a letter, so its refusal shows
    // that the whole code is checked.
    EXPECT_STREQ(scores.GetRow(0).name, "");

    Type(scores, "Ann\xE9");
    EXPECT_STREQ(scores.GetRow(0).name, "Ann\xE9");
    EXPECT_TRUE(scores.HandleNameInput(Key(lumora::VK_BACK)));
    EXPECT_STREQ(scores.GetRow(0).name, "Ann");

    Type(scores, "abcdefghijklmnopq");  // 3 + 17: the name stops at 16
    EXPECT_STREQ(scores.GetRow(0).name, "Annabcdefghijklm");
    EXPECT_FALSE(scores.HandleNameInput(Char('z')));
    EXPECT_STREQ(scores.GetRow(0).name, "Annabcdefghijklm");

    // Only the key going down ends the entry; the release of Enter must leave it open.
    EXPECT_FALSE(scores.HandleNameInput(WinMessage{lumora::WM_KEYUP, lumora::VK_RETURN, 0}));
    EXPECT_TRUE(scores.IsNameEntryActive());
    EXPECT_TRUE(scores.HandleNameInput(Key(lumora::VK_RETURN)));
    EXPECT_FALSE(scores.IsNameEntryActive());

    // Saved: a fresh table reads the name back; input no longer edits it.
    CScores reread;
    // Nothing here calls SaveScores, so the name can only be in the file because Enter saved it.
    ASSERT_TRUE(reread.LoadScores());
    EXPECT_STREQ(reread.GetEntry(1, 0).name, "Annabcdefghijklm");
    EXPECT_EQ(reread.GetEntry(1, 0).score, 500u);
    EXPECT_FALSE(scores.HandleNameInput(Char('x')));
    EXPECT_STREQ(scores.GetRow(0).name, "Annabcdefghijklm");
}

// Every way out of the name entry keeps the score: Enter, Escape, or the entry ended from
// outside (the screen's buttons, the window closed). The name is the one typed, or when
// none is the last name entered, or on a first game "Player" in the language.
TEST_F(ScoresTest, EveryWayOutOfTheNameEntryKeepsTheScore) {
    // Message 0 is only a marker that the loop below tests for; it is never passed to
    // HandleNameInput.
    const WinMessage kEnd{0, 0, 0};  // EndNameEntry called from outside
    // A std::string rather than a literal, so that B + "x" and B + B + B concatenate.
    const std::string B = "\b";
    struct Case {
        const char* lastName;  // in config.ini before, nullptr for none
        std::string typed;     // characters typed, "\b" a Backspace
        WinMessage way;
        const char* saved;
        const char* lastNameAfter;
    } cases[] = {
        {nullptr, "", Key(lumora::VK_RETURN), "Player", ""},
        {nullptr, "", Key(lumora::VK_ESCAPE), "Player", ""},
        {nullptr, "", kEnd, "Player", ""},
        {nullptr, "Ann", Key(lumora::VK_ESCAPE), "Ann", "Ann"},
        {nullptr, "  B  ", Key(lumora::VK_RETURN), "B", "B"},  // no blank at either end
        {"Zoe", "", Key(lumora::VK_RETURN), "Zoe", "Zoe"},
        {"Zoe", "", kEnd, "Zoe", "Zoe"},
        {"Zoe", "Al", Key(lumora::VK_RETURN), "Al", "Al"},      // typing replaces it
        {"Zoe", " Al", kEnd, "Al", "Al"},
        {"Zoe", B + "x", Key(lumora::VK_RETURN), "Zox", "Zox"},  // Backspace edits it
        {"Zoe", B + B + B, Key(lumora::VK_ESCAPE), "Zoe", "Zoe"},
    };
    for (const auto& c : cases) {
        // Both files go before each case, or the last name and scores of the previous one would
        // leak in. Removing a file that does not exist is no error.
        std::filesystem::remove(std::filesystem::path(dir_) / "config.ini");
        std::filesystem::remove(std::filesystem::path(dir_) / "scores.ini");
        if (c.lastName) Put("config.ini", std::string("[OPTIONS]\nPlayerName=") + c.lastName + "\n");
        const std::string where = std::string(c.lastName ? c.lastName : "-") + " typed '" + c.typed + "'";
        CScores scores;
        scores.SetTable(3);
        ASSERT_TRUE(scores.AddScore(55));
        EXPECT_STREQ(scores.GetRow(0).name, c.lastName ? c.lastName : "") << where;
        for (char ch : c.typed)
            scores.HandleNameInput(ch == '\b' ? Key(lumora::VK_BACK) : Char(static_cast<unsigned char>(ch)));
        if (c.way.message == 0)
            scores.EndNameEntry();
        else
            EXPECT_TRUE(scores.HandleNameInput(c.way)) << where;
        EXPECT_FALSE(scores.IsNameEntryActive()) << where;
        CScores reread;
        ASSERT_TRUE(reread.LoadScores()) << where;
        EXPECT_STREQ(reread.GetEntry(3, 0).name, c.saved) << where;
        EXPECT_EQ(reread.GetEntry(3, 0).score, 55u) << where;
        EXPECT_EQ(CScores::LastName(), c.lastNameAfter) << where;
    }
}

TEST_F(ScoresTest, AnEmptyNameOnAFirstGameIsPlayerInTheLanguage) {
    Put("language.ini", "[DEUTSCH]\nPlayer=Spieler\n");
    SetLanguageName("DEUTSCH");
    CScores scores;
    scores.SetTable(0);
    ASSERT_TRUE(scores.AddScore(7));
    scores.HandleNameInput(Key(lumora::VK_RETURN));
    // The name was settled when Enter ended the entry, so changing the language now does not alter
    // the row.
    SetLanguageName("");
    EXPECT_STREQ(scores.GetEntry(0, 0).name, "Spieler");
    EXPECT_EQ(CScores::LastName(), "") << "a name nobody typed is not remembered";
}

TEST_F(ScoresTest, EndingWithoutANameEntryChangesNothing) {
    CScores scores;
    scores.SetTable(2);
    FillTable(scores);
    const std::string file = Get("scores.ini");
    // FillTable's last Enter already closed the entry, so this call finds none open.
    scores.EndNameEntry();
    EXPECT_EQ(Get("scores.ini"), file);
}

TEST_F(ScoresTest, ClearAllEmptiesEveryTableAndSaves) {
    CScores scores;
    for (unsigned t : {0u, 5u, 9u}) {
        scores.SetTable(t);
        FillTable(scores);
    }
    scores.SetTable(5);
    // Leaves a name entry open on purpose: ClearAll has to end it too, since the row being named
    // is wiped.
    ASSERT_TRUE(scores.AddScore(1000));
    scores.ClearAll();
    EXPECT_FALSE(scores.IsNameEntryActive());
    EXPECT_EQ(Bytes(scores), std::vector<unsigned char>(3600, 0));

    CScores reread;
    reread.SetTable(9);
    // A file of empty tables is valid and loads with true, unlike a missing one, which gives
    // false.
    ASSERT_TRUE(reread.LoadScores());
    EXPECT_EQ(Bytes(reread), std::vector<unsigned char>(3600, 0));
}

TEST_F(ScoresTest, SetTableIgnoresIndicesAboveNine) {
    CScores scores;
    scores.SetTable(9);
    EXPECT_EQ(scores.GetCurrentTable(), 9);
    scores.SetTable(10);
    // As a signed number this is -1, which a check against the upper limit alone would let
    // through.
    scores.SetTable(0xFFFFFFFFu);
    EXPECT_EQ(scores.GetCurrentTable(), 9);
}

TEST_F(ScoresTest, MissingFileGivesEmptyTablesWithoutWarning) {
    CScores scores;
    scores.SetTable(0);
    // Puts a score in memory first, to show that a failed load empties the tables instead of
    // leaving the old contents.
    scores.AddScore(5);
    EXPECT_FALSE(scores.LoadScores());
    EXPECT_EQ(Bytes(scores), std::vector<unsigned char>(3600, 0));
    EXPECT_FALSE(Exists("applog.htm"));
    EXPECT_TRUE(Listing().empty());
}

TEST_F(ScoresTest, DamagedFileIsKeptBesideAndReplacedByEmptyTables) {
    {
        CScores scores;
        FillTable(scores);
    }
    std::string file = Get("scores.ini");
    // Skips the 5 characters of "Data=" and 100 digits, landing inside the block. The digit is
    // swapped for another valid one, so only the checksum can give the change away.
    size_t digit = file.find("Data=") + 5 + 100;
    file[digit] = file[digit] == 'A' ? 'B' : 'A';
    Put("scores.ini", file);

    struct Damage {
        const char* name;
        std::string text;
    } damages[] = {
        {"one digit changed", file},
        {"cut short", file.substr(0, file.size() - 10)},
        {"no key", "[HIGH SCORES]\nOther=1\n"},
    };
    for (const auto& d : damages) {
        // Clears the log and the kept copy of the previous case, so that the count of three files
        // below holds each time.
        for (const auto& name : Listing())
            if (name != "scores.ini") std::filesystem::remove(PathOf(name));
        Put("scores.ini", d.text);

        CScores scores;
        EXPECT_FALSE(scores.LoadScores()) << d.name;
        EXPECT_EQ(Bytes(scores), std::vector<unsigned char>(3600, 0)) << d.name;
        ASSERT_TRUE(scores.SaveScores());  // as the game does at start

        auto names = Listing();
        ASSERT_EQ(names.size(), 3u) << d.name;  // applog.htm, the kept copy, scores.ini
        // '-' sorts before '.', so the kept copy comes ahead of scores.ini; this choice relies on
        // Listing returning names in that order.
        std::string kept = names[0] == "applog.htm" ? names[1] : names[0];
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(kept.rfind("scores-damaged-", 0), 0u) << kept;
        EXPECT_EQ(Get(kept), d.text) << d.name;
        EXPECT_NE(Get("applog.htm").find("WARNING"), std::string::npos) << d.name;
        EXPECT_NE(Get("applog.htm").find(kept), std::string::npos) << d.name;

        CScores reread;
        EXPECT_TRUE(reread.LoadScores()) << d.name;
    }
}

}  // namespace
