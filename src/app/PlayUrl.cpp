// Opening "play.url" at the end of the game.
#include "app/PlayUrl.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <filesystem>
#include <sstream>

#include "files/Ini.h"
#include "files/Log.h"

extern char** environ;

namespace lumora {

namespace {

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool EqualsNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::char_traits<char>::length(prefix);
    return s.size() >= n && EqualsNoCase(s.substr(0, n), prefix);
}

// The raw value of the URL= line, or "" when the file or the line is missing.
std::string ReadUrlLine(const std::string& path, bool& found) {
    found = false;
    std::string text;
    if (!ini::ReadWholeFile(path, text)) return "";
    std::istringstream in(text);
    std::string line;
    bool inShortcut = true;  // lines before any section count
    while (std::getline(in, line)) {
        const std::string t = Trim(line);
        if (!t.empty() && t.front() == '[') {
            const size_t close = t.find(']');
            inShortcut = close != std::string::npos &&
                         EqualsNoCase(Trim(t.substr(1, close - 1)), "InternetShortcut");
            continue;
        }
        if (!inShortcut) continue;
        const size_t eq = t.find('=');
        if (eq == std::string::npos || !EqualsNoCase(Trim(t.substr(0, eq)), "URL")) continue;
        found = true;
        return Trim(t.substr(eq + 1));
    }
    return "";
}

}  // namespace

bool IsOpenableUrl(const std::string& url) {
    if (url.size() > 2048) return false;
    size_t rest;
    if (StartsWithNoCase(url, "http://"))
        rest = 7;
    else if (StartsWithNoCase(url, "https://"))
        rest = 8;
    else
        return false;
    if (rest >= url.size() || url[rest] == '/') return false;  // a host must follow
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

std::string ReadPlayUrl(const std::string& path) {
    bool found = false;
    const std::string url = ReadUrlLine(path, found);
    return IsOpenableUrl(url) ? url : std::string();
}

bool LaunchUrl(const std::string& url, const char* opener) {
    std::string program = opener;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // Searched on PATH, started directly: the address is an argument, never shell text.
    return posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) == 0;
}

void OpenPlayUrl(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    bool found = false;
    const std::string url = ReadUrlLine(path, found);
    if (!IsOpenableUrl(url)) {
        WriteLog("WARNING: 'play.url' holds no http or https address; not opened");
        return;
    }
    if (!LaunchUrl(url)) WriteLog("WARNING: could not start xdg-open for 'play.url'");
}

}  // namespace lumora
