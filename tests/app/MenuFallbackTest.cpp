// The menus' loads in the session's log, and the main menu that stands in for a damaged one.
#include "AppTestKit.h"

#include <fstream>
#include <iterator>

namespace lumoratest {
namespace {

// Appends copies one after another, so n = 0 gives an empty string. The tests use it to build
// nesting 100,000 levels deep and a menu of 31 buttons.
std::string Repeat(const std::string& text, unsigned n) {
    std::string out;
    for (unsigned i = 0; i < n; ++i) out += text;
    return out;
}

// The log's entries after "*** SESSION STARTED ***" that the filter keeps, without time
// stamps and markup.
template <typename Keep>
std::vector<std::string> SessionLines(const std::string& log, Keep keep) {
    std::vector<std::string> out;
    // Stays true once the marker is met, so text ahead of the marker, such as that of an earlier
    // session, is never returned.
    bool started = false;
    for (size_t pos = 0; pos < log.size();) {
        size_t end = log.find("<BR>", pos);
        // A last entry with no closing <BR> runs to the end of the log; pos then lands past the
        // end and the loop stops.
        if (end == std::string::npos) end = log.size();
        std::string entry;
        for (size_t i = pos; i < end; ++i) {
            if (log[i] == '<') {
                i = log.find('>', i);
                // A tag that never closes ends the entry here. Without the break, ++i would wrap
                // npos round to 0 and scan the log again from its start.
                if (i == std::string::npos) break;
                continue;
            }
            entry += log[i];
        }
        // 4 is the length of "<BR>".
        pos = end + 4;
        const size_t sep = entry.find(" : ");
        // Entries without the " : " that follows the time stamp are skipped. Only the first one is
        // cut at, so a later " : " stays in the text.
        if (sep == std::string::npos) continue;
        entry = entry.substr(sep + 3);
        if (entry == "*** SESSION STARTED ***") started = true;
        else if (started && keep(entry)) out.push_back(entry);
    }
    return out;
}

bool Mentions(const std::string& line, const char* what) { return line.find(what) != std::string::npos; }

class MenuFallbackTest : public ShellFixture {
protected:
    // The main menu file the game ships, as the build laid it out.
    static std::string ShippedFile() {
        // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an
        // empty string, which the caller has to check for.
        std::ifstream in(std::string(LUMORA_TEST_GAME_DIR) + "/menu-main.xml", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<std::string> Actions(const CMenu& menu) {
        std::vector<std::string> out;
        for (unsigned i = 0; i < menu.ButtonCount(); ++i) out.push_back(menu.Button(i).action);
        return out;
    }
    // Reads the log afresh on each call and keeps its order. The button warning names neither the
    // file nor the main menu, so it needs a test of its own.
    std::vector<std::string> MainMenuLines() const {
        return SessionLines(Get("applog.htm"), [](const std::string& l) {
            return Mentions(l, "menu-main.xml") || Mentions(l, "main menu") || Mentions(l, "Too many");
        });
    }
};

TEST_F(MenuFallbackTest, EveryMenuLoadIsInTheSessionsLog) {
    Put("applog.htm", "an earlier session");
    Build();
    ASSERT_GE(shell_->OneTimeSceneInit(), 0);
    const std::vector<std::string> loads =
        SessionLines(Get("applog.htm"), [](const std::string& l) { return Mentions(l, "XML menu"); });
    // The whole list is compared, so a missing, repeated or reordered load fails, and so does an
    // extra line for the game's own copy.
    EXPECT_EQ(loads, (std::vector<std::string>{"Loading XML menu:  'menu-main.xml' ... OK",
                                               "Loading XML menu:  'menu-options.xml' ... OK",
                                               "Loading XML menu:  'menu-selectgame.xml' ... OK",
                                               "Loading XML menu:  'menu-highscores.xml' ... OK",
                                               "Loading XML menu:  'menu-pause.xml' ... OK",
                                               "Loading XML menu:  'menu-ingame.xml' ... OK",
                                               "Loading XML menu:  'menu-help.xml' ... OK",
                                               "Loading XML menu:  'menu-confirm.xml' ... OK",
                                               "Loading XML menu:  'menu-controls.xml' ... OK"}));
    EXPECT_FALSE(shell_->NoMainMenu());
    EXPECT_EQ(Actions(mainMenu()),
              (std::vector<std::string>{"procNewGame", "procOptions", "procHighScores", "procExit", "procHelp"}));
}

TEST_F(MenuFallbackTest, UnusableMainMenuGivesWayToTheShippedOne) {
    const std::string shipped = ShippedFile();
    ASSERT_FALSE(shipped.empty());
    CMenu expected;
    ASSERT_TRUE(expected.LoadText("shipped", shipped.data(), shipped.size()));
    // With no buttons in the expected menu, the comparison of actions below could pass on two
    // empty lists.
    ASSERT_GT(expected.ButtonCount(), 0u);

    const char* kFailed = "Loading XML menu:  'menu-main.xml' ... FAILED";
    const char* kOk = "Loading XML menu:  'menu-main.xml' ... OK";
    const std::string exitButton = "<Button action=\"procExit\" xc=\"0.5\" yc=\"0.5\" width=\"1\" height=\"1\"/>";
    // result holds just the lines of the damaged file's own load. Three cases fail to load; the
    // last two load with OK and must still be turned down, one for 31 buttons where the warning
    // names 30, the other for having none.
    const struct {
        const char* what;
        std::string file;  // "" for no file
        std::vector<std::string> result;
    } cases[] = {
        {"no file", "", {kFailed}},
        {"broken XML", "<Screen>" + exitButton, {kFailed}},
        {"100,000 deep", "<Screen>" + Repeat("<a>", 100000) + exitButton + Repeat("</a>", 100000) + "</Screen>",
         {kFailed}},
        {"too many buttons", "<Screen>" + Repeat(exitButton, 31) + "</Screen>",
         {"WARNING: Too many buttons in menu - 30", kOk}},
        {"no button", "<Screen bgImage=\"bg.png\"><Text text=\"Hello\"/></Screen>", {kOk}},
    };
    for (const auto& c : cases) {
        // Clears what the fixture or the case before left behind, so that "no file" really has
        // none. Removing a file that is not there is no error.
        std::filesystem::remove(PathOf("menu-main.xml"));
        if (!c.file.empty()) Put("menu-main.xml", c.file);
        Build();
        ASSERT_GE(shell_->OneTimeSceneInit(), 0) << c.what;
        ASSERT_GE(shell_->InitDeviceObjects(), 0) << c.what;

        // Each case ends in the same two lines, the warning first and then the load of the own
        // copy. "too many buttons" thus expects four lines: the button warning, OK, and these two.
        std::vector<std::string> lines = c.result;
        lines.push_back("WARNING: 'menu-main.xml' is not a usable main menu; the game's own copy is shown");
        lines.push_back("Loading XML menu:  'menu-main.xml (the game's own copy)' ... OK");
        EXPECT_EQ(MainMenuLines(), lines) << c.what;
        EXPECT_FALSE(shell_->NoMainMenu()) << c.what;
        EXPECT_EQ(Actions(mainMenu()), Actions(expected)) << c.what;
        // Compares the text, not the pointers. The "no button" file names bg.png, so a background
        // left over from a rejected menu would show here.
        EXPECT_STREQ(mainMenu().BgImage(), expected.BgImage()) << c.what;

        // It serves: Escape leaves it alone, its Exit button ends the game.
        frame_.closes = 0;
        Key(VK_ESCAPE);
        EXPECT_EQ(frame_.closes, 0) << c.what;
        // Puts the pointer on the shipped menu's Exit button by scaling its fractions to 800 by
        // 600: 0.5 and 0.5 would give 400 and 300.
        for (unsigned i = 0; i < expected.ButtonCount(); ++i)
            if (std::string(expected.Button(i).action) == "procExit") {
                frame_.platform.cursorX = static_cast<int>(expected.Button(i).xc * 800);
                frame_.platform.cursorY = static_cast<int>(expected.Button(i).yc * 600);
            }
        // The message's own position is 0, so the click relies on the cursor set above.
        Send(WM_LBUTTONDOWN, 1, 0);
        EXPECT_EQ(frame_.closes, 1) << c.what;
    }
}

// Should the game's own copy fail as well, the main menu screen says in one line that
// Escape ends the game, and Escape does.
TEST_F(MenuFallbackTest, WithNoMainMenuAtAllEscapeEndsTheGame) {
    Put("menu-main.xml", "<Screen><Button");
    Put("language.ini", "[ENGLISH]\nSymbolList=ETabcdefghimnoprstuvwy:\n");
    Build();
    // Has to come after Build, which provides the shell, and before OneTimeSceneInit, which loads
    // the menus. With both texts cut off inside a tag, neither source yields a menu.
    shell_->SetShippedMainMenu("<Screen><Button");
    ASSERT_GE(shell_->OneTimeSceneInit(), 0);
    ASSERT_GE(shell_->InitDeviceObjects(), 0);
    EXPECT_TRUE(shell_->NoMainMenu());
    const std::vector<std::string> lines = MainMenuLines();
    // back() on an empty vector is undefined, so this must stop the test first.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "WARNING: no main menu can be shown; Escape ends the game");

    // Drops the draws recorded so far, so that the count below covers this one Render alone.
    frame_.device.ClearLog();
    ASSERT_GE(shell_->Render(), 0);
    size_t glyphs = 0;
    // The comparison adds 1 for a draw that uses the font's texture and 0 for any other.
    for (const DrawRecord& d : frame_.device.Draws()) glyphs += d.state.texture == sprites_.FontTexture();
    EXPECT_GT(glyphs, 20u) << "the line naming the way out is drawn";

    // Bit 30 of a key message's lParam is set when the key was already down.
    Send(WM_KEYDOWN, VK_ESCAPE, intptr_t{1} << 30);  // a held key's repeat does not count
    EXPECT_EQ(frame_.closes, 0);
    Key(VK_ESCAPE);
    EXPECT_EQ(frame_.closes, 1);
}

}  // namespace
}  // namespace lumoratest
