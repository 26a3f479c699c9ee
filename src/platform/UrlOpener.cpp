#include "platform/UrlOpener.h"

#include <spawn.h>

extern char** environ;

namespace lumora {

bool LaunchUrl(const std::string& url, const char* opener) {
    std::string program = opener;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // Searched on PATH, started directly: the address is an argument, never shell text.
    return posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) == 0;
}

}  // namespace lumora
