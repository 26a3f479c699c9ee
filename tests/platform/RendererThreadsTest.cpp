/*
 * Checks the thread count chosen from a setting and a CPU count, then how that choice reaches the
 * process's LP_NUM_THREADS variable.
 */
#include "platform/RendererThreads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace lumora;

TEST(RendererThreads, AllCoresUpToEightAndThePlayersSettingStands) {
    // With a setting present, even an empty one, -1 is expected; without one, 0 CPUs give 1 and 16
    // give 8.
    struct Case { const char* setting; int cpus; int expected; } cases[] = {
        {nullptr, 1, 1}, {nullptr, 2, 2}, {nullptr, 4, 4}, {nullptr, 8, 8}, {nullptr, 16, 8},
        {nullptr, 64, 8}, {nullptr, 0, 1}, {"0", 16, -1}, {"", 2, -1}, {"12", 16, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(SoftwareRendererThreads(c.setting, c.cpus), c.expected)
            << (c.setting ? c.setting : "unset") << ", " << c.cpus << " cpus";
}

TEST(RendererThreads, SetsTheVariableOnlyWhenUnset) {
    const char* before = std::getenv("LP_NUM_THREADS");
    // Copied because setenv may invalidate the pointer from getenv; before then only tells whether
    // to restore or unset.
    const std::string saved = before ? before : "";
    setenv("LP_NUM_THREADS", "3", 1);
    ChooseSoftwareRendererThreads();
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "3");
    unsetenv("LP_NUM_THREADS");
    ChooseSoftwareRendererThreads();
    ASSERT_NE(std::getenv("LP_NUM_THREADS"), nullptr);
    const int n = std::atoi(std::getenv("LP_NUM_THREADS"));
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 8);
    if (before) setenv("LP_NUM_THREADS", saved.c_str(), 1);
    else unsetenv("LP_NUM_THREADS");
}
