#include "files/GamePath.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "files/Log.h"
#include "system/TextCase.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {

// The top of the stack of contexts: the latest made that still lives. Each context links
// the one before it; they own themselves (their makers do), this only points.
FilesContext* g_current = nullptr;

// The entry of dir whose name equals name ignoring letter case; the first by name order when
// several do, so the choice is stable. Empty when none does.
std::string FindIgnoringCase(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
    if (ec) return {};
    std::vector<std::string> matches;
    for (const auto& entry : it) {
        std::string entryName = entry.path().filename().string();
        if (lumora::EqualIgnoringCase(entryName, name)) matches.push_back(entryName);
    }
    if (matches.empty()) return {};
    return *std::min_element(matches.begin(), matches.end());
}

// True when the name, taken relative to the game folder, stays inside it: not absolute
// (nor a Windows drive path) and no ".." climbing above where it started.
bool StaysInsideFolder(const std::string& name) {
    if (name.empty()) return true;
    if (name[0] == '/' || (name.size() >= 2 && name[1] == ':')) return false;
    int depth = 0;
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t slash = name.find('/', pos);
        if (slash == std::string::npos) slash = name.size();
        const std::string part = name.substr(pos, slash - pos);
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        pos = slash + 1;
    }
    return true;
}

}  // namespace

FilesContext::FilesContext(std::string folder) : folder_(std::move(folder)), previous_(g_current) {
    g_current = this;
}

FilesContext::~FilesContext() {
    // Taken out of the stack wherever it stands, so no context is left pointing at it.
    if (g_current == this) {
        g_current = previous_;
        return;
    }
    for (FilesContext* c = g_current; c != nullptr; c = c->previous_) {
        if (c->previous_ == this) {
            c->previous_ = previous_;
            return;
        }
    }
}

FilesContext& FilesContext::Current() {
    if (g_current != nullptr) return *g_current;
    // Made at the first use without a context, at the bottom of the stack, and never
    // destroyed: nothing of it runs at the program's static destruction.
    static FilesContext* const currentDirectory = new FilesContext();
    return *currentDirectory;
}

void SetGameFolder(const std::string& dir) { FilesContext::Current().SetFolder(dir); }

const std::string& GameFolder() { return FilesContext::Current().Folder(); }

std::string ResolveGamePath(const std::string& gameName) {
    std::string name = gameName;
    std::replace(name.begin(), name.end(), '\\', '/');

    if (!StaysInsideFolder(name)) {
        std::string message = "WARNING: '" + gameName.substr(0, 200) +
                              "' is outside the game folder and is not opened";
        WriteLog(message.c_str());
        return {};
    }
    const std::string& folder = GameFolder();
    fs::path base(folder);
    fs::path exact = folder.empty() ? fs::path(name) : base / name;

    std::error_code ec;
    if (fs::exists(exact, ec)) return exact.string();

    // Walk the name one part at a time, taking the part as it is where it exists and its
    // other-case spelling where only that exists.
    fs::path found = base;
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t slash = name.find('/', pos);
        if (slash == std::string::npos) slash = name.size();
        std::string part = name.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == "." || part == "..") {
            if (!part.empty()) found /= part;
            if (slash == name.size()) break;
            continue;
        }
        fs::path direct = found / part;
        if (fs::exists(direct, ec)) {
            found = direct;
        } else {
            std::string other = FindIgnoringCase(found, part);
            if (other.empty()) return exact.string();
            found /= other;
        }
        if (slash == name.size()) break;
    }
    return found.string();
}

}  // namespace lumora
