#include "files/AtomicWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace lumora {

namespace fs = std::filesystem;

namespace ini {

namespace {

// A temporary file left by a save is this old before the next save takes it for stale.
constexpr time_t kStaleTempSeconds = 2;

// Removes temporary files of our own naming (".<name>.tmp-<pid>-<n>") beside the target
// that a save killed between its write and its rename left behind. A save holds a lock on
// its temporary file while it writes, so a file that can be locked and has not changed for
// a moment belongs to no save under way.
void RemoveStaleTemps(const fs::path& dir, const std::string& base) {
    const std::string prefix = "." + base + ".tmp-";
    const std::string folder = dir.empty() ? std::string(".") : dir.string();
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // The rest is "<pid>-<n>", digits only.
        const std::string rest = name.substr(prefix.size());
        const size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size() ||
            rest.find_first_not_of("0123456789-") != std::string::npos ||
            rest.find('-', dash + 1) != std::string::npos)
            continue;
        const std::string path = (fs::path(folder) / name).string();
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {}, again {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_mtim.tv_sec + kStaleTempSeconds <= now.tv_sec &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &again) == 0 &&
            again.st_ino == st.st_ino && again.st_dev == st.st_dev)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view text, LinkWrite link) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    // Through a link to the file it names, so the link stays a link; or over the link itself.
    fs::path target = path;
    if (link == LinkWrite::Follow && fs::is_symlink(target, ec)) {
        fs::path real = fs::weakly_canonical(target, ec);
        if (!ec) target = real;
    }
    fs::path dir = target.parent_path();
    std::string base = target.filename().string();

    RemoveStaleTemps(dir, base);

    struct stat old {};
    const bool hadFile = ::stat(target.c_str(), &old) == 0;

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string name = "." + base + ".tmp-" + std::to_string(::getpid()) + "-" +
                           std::to_string(counter.fetch_add(1));
        temp = dir.empty() ? name : (dir / name).string();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    // Held until the file is closed: marks the temporary file as a save under way.
    bool ok = ::flock(fd, LOCK_EX) == 0;
    if (ok && hadFile) (void)::fchmod(fd, old.st_mode & 07777);
    size_t done = 0;
    while (ok && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    // Renamed while still locked, so a cleaner never takes a finished file for stale.
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    // The data were synced before the rename; closing only gives the lock back.
    (void)::close(fd);
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace ini

}  // namespace lumora
