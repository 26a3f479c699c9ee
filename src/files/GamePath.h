// Where the game's files are. The game speaks of its files by their Windows names
// ("Graphics\\font01.tga"); this turns such a name into a real path under the game folder.
#pragma once

#include <memory>
#include <string>

struct LanguageState;  // files/Language.cpp

// What the files module keeps for the game folder in use: the folder itself and the
// language state (the language chosen and the parse of its language.ini). The program makes
// one for its whole run; while one lives, the functions below and those of Language.h work
// with it (the latest made wins, and the one before comes back when it ends), so a test or a
// tool can make its own for a folder of its own. Without any, a context of the current
// directory serves.
class FilesContext {
public:
    explicit FilesContext(std::string folder = "");
    ~FilesContext();
    FilesContext(const FilesContext&) = delete;
    FilesContext& operator=(const FilesContext&) = delete;

    const std::string& Folder() const { return folder_; }
    void SetFolder(const std::string& dir) { folder_ = dir; }

    // The language state, made by Language.cpp at its first use.
    std::shared_ptr<LanguageState>& Language() { return language_; }

    // The context in use.
    static FilesContext& Current();

private:
    std::string folder_;
    std::shared_ptr<LanguageState> language_;
    FilesContext* previous_;
};

// Sets the folder holding the game's files in the context in use; "" means the current
// directory (the default).
void SetGameFolder(const std::string& dir);

// The folder of the context in use ("" = current directory).
const std::string& GameFolder();

// Turns a game name into a path: backslashes become '/', the name is taken relative to the
// game folder, and where the exact name is missing each part of it is looked up ignoring
// letter case, as Windows would. When nothing matches, the exact path is returned (so a
// write creates the file under the name the game uses).
// Names come from the game's files, so a name that would leave the game folder (absolute,
// a drive path, or ".." climbing above the folder) is refused: "" is returned, which opens
// nothing, and "WARNING: '<name>' is outside the game folder and is not opened" is logged.
std::string ResolveGamePath(const std::string& gameName);
