// "play.url": which addresses are opened, and that the address reaches the opener as one
// argument, never through a shell.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "app/PlayUrl.h"
#include "common/ScratchFolder.h"

namespace lumoratest {

using namespace lumora;

namespace {

namespace fs = std::filesystem;

class PlayUrlTest : public ::testing::Test {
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

TEST_F(PlayUrlTest, ReadsOnlyAcceptableAddresses) {
    struct Case {
        const char* file;
        const char* url;
    } cases[] = {
        {"[InternetShortcut]\r\nURL=https://example.org/game\r\n", "https://example.org/game"},
        {"[InternetShortcut]\nurl = http://example.org/a?b=c \n", "http://example.org/a?b=c"},
        {"URL=HTTPS://Example.org/\n", "HTTPS://Example.org/"},
        {"[Other]\nURL=https://wrong.example/\n[InternetShortcut]\nURL=https://right.example/\n",
         "https://right.example/"},
        {"[InternetShortcut]\nURL=file:///etc/passwd\n", ""},
        {"[InternetShortcut]\nURL=javascript:alert(1)\n", ""},
        {"[InternetShortcut]\nURL=/usr/bin/xterm\n", ""},
        {"[InternetShortcut]\nURL=-e https://example.org/\n", ""},
        {"[InternetShortcut]\nURL=https://example.org/a b\n", ""},
        {"[InternetShortcut]\nURL=https:///nohost\n", ""},
        {"[InternetShortcut]\nURL=http://\n", ""},
        {"[InternetShortcut]\nIconFile=x.ico\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadPlayUrl(Write("play.url", c.file)), c.url) << c.file;
    EXPECT_EQ(ReadPlayUrl(dir_ + "/missing.url"), "");
    EXPECT_FALSE(IsOpenableUrl("https://example.org/" + std::string(3000, 'a')));
    EXPECT_FALSE(IsOpenableUrl(std::string("https://example.org/\x01")));
}

TEST_F(PlayUrlTest, AddressReachesTheOpenerAsOneUntouchedArgument) {
    // An opener that writes how many arguments it got and the first one.
    const std::string out = dir_ + "/args.txt";
    const std::string opener = Write("opener.sh", "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > \"" +
                                                      out + ".tmp\" && mv \"" + out + ".tmp\" \"" +
                                                      out + "\"\n");
    fs::permissions(opener, fs::perms::owner_all);
    const std::string url =
        "https://example.org/?q=$(touch${IFS}" + dir_ + "/pwned);x=`id`&y='1'|z>w";
    ASSERT_TRUE(IsOpenableUrl(url));
    ASSERT_TRUE(LaunchUrl(url, opener.c_str()));

    for (int i = 0; i < 500 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "1\n" + url);
    EXPECT_FALSE(fs::exists(dir_ + "/pwned"));
}

TEST_F(PlayUrlTest, MissingOpenerIsReportedNotFatal) {
    EXPECT_FALSE(LaunchUrl("https://example.org/", "/nonexistent/opener-program"));
}

}  // namespace
}  // namespace lumoratest
