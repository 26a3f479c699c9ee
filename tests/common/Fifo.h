// Runs a step that is handed a named pipe and must not wait on it: done within seconds, or
// the pipe is opened at both ends and drained so the step can end, and the test fails.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace lumoratest {

// True when step ended within five seconds without help.
inline bool EndsWithoutWaitingOn(const std::string& fifo, const std::function<void()>& step) {
    auto done = std::async(std::launch::async, step);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
    // Both ends, again and again: an open waiting for a writer or a reader returns, a write
    // waiting for room finds it, and a read waiting for bytes gets the end of the file.
    char buffer[65536];
    do {
        const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0) {
            (void)!::read(fd, buffer, sizeof buffer);
            ::close(fd);
        }
    } while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
    return false;
}

}  // namespace lumoratest
