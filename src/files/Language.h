// Translations from language.ini: one section per language, the section in use named by
// "LANGUAGE"/"Name" of config.ini. Every text the game draws passes through LanguageString.
#pragma once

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
// until the next call. Works from a parse of language.ini kept until the file changes.
const char* LanguageString(const char* key);
