#include "files/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "files/GamePath.h"

namespace lumora {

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

// Where each kind of entry stops: ordinary entries leave room below the bound for the
// warnings and failures that follow them, and those leave the last room for failed saves.
size_t RoomFor(const std::string& entry, unsigned options) {
    if (options & LogKeep) return kMaxLogBytes;
    if (entry.find("FAIL") != std::string::npos || entry.find("WARNING") != std::string::npos)
        return kMaxLogBytes - kLogKeptRoom;
    return kMaxLogBytes - kLogKeptRoom - kLogWarningRoom;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Appends (or, for a new file, writes) one entry, unless it would pass its room (RoomFor).
// The first ordinary entry that finds no room is replaced by a line saying the log is full.
void WriteEntry(const std::string& path, const std::string& entry, unsigned options, bool newFile) {
    static const char* const kFull =
        "WARNING: applog.htm is full (1 MB); only warnings and failures are written from here on";
    // Opened without waiting: a named pipe under the log's name (no reader: no open; a
    // reader: no regular file) takes no entry and never stops the game.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return;  // the log never stops the game
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (newFile && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return;
    }
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) {
        ::close(fd);
        return;
    }
    const size_t size = static_cast<size_t>(end);
    const size_t room = RoomFor(entry, options);
    const size_t ordinaryRoom = kMaxLogBytes - kLogKeptRoom - kLogWarningRoom;
    if (size + entry.size() <= room) {
        (void)WriteAll(fd, entry);
    } else if (room == ordinaryRoom && size <= ordinaryRoom) {
        // The log has just filled up: said once, in the warnings' room.
        (void)WriteAll(fd, FormatLogEntry(kFull, 0, TimeStamp().c_str()));
    }
    ::close(fd);
}

struct Watched {
    Clock::time_point written;  // when the line was last written
    unsigned long repeats = 0;  // identical lines since then, not written
};

// Lines written in the last second, with the count of identical ones that followed.
class RepeatFilter {
public:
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
                               it->first.second, false);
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

uint64_t SteadyMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

}  // namespace

// The log of a files context: the lines being counted as repeats and the clock that times
// them. Destroyed with its context without writing: the counts still waiting are written by
// CloseLog.
struct LogState {
    RepeatFilter repeats;
    uint64_t (*clock)() = SteadyMs;
    bool closed = false;  // CloseLog was called: every entry is written as it comes
};

namespace {

LogState& State() {
    std::shared_ptr<LogState>& state = FilesContext::Current().Log();
    if (!state) state = std::make_shared<LogState>();
    return *state;
}

}  // namespace

void SetLogClock(uint64_t (*nowMs)()) { State().clock = nowMs ? nowMs : SteadyMs; }

void FlushLogRepeats() { State().repeats.FlushAll(); }

void CloseLog() {
    LogState& state = State();
    state.repeats.FlushAll();
    state.closed = true;
}

void WriteLog(const char* message, unsigned options) {
    if (!message) message = "";
    const std::string path = ResolveGamePath(kLogFile);
    LogState& state = State();
    const Clock::time_point now{std::chrono::milliseconds(state.clock())};
    if (!state.closed && !state.repeats.Admit(path, message, options, now)) return;
    WriteEntry(path, FormatLogEntry(message, options, TimeStamp().c_str()), options, (options & LogNewFile) != 0);
}

}  // namespace lumora
