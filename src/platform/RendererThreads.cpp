/*
 * Picks a thread count from the processors this process may run on and puts it in the environment
 * for the renderer to find.
 */
#include "platform/RendererThreads.h"

#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace lumora {

namespace {

constexpr int kMostThreads = 8;

int UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts only permitted processors: a process pinned to 2 of 16 gets 2.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace

int SoftwareRendererThreads(const char* playerSetting, int cpus) {
    if (playerSetting != nullptr) return -1;
    if (cpus < 1) cpus = 1;
    return cpus < kMostThreads ? cpus : kMostThreads;
}

void ChooseSoftwareRendererThreads() {
    const int n = SoftwareRendererThreads(std::getenv("LP_NUM_THREADS"), UsableCpus());
    if (n >= 0) setenv("LP_NUM_THREADS", std::to_string(n).c_str(), 0);
}

}  // namespace lumora
