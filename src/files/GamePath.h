// Where the game's files are. The game speaks of its files by their Windows names
// ("Graphics\\font01.tga"); this turns such a name into a real path under the game folder.
#pragma once

#include <string>

// Sets the folder holding the game's files; "" means the current directory (the default).
void SetGameFolder(const std::string& dir);

// The folder set by SetGameFolder ("" = current directory).
const std::string& GameFolder();

// Turns a game name into a path: backslashes become '/', the name is taken relative to the
// game folder, and where the exact name is missing each part of it is looked up ignoring
// letter case, as Windows would. When nothing matches, the exact path is returned (so a
// write creates the file under the name the game uses).
// Names come from the game's files, so a name that would leave the game folder (absolute,
// a drive path, or ".." climbing above the folder) is refused: "" is returned, which opens
// nothing, and "WARNING: '<name>' is outside the game folder and is not opened" is logged.
std::string ResolveGamePath(const std::string& gameName);
