#include "files/Log.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "files/GamePath.h"

namespace {

constexpr const char* kLogFile = "applog.htm";
constexpr const char* kSeparator =
    "**************************************************************************<BR>";

// Keeps the log's markup the log's own: a message cannot open tags or entities.
void AppendEscaped(std::string& out, const char* message) {
    for (const char* p = message; *p; ++p) {
        switch (*p) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out.push_back(*p);
        }
    }
}

}  // namespace

std::string FormatLogEntry(const char* message, unsigned options, const char* timeStamp) {
    if (!message) message = "";
    const bool highlight = std::strstr(message, "FAIL") || std::strstr(message, "WARNING");
    std::string out;
    if (options & LogFramed) out += kSeparator;
    if (highlight) out += "<B><FONT COLOR=#FF0000>";
    out += timeStamp;
    out += " : ";
    AppendEscaped(out, message);
    if (highlight) out += "</FONT></B>";
    if (!(options & LogNoBreak)) out += "<BR>";
    if (options & LogFramed) out += kSeparator;
    return out;
}

void WriteLog(const char* message, unsigned options) {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    char stamp[16] = "00:00:00";
    if (localtime_r(&now, &local))
        std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                      local.tm_sec);
    const std::string entry = FormatLogEntry(message, options, stamp);

    std::FILE* f = std::fopen(ResolveGamePath(kLogFile).c_str(), (options & LogNewFile) ? "wb" : "ab");
    if (!f) return;  // the log never stops the game
    std::fwrite(entry.data(), 1, entry.size(), f);
    std::fclose(f);
}
