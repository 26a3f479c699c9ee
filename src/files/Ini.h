// The INI rules every file of the game follows (config.ini, language.ini, sound.ini,
// scores.ini), the way the Windows profile functions read and write them:
//  - section and key names match ignoring letter case, blanks and tabs around them ignored;
//  - a value is everything after the first '=', blanks around it dropped, then one pair of
//    enclosing double or single quotation marks dropped; an empty value counts as absent;
//  - a line without '=' is no key, a line starting with ';' is a comment, a header without
//    its closing bracket is no section, keys before the first section belong to none;
//  - of two sections or two keys with the same name, the first one is read and written;
//  - values read through a 255-byte buffer keep their first 254 characters.
// Writes update the key in place and keep every other line, comment and line end; the file
// is replaced atomically (temporary file in the same folder, flushed, renamed over it).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// Sets section/key to text in an INI file of the game folder, creating the file, section or
// key when missing. A null text removes the key. Line breaks in text end it (a value is one
// line). Returns false when the file could not be written; the old file then stays intact.
bool IniWriteString(const std::string& file, const char* section, const char* key, const char* text);

// The profile-structure encoding: each byte as two upper-case hex digits, then the checksum
// byte (low 8 bits of the sum of the data bytes) as two more.
std::string IniEncodeStruct(const void* data, unsigned size);
// Decodes text made by IniEncodeStruct into data (size bytes). False, data untouched, when the
// length, a digit or the checksum is wrong.
bool IniDecodeStruct(std::string_view text, void* data, unsigned size);

// The rules above on text in memory, for tests and for the callers that cache a file.
namespace ini {

// Finds a value in INI text; value gets it in full. False when absent or empty.
bool FindValue(std::string_view text, std::string_view section, std::string_view key,
               std::string& value);

// Section names of INI text, first spelling of each, in order.
std::vector<std::string> SectionNames(std::string_view text);

// INI text with section/key set to value (or the key's line removed when remove is true),
// every other line kept byte for byte. New lines take the text's own line end (CRLF when its first
// line ends so, else LF).
std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value, bool remove = false);

// Lower-cases ASCII letters, the letter-case rule of section and key names.
std::string FoldCase(std::string_view s);

// All sections of INI text parsed once: folded section name -> folded key -> value (first
// occurrence of each, values already trimmed and unquoted; an empty value is kept, since it
// hides a later key of the same name, and reads as absent).
using KeyTable = std::unordered_map<std::string, std::string>;
using SectionTable = std::unordered_map<std::string, KeyTable>;
SectionTable ParseAll(std::string_view text);

// Reads a whole file into text; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& text);

// Replaces path with text atomically: temporary file in the same folder, flushed and synced,
// renamed over the old file. False (old file untouched) on any failure.
bool WriteFileAtomically(const std::string& path, std::string_view text);

}  // namespace ini
