// Translations from language.ini: one section per language, the section in use named by
// "LANGUAGE"/"Name" of config.ini. Every text the game draws passes through LanguageString.
#pragma once

#include <cstdint>

// Sets the current language (the section of language.ini to use), at most 254 characters.
void SetLanguageName(const char* name);

// The current language name ("" until set).
const char* GetLanguageName();

// Reads "LANGUAGE"/"Name" from config.ini; when absent, the language becomes "ENGLISH" and
// that is written back to config.ini. Makes the result the current language.
void InitLanguageFromConfig();

// The text of key in the current language, "" when the file, the section or the key is
// missing or the value is empty. With no language set it logs
// "Warning: language not defined in 'config.ini'" and returns "". The result stays valid
// until the next call. Works from a parse of language.ini kept until the file changes; the
// file is looked at on disk at most once per kLanguageCheckMs, so a change shows within that.
const char* LanguageString(const char* key);

constexpr int kLanguageCheckMs = 500;

// The clock, in milliseconds from any start, that spaces the looks at the disk; nullptr puts
// back the steady clock. Forgets the parse, so the next lookup reads the file.
void SetLanguageClock(uint64_t (*nowMs)());
