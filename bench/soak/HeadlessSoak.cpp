// An hour of game time of each kind of game, played headless by a random player: keys are
// pressed and released at random, a game that ends is started again. After each game minute
// the process's resident memory and open descriptors are sampled; the report gives, per
// game, the figures at the first minute, the largest after it and at the end.
// Usage: lumora_headless_soak [game seconds, default 3600]
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "game/HeadlessDriver.h"
#include "system/WinMessage.h"

namespace {

long ResidentKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

int OpenDescriptors() {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    int n = 0;
    while (readdir(d)) ++n;
    closedir(d);
    return n - 3;  // ".", ".." and the listing itself
}

}  // namespace

int main(int argc, char** argv) {
    using namespace lumora;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3600.0;
    const uint32_t keys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_SPACE};
    int failures = 0;
    for (int game = 0; game < 6; ++game) {
        HeadlessDriver d;
        std::mt19937 random(1234u + static_cast<unsigned>(game));
        d.Start(game, 99u + static_cast<uint32_t>(game));
        int starts = 1;
        long frames = 0, rssMinute = 0, rssMax = 0;
        int fdMinute = 0, fdMax = 0;
        double nextSample = 60.0, overSince = -1;
        while (d.clock < seconds) {
            if (frames++ % 6 == 0) {
                const uint32_t key = keys[random() % 5];
                d.SetKey(key, !d.services.IsKeyDown(key));
            }
            d.Frame();
            const ScreenState s = d.services.GetScreenState();
            if (s != ScreenState::Playing && s != ScreenState::Paused) {
                if (overSince < 0) overSince = d.clock;
                if (d.clock - overSince > 3.0) {
                    for (uint32_t k : keys) d.SetKey(k, false);
                    d.Start(game, 99u + static_cast<uint32_t>(game) + static_cast<uint32_t>(starts));
                    ++starts;
                    overSince = -1;
                }
            } else {
                overSince = -1;
            }
            if (d.clock >= nextSample) {
                const long rss = ResidentKb();
                const int fds = OpenDescriptors();
                if (nextSample == 60.0) {
                    rssMinute = rssMax = rss;
                    fdMinute = fdMax = fds;
                }
                if (rss > rssMax) rssMax = rss;
                if (fds > fdMax) fdMax = fds;
                nextSample += 60.0;
            }
        }
        const long rssEnd = ResidentKb();
        const int fdEnd = OpenDescriptors();
        std::printf("game %d: %.0f s of game time, %ld frames, %d games started; resident memory %ld kB at "
                    "minute 1, at most %ld kB after it, %ld kB at the end; descriptors %d, %d, %d\n",
                    game, d.clock, frames, starts, rssMinute, rssMax, rssEnd, fdMinute, fdMax, fdEnd);
        if (rssMax > rssMinute + 1024 || fdMax != fdMinute) ++failures;
    }
    std::printf(failures ? "GROWTH SEEN\n" : "no growth of memory (1 MB slack) or descriptors after the first minute\n");
    return failures ? 1 : 0;
}
