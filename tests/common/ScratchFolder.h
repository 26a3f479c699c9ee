// A fresh folder for one test under the system's temp folder: made empty on construction,
// optionally made the game folder (a files context of its own, so the one before comes back
// at the end), and removed with everything in it at the end, after giving back the
// permissions a test may have taken away.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "files/GamePath.h"

namespace lumoratest {

class ScratchFolder {
public:
    enum class Role { Plain, GameFolder };

    // tag names the folder ("lumora-<tag>-XXXXXX"), so a left-over folder tells whose it was.
    explicit ScratchFolder(const std::string& tag = "test", Role role = Role::GameFolder)
        : role_(role) {
        std::string templ =
            (std::filesystem::temp_directory_path() / ("lumora-" + tag + "-XXXXXX")).string();
        if (mkdtemp(templ.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch folder from " + templ);
        dir_ = templ;
        if (role_ == Role::GameFolder) files_ = std::make_unique<lumora::FilesContext>(dir_);
    }
    ~ScratchFolder() {
        files_.reset();
        namespace fs = std::filesystem;
        std::error_code ec;
        // A folder without write or search permission cannot be emptied: give them back first.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(
                 dir_, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code kind;
            if (!it->is_symlink(kind) && it->is_directory(kind))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, kind);
        }
        fs::remove_all(dir_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Dir() const { return dir_; }
    std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

    // Writes bytes to name (a path relative to the folder), making its parent folders;
    // returns the file's full path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path p = PathOf(name);
        std::error_code ec;
        std::filesystem::create_directories(p.parent_path(), ec);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    // Makes a folder (and its parents) inside; returns its full path.
    std::string MakeFolder(const std::string& name) const {
        const std::string p = PathOf(name);
        std::filesystem::create_directories(p);
        return p;
    }
    // The whole file, "" when it cannot be read.
    std::string Read(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(PathOf(name)); }

private:
    std::string dir_;
    Role role_;
    std::unique_ptr<lumora::FilesContext> files_;  // while the folder is the game folder
};

}  // namespace lumoratest
