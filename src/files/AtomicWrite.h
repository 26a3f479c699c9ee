// Replacing a file of the game folder in one step, so a save killed half way leaves the old
// file or the new one, never a part of either.
#pragma once

#include <string>
#include <string_view>

namespace lumora {

namespace ini {

// What a write does when path is a symbolic link: write the file it names (the link stays),
// or put a file of its own in the link's place (the file it named stays as it was).
enum class LinkWrite { Follow, Replace };

// Replaces path with text atomically: temporary file in the same folder, flushed and synced,
// renamed over the old file. False (old file untouched) on any failure.
bool WriteFileAtomically(const std::string& path, std::string_view text,
                         LinkWrite link = LinkWrite::Follow);

}  // namespace ini

}  // namespace lumora
