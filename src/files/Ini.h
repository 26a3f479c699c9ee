// The INI rules every file of the game follows (config.ini, language.ini, sound.ini,
// scores.ini), the way the Windows profile functions read and write them:
//  - a file is 8-bit text (Windows-1252), or UTF-16 little or big endian behind its byte
//    order mark (a UTF-8 mark is skipped); a write keeps the file's encoding;
//  - a line ends at CR LF, LF or a CR alone; new lines take the file's first line end, CR LF
//    in a new file;
//  - section and key names match ignoring letter case, blanks (Ctrl-Z among them) around
//    them ignored;
//  - a value is everything after the first '=', blanks around it dropped, then one pair of
//    enclosing double or single quotation marks dropped; an empty value counts as absent;
//  - a line that is no section header is a key: one without '=' is a key with an empty
//    value, one starting with ';' a key whose name starts with ';'; a header without its
//    closing bracket is no section (the first ']' closes a name), keys before the first section belong to none;
//  - of two sections or two keys with the same name, the first one is read and written;
//  - values read through a 255-byte buffer keep their first 254 characters.
// Writes drop a value's leading blanks, update the key in place and keep every other line,
// comment and line end; the file is replaced atomically (temporary file in the same
// folder, flushed, renamed over it), and temporary files a killed save left are removed
// (files/AtomicWrite.h). The encodings are worked in files/TextEncoding.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumora {

// Longest value the game's 255-byte text slots hold.
constexpr std::size_t kIniMaxValue = 254;

// Reads a value from an INI file of the game folder (file is a game name such as
// "language.ini"). out (255 bytes) receives the value cut to 254 characters, or "" when
// absent. Returns true when the key is present with a non-empty value.
bool IniReadString(const std::string& file, const char* section, const char* key, char* out);

// Names of the sections of an INI file of the game folder, in file order, each name once
// (the first spelling of it). Empty when the file is missing.
std::vector<std::string> IniSectionNames(const std::string& file);

// Reads a value in full (no 254-character cut). Returns false when absent or empty.
bool IniReadValue(const std::string& file, const char* section, const char* key, std::string& out);

// Reads a value as stored, blanks around it dropped but quotation marks kept (what the
// profile-structure reader decodes). False when absent or empty.
bool IniReadRawValue(const std::string& file, const char* section, const char* key,
                     std::string& out);

// An exclusive lock for a read, change and write of a file of the game folder: flock on
// ".<name>.lock" beside it (made for the save and removed as the lock is let go), so copies
// of the game on one folder take turns and none writes what it read before another's save.
// The same thread taking it again only counts, so a save under the lock can call writes
// that lock. Another holder is waited for at most kIniLockWaitMs; then (logged), or where
// no lock file can be made, the write goes on without it.
constexpr int kIniLockWaitMs = 2000;
constexpr int kIniLockPollMs = 5;
class IniFileLock {
public:
    explicit IniFileLock(const std::string& path);
    ~IniFileLock();
    IniFileLock(const IniFileLock&) = delete;
    IniFileLock& operator=(const IniFileLock&) = delete;
    bool Held() const { return held_; }

private:
    std::string lockPath_;
    bool held_ = false;     // the lock is ours
    bool counted_ = false;  // in this thread's count (also when saving without the lock)
};

// Sets section/key to text in an INI file of the game folder, creating the file, section or
// key when missing, under the file's IniFileLock: it is read again at the write, so keys
// another copy of the game wrote meanwhile are kept. When the file is a symbolic link to
// anything but an INI file of the game's (ini::IsGameIniText), the link is replaced by a
// file holding only this key, the file it named is left alone, and a WARNING says so. A null
// text removes the key. Line breaks in text end it (a value is one line) and its leading
// blanks are dropped. Returns false when the file could not be
// written, or when the value written could not be read back under those names (a section
// name holding ']', a key holding '='); the old file then stays intact.
bool IniWriteString(const std::string& file, const char* section, const char* key, const char* text);

// One line of IniWriteStrings: its key and its text (null removes the key).
struct IniLine {
    const char* key;
    const char* text;
};

// As IniWriteString for several keys of one section, in one write of the file: a reader sees
// all the new lines or none of them. When any line could not be read back as written, nothing
// is written and false is returned.
bool IniWriteStrings(const std::string& file, const char* section, const std::vector<IniLine>& lines);

// The profile-structure encoding: each byte as two upper-case hex digits, then the checksum
// byte (low 8 bits of the sum of the data bytes) as two more.
std::string IniEncodeStruct(const void* data, unsigned size);
// Decodes text made by IniEncodeStruct into data (size bytes). False, data untouched, when the
// length, a digit or the checksum is wrong.
bool IniDecodeStruct(std::string_view text, void* data, unsigned size);

// The rules above on a file's bytes in memory, for tests and for the callers that cache a
// file. Names and values go in and come out as Windows-1252 whatever the file's encoding.
namespace ini {

// Finds a value in INI text; value gets it in full. False when absent or empty.
bool FindValue(std::string_view text, std::string_view section, std::string_view key,
               std::string& value);

// Finds a value as stored: trimmed, quotation marks kept. False when absent or empty.
bool FindRawValue(std::string_view text, std::string_view section, std::string_view key,
                  std::string& value);

// Section names of INI text, first spelling of each, in order.
std::vector<std::string> SectionNames(std::string_view text);

// Every section of INI text (first spelling, file order) with its value of key ("" when it
// has none), in one pass: what ParseAll and FindValue would give, without a table of all keys.
std::vector<std::pair<std::string, std::string>> SectionValues(std::string_view text, std::string_view key);

// INI text with section/key set to value (or the key's line removed when remove is true),
// every other line kept byte for byte, in the text's own encoding. New lines take the
// text's first line end (CR LF, LF or CR), CR LF when it has none.
std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value, bool remove = false);

// True when text (made by SetValue with the same arguments) gives the written value back
// under section/key (or, for a removal, no longer has the key).
bool WritesReadBack(std::string_view text, std::string_view section, std::string_view key,
                    std::string_view value, bool remove = false);

// Lower-cases the letters of Windows-1252 (system/TextCase.h), the letter-case rule of
// section and key names.
std::string FoldCase(std::string_view s);

// All sections of INI text parsed once: folded section name -> folded key -> value (first
// occurrence of each, values already trimmed and unquoted; an empty value is kept, since it
// hides a later key of the same name, and reads as absent).
using KeyTable = std::unordered_map<std::string, std::string>;
using SectionTable = std::unordered_map<std::string, KeyTable>;
SectionTable ParseAll(std::string_view text);

// Reads a whole file into text; false when it cannot be opened, is no regular file (never
// waiting on a named pipe) or, with maxBytes above 0, holds more than maxBytes bytes; the
// refusals are logged (files/OpenFile.h).
bool ReadWholeFile(const std::string& path, std::string& text, std::uint64_t maxBytes = 0);

// True when text reads as an INI file of the game's: every line that is not blank is a
// section header, a comment (';' or '#') or a key with '=', with at least one section, and
// it holds the section named (or sameName: it is a file of the same name as the game's).
// A write through a link goes on only into such a file.
bool IsGameIniText(std::string_view text, std::string_view section, bool sameName);

}  // namespace ini

}  // namespace lumora
