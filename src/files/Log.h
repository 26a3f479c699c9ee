// The game's diagnostic log, "applog.htm" in the game folder: one run of HTML text, each entry
// "HH:MM:SS : message<BR>"; entries containing "FAIL" or "WARNING" are shown bold red.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr unsigned LogNewFile = 1;  // start a new file (old content discarded)
constexpr unsigned LogFramed = 4;   // separator line before and after the entry
constexpr unsigned LogNoBreak = 8;  // no "<BR>" after the message

// The log never grows past this many bytes: the entry that would pass it is replaced, once,
// by a WARNING that the log is full, and nothing more is written until a new file starts.
constexpr size_t kMaxLogBytes = 1024 * 1024;

// Writes one entry. The message's '&', '<' and '>' are escaped so it cannot add markup.
// A line identical to one written less than a second before (same message and options) is
// not written but counted; once its second is over the count is written as the message
// followed by " (repeated N more times)". When the file cannot be opened the entry is
// dropped silently.
void WriteLog(const char* message, unsigned options = 0);

// The bytes of one entry with the given "HH:MM:SS" stamp, as WriteLog writes them.

std::string FormatLogEntry(const char* message, unsigned options, const char* timeStamp);

// The clock, in milliseconds, that tells when a repeated line's second is over; tests move
// it by hand. nullptr puts the steady clock back.
void SetLogClock(uint64_t (*nowMs)());

// Writes the counts of repeated lines now instead of when their second is over (at the end
// of a session, and for tests).
void FlushLogRepeats();
