// Where the game's files are. The game speaks of its files by their Windows names
// ("Graphics\\font01.tga"); this turns such a name into a real path under the game folder.
#pragma once

#include <memory>
#include <string>

namespace lumora {

struct LanguageState;  // files/Language.cpp
struct LogState;       // files/Log.cpp

// Everything the files module keeps, in one object per game folder: the folder itself, the
// language state (the language chosen, the parse of its language.ini, the clock that spaces
// the looks at the file, the texts handed out) and the log's state (the lines being counted
// as repeats, its clock). The composition root (GameProgram) makes the one the game plays
// with, for its whole run, and closes its log at the end (CloseLog, files/Log.h); a test or a
// tool makes its own for a folder of its own. The functions below and those of Language.h
// and Log.h work with the context in use: the latest made that still lives. Contexts stack:
// when one ends, wherever it stands, the one made before it is used again. Without any, a
// context of the current directory serves; it is never destroyed, so nothing of the files
// module runs at the program's static destruction. The contexts are not for two threads.
class FilesContext {
public:
    explicit FilesContext(std::string folder = "");
    ~FilesContext();
    FilesContext(const FilesContext&) = delete;
    FilesContext& operator=(const FilesContext&) = delete;

    const std::string& Folder() const { return folder_; }
    void SetFolder(const std::string& dir) { folder_ = dir; }

    // The language state and the log's state, each made by its file at its first use.
    std::shared_ptr<LanguageState>& Language() { return language_; }
    std::shared_ptr<LogState>& Log() { return log_; }

    // The context in use.
    static FilesContext& Current();

private:
    std::string folder_;
    std::shared_ptr<LanguageState> language_;
    std::shared_ptr<LogState> log_;
    FilesContext* previous_;  // the context made before this one, in use again when it ends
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

}  // namespace lumora
