// Translations from language.ini: one section per language, the section in use named by
// "LANGUAGE"/"Name" of config.ini. Every text the game draws passes through LanguageString.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumora {

// Sets the current language (the section of language.ini to use), at most 254 characters.
void SetLanguageName(const char* name);

// The current language name ("" until set).
const char* GetLanguageName();

// The language the game starts in when none is set: "ENGLISH".
inline constexpr const char* kDefaultLanguage = "ENGLISH";

// Reads "LANGUAGE"/"Name" from config.ini; when absent, the language becomes the one the
// desktop asks for (ChooseLanguageForEnvironment with LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG) and that is written back to config.ini. Makes the result the current language.
void InitLanguageFromConfig();

// The section of language.ini for a locale: the first of the three values that is set and
// not empty names the locale, as the C library takes them ("ru_RU.UTF-8", "de_AT@euro",
// "fr"); the section whose "Locale" key lists its language ("ru") or its language and
// territory ("pt_BR"), comma-separated and ignoring letter case, is chosen. "ENGLISH" when
// no value is set or no section lists the locale. Arguments may be null.
std::string ChooseLanguageForLocale(const char* lcAll, const char* lcMessages, const char* lang);

// The section of language.ini for the desktop's wishes, as the GNU message catalogues take
// them: the colon-separated preference list of LANGUAGE ("pl:en", "pt_BR:de") first, its
// first entry that a section lists winning; then ChooseLanguageForLocale. A locale of "C" or
// "POSIX" (the first of LC_ALL, LC_MESSAGES and LANG that is set) asks for the game's own
// English and makes the list count for nothing. Arguments may be null.
std::string ChooseLanguageForEnvironment(const char* languageList, const char* lcAll, const char* lcMessages,
                                         const char* lang);

// The single-byte code page the current language's texts are written in, from its
// "CodePage" key (an iconv name such as "WINDOWS-1251"); "WINDOWS-1252" when it has none.
std::string LanguageCodePage();

// The text of key in the current language, "" when the file, the section or the key is
// missing or the value is empty. With no language set it logs
// "Warning: language not defined in 'config.ini'" and returns "". The text stays as it is
// while the files context lives (files/GamePath.h): a later lookup, or a change of the file,
// never overwrites it. Works from a parse of language.ini kept until the file changes; the
// file is looked at on disk at most once per kLanguageCheckMs, so a change shows within that.
const char* LanguageString(const char* key);

constexpr int kLanguageCheckMs = 500;

// language.ini is read only up to this size (the shipped one is some 60 KB); a larger file is
// refused with a WARNING in the log, and the game shows its texts as they are.
constexpr std::uint64_t kMaxLanguageFileBytes = 8u * 1024u * 1024u;

// The sections of language.ini, in file order (the languages the Options screen cycles).
std::vector<std::string> LanguageNames();

// The clock, in milliseconds from any start, that spaces the looks at the disk, in the files
// context in use; nullptr puts back the steady clock. Forgets the parse, so the next lookup
// reads the file.
void SetLanguageClock(uint64_t (*nowMs)());
// The same lookup in the section of another language (the current one stays as it is); its
// text stays as LanguageString's does. "" for a null or empty language.
const char* LanguageStringFrom(const char* language, const char* key);

}  // namespace lumora
