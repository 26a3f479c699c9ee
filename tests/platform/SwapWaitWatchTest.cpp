// The frame loop's judgement of whether the buffer swap waits for the display, on frame
// times given (a 60 Hz display: 16,667 us a refresh).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/SwapWaitWatch.h"

namespace lumoratest {
namespace {

constexpr uint64_t kRefresh = 16667;

TEST(SwapWaitWatch, QuickFramesAmongSlowOnesEndTheTrustAndSlowOnesKeepIt) {
    struct Case {
        const char* what;
        std::vector<uint64_t> frames;  // microseconds since the frame before
        bool trusted;                  // after the last of them
    };
    const Case cases[] = {
        {"a display that waits, with a late wake-up now and then",
         {16667, 16700, 14000, 19300, 16650, 13000, 20300, 16667, 16667, 13500, 16667, 16667}, true},
        {"one quick frame after a stall, then the display's rate",
         {90000, 2000, 16667, 16667, 16667, 16667, 2500, 16667, 16667, 16667}, true},
        {"three swaps in a row back at once", {1000, 1200, 900}, false},
        // A busy machine: frames of 7 to 11 ms, the quick ones never three in a row.
        {"quick frames mixed with slower ones", {9000, 7000, 11000, 7000, 9500, 8000, 10000, 9000}, false},
        // A frame's own work of 10 ms and a swap that returns at once: never under half a
        // refresh, still no waiting for the display.
        {"frames of 10 ms, none of them under half a refresh", {10000, 10000, 10000}, false},
        {"quick frames each after a slow one", {5000, 16667, 5000, 20000, 5000}, false},
        // Three quick frames, each seven after the one before: never three within eight.
        {"quick frames too far apart to count", {5000, 16667, 16667, 16667, 16667, 16667, 16667,
                                                 5000, 16667, 16667, 16667, 16667, 16667, 16667, 5000},
         true},
    };
    for (const Case& c : cases) {
        lumora::SwapWaitWatch watch;
        bool trusted = true;
        for (uint64_t us : c.frames) trusted = watch.Trusted(us, kRefresh);
        EXPECT_EQ(trusted, c.trusted) << c.what;
    }
}

TEST(SwapWaitWatch, OnceUntrustedStaysSoUntilReset) {
    lumora::SwapWaitWatch watch;
    for (int i = 0; i < 3; ++i) watch.Trusted(1000, kRefresh);
    // Paced by the loop itself from now on, the frames come at the display's rate.
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(watch.Trusted(16667, kRefresh)) << i;
    watch.Reset();
    EXPECT_TRUE(watch.Trusted(16667, kRefresh));
    EXPECT_TRUE(watch.Trusted(1000, kRefresh));
}

}  // namespace
}  // namespace lumoratest
