#include "files/Log.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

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

namespace {

using Clock = std::chrono::steady_clock;

// How long an identical line is counted instead of written.
constexpr auto kRepeatWindow = std::chrono::seconds(1);
// At most this many different lines are watched for repeats at once.
constexpr size_t kWatchedLines = 32;

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    char stamp[16] = "00:00:00";
    if (localtime_r(&now, &local))
        std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                      local.tm_sec);
    return stamp;
}

// Appends (or, for a new file, writes) one entry, unless the file would pass kMaxLogBytes:
// the entry that would is replaced, once, by a line saying the log is full.
void WriteEntry(const std::string& path, const std::string& entry, bool newFile) {
    static const char* const kFull =
        "WARNING: applog.htm is full (1 MB); further entries of this session are not written";
    std::FILE* f = std::fopen(path.c_str(), newFile ? "wb+" : "ab+");
    if (!f) return;  // the log never stops the game
    long size = 0;
    if (!newFile && std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    constexpr long kRoomForFullLine = 256;
    const long limit = static_cast<long>(kMaxLogBytes) - kRoomForFullLine;
    if (size >= 0 && size + static_cast<long>(entry.size()) <= limit) {
        std::fwrite(entry.data(), 1, entry.size(), f);
    } else if (size >= 0) {
        // Full: the line saying so ends the file, written once.
        char tail[kRoomForFullLine + 1] = {};
        const long from = size > kRoomForFullLine ? size - kRoomForFullLine : 0;
        if (std::fseek(f, from, SEEK_SET) == 0) {
            const size_t got = std::fread(tail, 1, kRoomForFullLine, f);
            tail[got] = '\0';
        }
        const std::string full = FormatLogEntry(kFull, 0, TimeStamp().c_str());
        if (!std::strstr(tail, kFull) && size + static_cast<long>(full.size()) <= static_cast<long>(kMaxLogBytes) &&
            std::fseek(f, 0, SEEK_END) == 0)
            std::fwrite(full.data(), 1, full.size(), f);
    }
    std::fclose(f);
}

struct Watched {
    Clock::time_point written;  // when the line was last written
    unsigned long repeats = 0;  // identical lines since then, not written
};

// Lines written in the last second, with the count of identical ones that followed.
class RepeatFilter {
public:
    ~RepeatFilter() { Flush(Clock::time_point::max()); }
    void FlushAll() { Flush(Clock::time_point::max()); }

    // True when the line is to be written now.
    bool Admit(const std::string& path, const std::string& message, unsigned options, Clock::time_point now) {
        std::error_code ec;
        if (path != path_ || (options & LogNewFile) || !std::filesystem::exists(path, ec)) {
            // A new file, another folder or a log removed meanwhile: nothing to count against.
            watched_.clear();
            path_ = path;
        }
        Flush(now);
        const Key key{message, options & ~LogNewFile};
        auto it = watched_.find(key);
        if (it != watched_.end()) {
            ++it->second.repeats;
            return false;
        }
        if (watched_.size() < kWatchedLines) watched_[key] = {now, 0};
        return true;
    }

private:
    // Writes the count of every watched line whose second is over, and forgets it.
    void Flush(Clock::time_point now) {
        for (auto it = watched_.begin(); it != watched_.end();) {
            if (now == Clock::time_point::max() || now - it->second.written >= kRepeatWindow) {
                if (it->second.repeats > 0) {
                    const std::string counted =
                        it->first.first + " (repeated " + std::to_string(it->second.repeats) + " more times)";
                    WriteEntry(path_, FormatLogEntry(counted.c_str(), it->first.second, TimeStamp().c_str()),
                               false);
                }
                it = watched_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::string path_;
    using Key = std::pair<std::string, unsigned>;  // message, options
    std::map<Key, Watched> watched_;
};

RepeatFilter g_repeats;

uint64_t SteadyMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}
uint64_t (*g_logClock)() = SteadyMs;

Clock::time_point LogNow() { return Clock::time_point(std::chrono::milliseconds(g_logClock())); }

}  // namespace

void SetLogClock(uint64_t (*nowMs)()) { g_logClock = nowMs ? nowMs : SteadyMs; }

void FlushLogRepeats() { g_repeats.FlushAll(); }

void WriteLog(const char* message, unsigned options) {
    if (!message) message = "";
    const std::string path = ResolveGamePath(kLogFile);
    if (!g_repeats.Admit(path, message, options, LogNow())) return;
    WriteEntry(path, FormatLogEntry(message, options, TimeStamp().c_str()), (options & LogNewFile) != 0);
}
