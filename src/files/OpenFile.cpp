#include "files/OpenFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/Log.h"

namespace lumora {

int OpenForReading(const std::string& path, std::uint64_t maxBytes) {
    if (path.empty()) return -1;
    // Without O_NONBLOCK, opening a named pipe waits for a writer that never comes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (stated) WriteLog(("WARNING: '" + path.substr(0, 400) + "' is no regular file; not read").c_str());
        return -1;
    }
    if (maxBytes > 0 && static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        WriteLog(("WARNING: '" + path.substr(0, 400) + "' is larger than " + std::to_string(maxBytes) +
                  " bytes; not read")
                     .c_str());
        return -1;
    }
    // Reads of a regular file never wait anyway; the descriptor goes on as an ordinary one.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE* OpenStreamForReading(const std::string& path, std::uint64_t maxBytes) {
    const int fd = OpenForReading(path, maxBytes);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}

}  // namespace lumora
