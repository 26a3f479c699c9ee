#include "files/GamePath.h"

#include <filesystem>
#include <optional>

#include "FilesTestKit.h"
#include "files/Log.h"

using namespace lumora;

namespace {

class GamePathTest : public FilesFolderTest {};

TEST_F(GamePathTest, FindsGameNamesWithBackslashesAndOtherLetterCase) {
    Put("Graphics/Font01.TGA", "x");
    Put("Sound/Tunes/One.mid", "x");
    struct Case {
        const char* gameName;
        const char* expected;  // relative to the game folder
    } cases[] = {
        {"Graphics\\Font01.TGA", "Graphics/Font01.TGA"},
        {"Graphics\\font01.tga", "Graphics/Font01.TGA"},
        {"GRAPHICS\\FONT01.tga", "Graphics/Font01.TGA"},
        {"graphics/font01.TGA", "Graphics/Font01.TGA"},
        {"sound\\tunes\\ONE.MID", "Sound/Tunes/One.mid"},
        // Missing names come back as the game spells them, under the folder.
        {"Graphics\\missing.tga", "Graphics\\missing.tga"},
        {"nofolder\\font01.tga", "nofolder\\font01.tga"},
        {"config.ini", "config.ini"},
    };
    for (const auto& c : cases) {
        std::string expected = c.expected;
        std::replace(expected.begin(), expected.end(), '\\', '/');
        EXPECT_EQ(ResolveGamePath(c.gameName), PathOf(expected)) << c.gameName;
    }
}

TEST_F(GamePathTest, ExactSpellingWinsOverOtherCase) {
    Put("a.txt", "lower");
    Put("A.txt", "upper");
    EXPECT_EQ(ResolveGamePath("A.txt"), PathOf("A.txt"));
    EXPECT_EQ(ResolveGamePath("a.txt"), PathOf("a.txt"));
    // With two other-case spellings the first by name is taken, every time.
    EXPECT_EQ(ResolveGamePath("a.TXT"), PathOf("A.txt"));
}

// Names from game files stay inside the game folder: leaving it is refused with a warning.
TEST_F(GamePathTest, NamesLeavingTheGameFolderAreRefused) {
    Put("Graphics/a.tga", "x");
    Put("Sound/b.wav", "x");
    struct Case {
        const char* name;
        const char* expected;  // relative to the game folder, nullptr for refused
    } cases[] = {
        {"/etc/passwd", nullptr},
        {"\\etc\\passwd", nullptr},
        {"..\\outside.tga", nullptr},
        {"Graphics\\..\\..\\outside.tga", nullptr},
        {"Graphics/../../../../etc/passwd", nullptr},
        {"C:\\Windows\\win.ini", nullptr},
        {"..", nullptr},
        {"Graphics\\..\\Sound\\b.wav", "Graphics/../Sound/b.wav"},
        {".\\Graphics\\a.tga", "./Graphics/a.tga"},
        {"Graphics\\a..tga", "Graphics/a..tga"},
    };
    for (const auto& c : cases) {
        WriteLog("start", LogNewFile);
        const std::string got = ResolveGamePath(c.name);
        const std::string log = Get("applog.htm");
        if (c.expected == nullptr) {
            EXPECT_EQ(got, "") << c.name;
            EXPECT_NE(log.find("WARNING: '" + std::string(c.name) + "' is outside the game folder and is not opened"),
                      std::string::npos)
                << c.name << "\n" << log;
        } else {
            EXPECT_EQ(got, (std::filesystem::path(dir_) / c.expected).string()) << c.name;
            EXPECT_EQ(log.find("WARNING"), std::string::npos) << c.name;
        }
    }
}

// Contexts that end in another order than they were made leave the stack whole: the one in
// use is always a living one, and the fixture's comes back when both are gone.
TEST_F(GamePathTest, ContextsEndingOutOfOrderLeaveTheOneBeforeInUse) {
    std::optional<FilesContext> first, second;
    first.emplace(PathOf("first"));
    second.emplace(PathOf("second"));
    first.reset();
    EXPECT_EQ(GameFolder(), PathOf("second"));
    second.reset();
    EXPECT_EQ(GameFolder(), dir_);
    // And the other order.
    first.emplace(PathOf("first"));
    second.emplace(PathOf("second"));
    second.reset();
    EXPECT_EQ(GameFolder(), PathOf("first"));
    first.reset();
    EXPECT_EQ(GameFolder(), dir_);
}

TEST_F(GamePathTest, EmptyFolderMeansCurrentDirectory) {
    SetGameFolder("");
    EXPECT_EQ(GameFolder(), "");
    EXPECT_EQ(ResolveGamePath("Graphics\\x-not-here.tga"), "Graphics/x-not-here.tga");
    SetGameFolder(dir_);
    EXPECT_EQ(GameFolder(), dir_);
}

}  // namespace
