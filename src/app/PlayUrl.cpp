// Opening "play.url" at the end of the game.
#include "app/PlayUrl.h"

#include <cctype>
#include <filesystem>
#include <sstream>

#include "files/Ini.h"
#include "files/Log.h"
#include "system/PlatformServices.h"
#include "system/TextCase.h"

namespace lumora {

namespace {

// Both ends move inward, so a string of nothing but whitespace ends with b == e and gives "". This
// also drops the '\r' that getline leaves on a CRLF line. The cast keeps bytes above 0x7F from
// reaching isspace as negative values, which it does not allow.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// The raw value of the URL= line, or "" when the file or the line is missing.
std::string ReadUrlLine(const std::string& path) {
    std::string text;
    if (!ini::ReadWholeFile(path, text)) return "";
    std::istringstream in(text);
    std::string line;
    bool inShortcut = true;  // lines before any section count
    while (std::getline(in, line)) {
        const std::string t = Trim(line);
        if (!t.empty() && t.front() == '[') {
            const size_t close = t.find(']');
            // For "[InternetShortcut]" close is 17, so the name is the 16 characters from index 1.
            // A header without ']' switches reading off until the next section header.
            inShortcut = close != std::string::npos &&
                         EqualIgnoringCase(Trim(t.substr(1, close - 1)), "InternetShortcut");
            continue;
        }
        if (!inShortcut) continue;
        const size_t eq = t.find('=');
        if (eq == std::string::npos || !EqualIgnoringCase(Trim(t.substr(0, eq)), "URL")) continue;
        return Trim(t.substr(eq + 1));
    }
    return "";
}

}  // namespace

bool IsOpenableUrl(const std::string& url) {
    if (url.size() > 2048) return false;
    size_t rest;
    if (StartsWithIgnoringCase(url, "http://"))
        rest = 7;
    else if (StartsWithIgnoringCase(url, "https://"))
        rest = 8;
    else
        return false;
    if (rest >= url.size() || url[rest] == '/') return false;  // a host must follow
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

std::string ReadPlayUrl(const std::string& path) {
    const std::string url = ReadUrlLine(path);
    return IsOpenableUrl(url) ? url : std::string();
}

void OpenPlayUrl(const std::string& path, PlatformServices& platform) {
    std::error_code ec;
    // With the error code a failed lookup gives false instead of throwing. A folder of that name
    // is passed over silently too.
    if (!std::filesystem::is_regular_file(path, ec)) return;
    const std::string url = ReadPlayUrl(path);
    if (url.empty()) {
        WriteLog("WARNING: 'play.url' holds no http or https address; not opened");
        return;
    }
    if (!platform.OpenUrl(url)) WriteLog("WARNING: could not start xdg-open for 'play.url'");
}

}  // namespace lumora
