// The desktop's opener: the address reaches it as one argument, never through a shell.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "common/ScratchFolder.h"
#include "platform/UrlOpener.h"

namespace lumoratest {

using namespace lumora;

namespace {

namespace fs = std::filesystem;

// Each test gets a scratch folder of its own. The optional lets SetUp create it and TearDown
// destroy it at set moments, while dir_ keeps the path as text for building file names.
class PlayUrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.emplace("url", lumoratest::ScratchFolder::Role::Plain);
        dir_ = folder_->Dir();
    }
    void TearDown() override { folder_.reset(); }
    std::string Write(const std::string& name, const std::string& text) {
        return folder_->Write(name, text);
    }
    std::optional<lumoratest::ScratchFolder> folder_;
    std::string dir_;
};

TEST_F(PlayUrlOpenerTest, AddressReachesTheOpenerAsOneUntouchedArgument) {
    // An opener that writes how many arguments it got and the first one.
    const std::string out = dir_ + "/args.txt";
    // The script writes to a .tmp file and renames it only when complete, so the wait below, which
    // looks for the final name, can't read a half-written result.
    const std::string opener = Write("opener.sh", "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > \"" +
                                                      out + ".tmp\" && mv \"" + out + ".tmp\" \"" +
                                                      out + "\"\n");
    fs::permissions(opener, fs::perms::owner_all);
    // Had a shell parsed this text, the $(touch ...) part would have created the file pwned in the
    // scratch folder, which the last check looks for.
    const std::string url =
        "https://example.org/?q=$(touch${IFS}" + dir_ + "/pwned);x=`id`&y='1'|z>w";
    ASSERT_TRUE(LaunchUrl(url, opener.c_str()));

    // The opener runs on its own time, so the test polls for up to 500 x 10 ms = 5 s. After that
    // the text read is empty and the comparison fails.
    for (int i = 0; i < 500 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "1\n" + url);
    EXPECT_FALSE(fs::exists(dir_ + "/pwned"));
}

TEST_F(PlayUrlOpenerTest, MissingOpenerIsReportedNotFatal) {
    EXPECT_FALSE(LaunchUrl("https://example.org/", "/nonexistent/opener-program"));
}

}  // namespace
}  // namespace lumoratest
