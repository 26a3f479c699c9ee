// Opening a game file for reading without ever waiting on it. Whatever stands under a game
// file's name (a named pipe, a device, a folder, a file far larger than any the game ships)
// the game goes on: the name is opened without blocking and taken only when it is a regular
// file, within the size bound the caller gives.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace lumora {

// Opens path for reading. Returns the descriptor, or -1 when the file is missing or cannot
// be opened (silently: a missing file is the caller's to report), when it is no regular
// file ("WARNING: '<path>' is no regular file; not read" in the log) or, with maxBytes
// above 0, when it holds more than maxBytes bytes ("WARNING: '<path>' is larger than
// <maxBytes> bytes; not read").
int OpenForReading(const std::string& path, std::uint64_t maxBytes = 0);

// The same as a stdio stream ("rb"), for readers that take one; nullptr where
// OpenForReading gives -1.
std::FILE* OpenStreamForReading(const std::string& path, std::uint64_t maxBytes = 0);

}  // namespace lumora
