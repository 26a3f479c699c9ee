// Settings in config.ini of the game folder, read and written key by key at the moment they
// are needed or changed; nothing is cached. Same rules as every INI file (files/Ini.h).
#pragma once

#include <vector>

#include "files/Ini.h"

namespace lumora {

// Reads section/key of config.ini. out (255 bytes) gets the value or "" when absent.
// True when the key is present with a non-empty value.
bool ReadConfigString(const char* section, const char* key, char* out);

// Writes section/key of config.ini, creating the file, section or key when missing.
// A section or key that is empty or holds a line break, '=', '[' or ']' is refused (it
// could not be read back as itself, and a line break would start a section of its own).
// A refused name or a failed write is logged as a WARNING and false is returned; nothing
// is remembered, so the next write tries again. The same holds for WriteProfileStruct.
bool WriteConfigString(const char* section, const char* key, const char* text);

// Several keys of one section in one write of config.ini: the file holds all of them or, when
// a name is refused or the write fails (logged as above), none.
bool WriteConfigStrings(const char* section, const std::vector<IniLine>& lines);

// Reads a number: false (out untouched) when absent; else the leading decimal number of the
// value (0 when there is none) as a float.
bool ReadConfigFloat(const char* section, const char* key, float& out);

// The number a value holds by the rule of every INI file of the game: its leading decimal
// number (blanks before it skipped, '.' as the decimal point, no hex or inf/nan forms), 0
// when there is none.
double ParseConfigNumber(const char* text);

// As ReadConfigFloat, truncated toward zero (and kept inside the int range).
bool ReadConfigInt(const char* section, const char* key, int& out);

// Writes a number the way the game stores them: fractions with "%f", integers with "%d".
bool WriteConfigFloat(const char* section, const char* key, float value);
bool WriteConfigInt(const char* section, const char* key, int value);

// Reads a fixed-size record stored with WriteProfileStruct in an INI file of the game folder.
// True only when the value holds exactly size bytes with a valid checksum; data is left
// untouched otherwise.
bool ReadProfileStruct(const char* section, const char* key, void* data, unsigned size,
                       const char* file);

// Stores a record as hex digits plus checksum in an INI file of the game folder.
bool WriteProfileStruct(const char* section, const char* key, void* data, unsigned size,
                        const char* file);

}  // namespace lumora
