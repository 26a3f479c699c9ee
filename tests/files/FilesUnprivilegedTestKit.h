// Runs a piece of a test where file permissions bind it. A test run by an ordinary user
// runs it here. As root (CI runs the suite as root) permissions do not bind, so it runs in a
// child process that first hands the scratch folder to the unprivileged user "nobody" and
// becomes that user; its answer comes back through a pipe.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace lumoratest {

struct UnprivilegedRun {
    bool ran = false;     // false: the user could not be changed (see why)
    std::string failure;  // what the piece reported; empty when all of it held
    std::string why;
};

// piece returns an empty string when everything it checked held, else what did not.
inline UnprivilegedRun RunWherePermissionsBind(const std::string& folder, const std::function<std::string()>& piece) {
    UnprivilegedRun run;
    if (geteuid() != 0) {
        run.ran = true;
        run.failure = piece();
        return run;
    }
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNoGroup = 65534;
    int fds[2];
    if (pipe(fds) != 0) {
        run.why = std::string("no pipe: ") + std::strerror(errno);
        return run;
    }
    const pid_t child = fork();
    if (child < 0) {
        run.why = std::string("no child process: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return run;
    }
    if (child == 0) {
        close(fds[0]);
        // The first byte says whether the change of user worked: 'U' unavailable, 'R' ran.
        auto send = [&](char tag, const std::string& text) {
            const std::string message = tag + text;
            size_t done = 0;
            while (done < message.size()) {
                const ssize_t n = write(fds[1], message.data() + done, message.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            close(fds[1]);
            _exit(0);
        };
        std::error_code ec;
        if (chown(folder.c_str(), kNobody, kNoGroup) != 0) send('U', std::string("chown: ") + std::strerror(errno));
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec)) {
            if (lchown(e.path().c_str(), kNobody, kNoGroup) != 0)
                send('U', std::string("chown: ") + std::strerror(errno));
        }
        if (setgroups(0, nullptr) != 0 || setresgid(kNoGroup, kNoGroup, kNoGroup) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            send('U', std::string("cannot become the user nobody: ") + std::strerror(errno));
        if (geteuid() != kNobody) send('U', "still root after changing the user");
        // A temp folder under a parent the user cannot search (TMPDIR in root's home) is out of reach.
        if (access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
            send('U', "the user nobody cannot reach " + folder + ": " + std::strerror(errno));
        send('R', piece());
    }
    close(fds[1]);
    std::string message;
    char buffer[512];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        message.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (message.empty()) {
        run.ran = true;
        run.failure = "the child process ended without an answer (status " + std::to_string(status) + ")";
    } else if (message[0] == 'U') {
        run.why = message.substr(1);
    } else {
        run.ran = true;
        run.failure = message.substr(1);
    }
    return run;
}

}  // namespace lumoratest
