// The language button of the options screen, with the game's own menus and language file:
// each click takes the next section of language.ini, stores it in config.ini, and the very
// next frame is drawn in it, with its glyph table and the code page names are typed in.
#include <cmath>
#include <filesystem>

#include "AppTestKit.h"
#include "files/Ini.h"
#include "files/Language.h"

namespace lumoratest {

using namespace lumora;
namespace {

class LanguageSwitchTest : public ShellFixture {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        namespace fs = std::filesystem;
        for (const char* f : {"menu-main.xml", "menu-options.xml", "menu-selectgame.xml", "menu-highscores.xml",
                              "menu-pause.xml", "menu-ingame.xml", "language.ini"})
            fs::copy_file(std::string(LUMORA_TEST_GAME_DIR) + "/" + f, PathOf(f));
        Put("config.ini", "[LANGUAGE]\nName=ENGLISH\n");
    }
    void TearDown() override {
        ShellFixture::TearDown();
        SetLanguageName("");
    }

    // The pixel at the centre of the options button with this action.
    void ClickAction(const char* action) {
        for (unsigned i = 0; i < optionsMenu().ButtonCount(); ++i) {
            const MenuButton& b = optionsMenu().Button(i);
            if (std::string(b.action) != action) continue;
            frame_.platform.cursorX = static_cast<int>(b.xc * 800);
            frame_.platform.cursorY = static_cast<int>(b.yc * 600);
            Send(WM_LBUTTONDOWN, 1, 0);
            return;
        }
        ADD_FAILURE() << "no button for " << action;
    }

    // The characters the last frame drew with the font at this height (client fraction),
    // left to right in drawing order, inside [left, right]; read back through the current
    // language's glyph list.
    std::string TextAt(float y, float left = 0, float right = 1) {
        // The glyph list in effect: the language's own, or the default one when it has none.
        std::string symbols = LanguageString("SymbolList");
        if (symbols.empty()) symbols = LanguageStringFrom(kDefaultLanguage, "SymbolList");
        const float columns = static_cast<float>(sprites_.FontColumns());
        const float rows = static_cast<float>(sprites_.FontRows());
        std::string text;
        for (const DrawRecord& d : frame_.device.Draws()) {
            const FakeTexture* t = frame_.device.Texture(d.state.texture);
            if (!t || d.layout != VertexLayout::Screen || t->path.find("font0") == std::string::npos) continue;
            float xMin = 1e9f, xMax = -1e9f, yMin = 1e9f, yMax = -1e9f, uMin = 1e9f, vMin = 1e9f;
            for (uint32_t i = 0; i < d.VertexCount(); ++i) {
                const Vec3 p = d.Position(i);
                float u = 0, v = 0;
                d.TexCoord(i, u, v);
                xMin = std::min(xMin, p.x), xMax = std::max(xMax, p.x);
                yMin = std::min(yMin, p.y), yMax = std::max(yMax, p.y);
                uMin = std::min(uMin, u), vMin = std::min(vMin, v);
            }
            const float cx = (xMin + xMax) / 2 / 800, cy = (yMin + yMax) / 2 / 600;
            if (std::fabs(cy - y) > 0.003f || cx < left || cx > right) continue;
            const int cell = static_cast<int>(std::lround(vMin * rows - 0.08f)) * sprites_.FontColumns() +
                             static_cast<int>(std::lround(uMin * columns));
            text += cell < static_cast<int>(symbols.size()) ? symbols[cell] : '?';
        }
        return text;
    }

    // A text as the given language shows it: its translation, or the key itself.
    static std::string Shown(const std::string& language, const char* key) {
        const std::string value = LanguageStringFrom(language.c_str(), key);
        return value.empty() ? key : value;
    }
};

TEST_F(LanguageSwitchTest, EachClickShowsTheNextLanguageInTheNextFrame) {
    Start();
    const std::vector<std::string> languages = IniSectionNames("language.ini");
    ASSERT_GE(languages.size(), 6u);
    ASSERT_EQ(languages[0], "ENGLISH");
    EXPECT_EQ(frame_.codePages, std::vector<std::string>{"WINDOWS-1252"});

    shell_->SetScreen(ScreenState::Options);
    ASSERT_GE(shell_->Render(), 0);
    EXPECT_EQ(TextAt(0.13f), "Options");
    EXPECT_EQ(TextAt(0.69f, 0.555f, 0.775f), "English");

    for (size_t step = 1; step <= languages.size(); ++step) {
        const std::string& want = languages[step % languages.size()];
        SCOPED_TRACE(want);
        ClickAction("procLanguage");
        EXPECT_EQ(Screen(), ScreenState::Options);
        EXPECT_EQ(Config("LANGUAGE", "Name"), want);
        EXPECT_EQ(GetLanguageName(), want);
        const std::string page = LanguageStringFrom(want.c_str(), "CodePage");
        EXPECT_EQ(frame_.codePages.back(), page.empty() ? "WINDOWS-1252" : page);

        frame_.device.ClearLog();
        ASSERT_GE(shell_->Render(), 0);
        EXPECT_EQ(TextAt(0.13f), Shown(want, "Options"));
        EXPECT_EQ(TextAt(0.69f, 0.23f, 0.55f), Shown(want, "Language"));
        EXPECT_EQ(TextAt(0.69f, 0.555f, 0.775f), Shown(want, want.c_str()));
        EXPECT_EQ(TextAt(0.865f), Shown(want, "Back"));
    }
    EXPECT_EQ(GetLanguageName(), std::string("ENGLISH"));  // round and back
}

TEST_F(LanguageSwitchTest, AStoredLanguageSetsItsCodePageAtStart) {
    Put("config.ini", "[LANGUAGE]\nName=RUSSKIJ\n");
    Start();
    EXPECT_EQ(frame_.codePages, std::vector<std::string>{"WINDOWS-1251"});
    shell_->SetScreen(ScreenState::Options);
    ASSERT_GE(shell_->Render(), 0);
    const std::string title = LanguageStringFrom("RUSSKIJ", "Options");
    EXPECT_EQ(TextAt(0.13f), title);
    EXPECT_EQ(title, "\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8");  // "Настройки" in Windows-1251
}

TEST_F(LanguageSwitchTest, AnUnknownLanguageStartsTheCycleAgain) {
    Put("config.ini", "[LANGUAGE]\nName=KLINGON\n");
    Start();
    shell_->SetScreen(ScreenState::Options);
    ASSERT_GE(shell_->Render(), 0);
    EXPECT_EQ(TextAt(0.13f), "Options");  // untranslated, with the default glyph table
    ClickAction("procLanguage");
    EXPECT_EQ(Config("LANGUAGE", "Name"), "ENGLISH");
}

}  // namespace
}  // namespace lumoratest
