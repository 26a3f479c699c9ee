// The game's diagnostic log, "applog.htm" in the game folder: one run of HTML text, each entry
// "HH:MM:SS : message<BR>"; entries containing "FAIL" or "WARNING" are shown bold red.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumora {

constexpr unsigned LogNewFile = 1;  // start a new file (old content discarded)
constexpr unsigned LogFramed = 4;   // separator line before and after the entry
constexpr unsigned LogNoBreak = 8;  // no "<BR>" after the message
constexpr unsigned LogKeep = 16;    // written even when the log is full (a failed save)

// The log never grows past this many bytes. Ordinary entries stop short of it, leaving
// kLogWarningRoom + kLogKeptRoom: the first one that finds no room is replaced by a WARNING
// that the log is full. Entries with "FAIL" or "WARNING" go on into kLogWarningRoom, and
// LogKeep entries into the last kLogKeptRoom as well, so a failed save is still written
// after anything else has filled the log. Nothing more than that is written until a new
// file starts.
constexpr size_t kMaxLogBytes = 1024 * 1024;
constexpr size_t kLogWarningRoom = 128 * 1024;
constexpr size_t kLogKeptRoom = 64 * 1024;

// Writes one entry. The message's '&', '<' and '>' are escaped so it cannot add markup.
// A line identical to one written less than a second before (same message and options) is
// not written but counted; once its second is over the count is written as the message
// followed by " (repeated N more times)". When the file cannot be opened the entry is
// dropped silently.
void WriteLog(const char* message, unsigned options = 0);

// The bytes of one entry with the given "HH:MM:SS" stamp, as WriteLog writes them.

std::string FormatLogEntry(const char* message, unsigned options, const char* timeStamp);

// The clock, in milliseconds, that tells when a repeated line's second is over, in the files
// context in use; tests move it by hand. nullptr puts the steady clock back.
void SetLogClock(uint64_t (*nowMs)());

// Writes the counts of repeated lines now instead of when their second is over (for tests).
void FlushLogRepeats();

// Ends the log of the files context in use (files/GamePath.h) as the game ends: the counts of
// repeated lines still waiting are written, and any entry after this is written as it comes,
// so the log is complete whatever runs later. The composition root calls it; nothing writes
// the log at the program's static destruction.
void CloseLog();

}  // namespace lumora
