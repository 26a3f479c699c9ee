// "play.url": which addresses are opened, and what happens to them at the game's end.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/PlayUrl.h"
#include "common/ScratchFolder.h"
#include "common/ScriptedPlatform.h"

namespace lumoratest {

using namespace lumora;

namespace {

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
    // Shell text in an address is no reason to refuse it: the opener gets it as one argument.
    EXPECT_TRUE(IsOpenableUrl("https://example.org/?q=$(touch${IFS}/tmp/pwned);x=`id`&y='1'|z>w"));
}

// At the game's end the address goes to the platform as it stands; a file that names no
// acceptable address or an opener that does not start is logged, a missing file is not.
TEST(PlayUrlOpen, TheAddressGoesToThePlatformAndFailuresAreLogged) {
    struct Opener : ScriptedPlatform {
        bool starts = true;
        std::vector<std::string> opened;
        bool OpenUrl(const std::string& url) override {
            opened.push_back(url);
            return starts;
        }
    };
    struct Case {
        const char* file;  // nullptr: no play.url
        bool starts;
        const char* opened;  // "" when nothing is handed on
        const char* logged;  // "" when nothing is logged
    } cases[] = {
        {"[InternetShortcut]\r\nURL=https://example.org/x?a=1\r\n", true, "https://example.org/x?a=1", ""},
        {"[InternetShortcut]\r\nURL=https://example.org/\r\n", false, "https://example.org/",
         "WARNING: could not start xdg-open for 'play.url'"},
        {"[InternetShortcut]\r\nURL=file:///etc/passwd\r\n", true, "",
         "WARNING: 'play.url' holds no http or https address; not opened"},
        {nullptr, true, "", ""},
    };
    for (const auto& c : cases) {
        ScratchFolder game("url-open");
        if (c.file) game.Write("play.url", c.file);
        Opener platform;
        platform.starts = c.starts;
        OpenPlayUrl(game.PathOf("play.url"), platform);
        const std::string what = c.file ? c.file : "(no file)";
        EXPECT_EQ(platform.opened, *c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{})
            << what;
        const std::string log = game.Read("applog.htm");
        if (*c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos) << what << "\n" << log;
        else
            EXPECT_EQ(log, "") << what;
    }
}

}  // namespace
}  // namespace lumoratest
