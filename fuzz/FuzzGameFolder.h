// A scratch game folder for the fuzz targets: made once per process, removed at exit, and
// set as the game folder, so every target reads its input the way the game reads a file.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/GamePath.h"

namespace fuzzgame {

class Folder {
public:
    Folder() {
        std::string templ = (std::filesystem::temp_directory_path() / "lumora-fuzz-XXXXXX").string();
        if (!mkdtemp(templ.data())) std::abort();
        dir_ = templ;
        lumora::SetGameFolder(dir_);
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }
    // Writes the bytes under a temporary name and renames it over name, so the file is a new
    // one each time (caches keyed on the file's identity see the change).
    void Put(const std::string& name, const uint8_t* data, size_t size) const {
        const std::string tmp = PathOf(name + ".new");
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        std::filesystem::rename(tmp, PathOf(name));
    }
    void Put(const std::string& name, const std::string& text) const {
        Put(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    void Remove(const std::string& name) const { std::remove(PathOf(name).c_str()); }
    // Empties the folder: what one input made (the log, kept damaged files) does not pile up.
    void Clear() const {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir_, ec))
            std::filesystem::remove_all(e.path(), ec);
    }

private:
    std::string dir_;
};

// The folder, emptied for the next input.
inline Folder& Game() {
    static Folder folder;
    folder.Clear();
    return folder;
}

}  // namespace fuzzgame
