// The game's diagnostic log, "applog.htm" in the game folder: one run of HTML text, each entry
// "HH:MM:SS : message<BR>"; entries containing "FAIL" or "WARNING" are shown bold red.
#pragma once

#include <string>

constexpr unsigned LogNewFile = 1;  // start a new file (old content discarded)
constexpr unsigned LogFramed = 4;   // separator line before and after the entry
constexpr unsigned LogNoBreak = 8;  // no "<BR>" after the message

// Writes one entry. The message's '&', '<' and '>' are escaped so it cannot add markup.
// When the file cannot be opened the entry is dropped silently.
void WriteLog(const char* message, unsigned options = 0);

// The bytes of one entry with the given "HH:MM:SS" stamp, as WriteLog writes them.

std::string FormatLogEntry(const char* message, unsigned options, const char* timeStamp);
