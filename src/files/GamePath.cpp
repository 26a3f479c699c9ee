#include "files/GamePath.h"

namespace {
std::string g_folder;
}

void SetGameFolder(const std::string& dir) { g_folder = dir; }
const std::string& GameFolder() { return g_folder; }

std::string ResolveGamePath(const std::string& gameName) {
    std::string p = gameName;
    for (char& c : p) if (c == '\\') c = '/';
    return g_folder.empty() ? p : g_folder + "/" + p;
}
