// The six menus load with the game's menu loader and hold every action and named text the
// game uses, with their pictures, sounds and fonts present; the font's metrics load with
// the sprite manager, match the glyphs drawn in the image, and every caption fits its
// button or the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iconv.h>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "AssetsTestKit.h"
#include "common/ScratchFolder.h"
#include "common/ScriptedPlatform.h"
#include "files/GamePath.h"
#include "files/Ini.h"
#include "files/Language.h"
#include "device/RecordingDevice.h"
#include "ui/Menu.h"
#include "ui/SpriteManager.h"

using namespace lumoratest;
using namespace lumora;

namespace {

// A copy of the game folder, so loading (which logs and may write) leaves the build's alone.
class GameCopy : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        copy_.emplace("menus", lumoratest::ScratchFolder::Role::Plain);
        dir_ = copy_->Dir();
        std::filesystem::copy(kGameDir, dir_, std::filesystem::copy_options::recursive);
    }
    static void TearDownTestSuite() { copy_.reset(); }
    void SetUp() override {
        SetGameFolder(dir_);
        SetLanguageName("ENGLISH");
    }
    void TearDown() override { SetGameFolder(""); }
    static bool Exists(const char* gameName) { return std::filesystem::exists(ResolveGamePath(gameName)); }
    static std::optional<lumoratest::ScratchFolder> copy_;
    static std::string dir_;
};
std::optional<lumoratest::ScratchFolder> GameCopy::copy_;
std::string GameCopy::dir_;

struct MenuExpectation {
    const char* file;
    std::vector<const char*> actions;
    std::vector<const char*> texts;
    std::vector<const char*> checkable;
};

const std::vector<MenuExpectation> kMenus = {
    {"menu-main.xml", {"procNewGame", "procOptions", "procHighScores", "procExit"}, {}, {}},
    {"menu-options.xml",
     {"procSoundMode", "procMusicMode", "procFullScreenMode", "procDynamicBack", "procBlocksType", "procClose"},
     {"txtBlocksType"},
     {"btnSound", "btnMusic", "btnFullScreen", "btnDynamicBack"}},
    {"menu-selectgame.xml",
     {"procStart1", "procStart2", "procStart3", "procStart4", "procStart5", "procStart6", "procClose"}, {}, {}},
    {"menu-highscores.xml", {"procClear", "procPrevious", "procNext", "procClose"}, {"txtGameType"}, {}},
    {"menu-pause.xml", {"procResume", "procEnd"}, {}, {}},
    {"menu-ingame.xml", {"procPause"}, {"txtLevelNum", "txtTimeNum", "txtScoreNum", "txtLineNum"}, {}},
};

TEST_F(GameCopy, MenusHoldEveryActionAndNamedText) {
    for (const MenuExpectation& want : kMenus) {
        CMenu menu;
        ASSERT_TRUE(menu.Load(want.file)) << want.file;
        std::set<std::string> actions;
        for (unsigned i = 0; i < menu.ButtonCount(); ++i) actions.insert(menu.Button(i).action);
        for (const char* a : want.actions) EXPECT_TRUE(actions.count(a)) << want.file << " lacks " << a;
        for (const char* t : want.texts) {
            EXPECT_GT(menu.GetTextX(t), 0.0f) << want.file << " lacks " << t;
            EXPECT_GT(menu.GetTextY(t), 0.0f) << want.file << " lacks " << t;
        }
        for (const char* c : want.checkable) {
            bool found = false;
            for (unsigned i = 0; i < menu.ButtonCount(); ++i)
                if (std::strcmp(menu.Button(i).name, c) == 0) found = menu.Button(i).outImgChecked[0] != '\0';
            EXPECT_TRUE(found) << want.file << ": " << c << " is not a checkable button";
        }
    }
}

TEST_F(GameCopy, OptionsStartFromTheDefaultConfig) {
    CMenu options;
    ASSERT_TRUE(options.Load("menu-options.xml"));
    EXPECT_TRUE(options.IsChecked("btnSound"));
    EXPECT_TRUE(options.IsChecked("btnMusic"));
    EXPECT_TRUE(options.IsChecked("btnDynamicBack"));
    EXPECT_FALSE(options.IsChecked("btnFullScreen"));
}

TEST_F(GameCopy, EveryFileAMenuNamesExists) {
    for (const MenuExpectation& want : kMenus) {
        CMenu m;
        ASSERT_TRUE(m.Load(want.file));
        std::vector<const char*> names = {m.BgImage(), m.ClickSound(), m.OverSound(), m.ButtonFont(), m.ButtonOverFont()};
        for (unsigned i = 0; i < m.ButtonCount(); ++i) {
            const MenuButton& b = m.Button(i);
            for (const char* n : {b.outImg, b.overImg, b.outImgChecked, b.overImgChecked}) names.push_back(n);
            // Every button shows a different picture when hovered.
            EXPECT_STRNE(b.outImg, b.overImg) << want.file << " " << b.name;
        }
        for (unsigned i = 0; i < m.ImageCount(); ++i) names.push_back(m.Image(i).img);
        for (unsigned i = 0; i < m.TextCount(); ++i) names.push_back(m.Text(i).font);
        for (const char* n : names)
            if (n[0] != '\0') {
                EXPECT_TRUE(Exists(n)) << want.file << " names " << n;
            }
    }
}

TEST_F(GameCopy, ButtonsStayOnScreenAndApart) {
    for (const MenuExpectation& want : kMenus) {
        CMenu m;
        ASSERT_TRUE(m.Load(want.file));
        for (unsigned i = 0; i < m.ButtonCount(); ++i) {
            const MenuButton& a = m.Button(i);
            EXPECT_GE(a.xc - a.width / 2, 0.0f) << want.file << " " << a.name;
            EXPECT_LE(a.xc + a.width / 2, 1.0f) << want.file << " " << a.name;
            EXPECT_GE(a.yc - a.height / 2, 0.0f) << want.file << " " << a.name;
            EXPECT_LE(a.yc + a.height / 2, 1.0f) << want.file << " " << a.name;
            for (unsigned j = i + 1; j < m.ButtonCount(); ++j) {
                const MenuButton& b = m.Button(j);
                const bool overlap = std::fabs(a.xc - b.xc) < (a.width + b.width) / 2 &&
                                     std::fabs(a.yc - b.yc) < (a.height + b.height) / 2;
                EXPECT_FALSE(overlap) << want.file << ": " << a.name << " overlaps " << b.name;
            }
        }
    }
}

// ---- The font ---------------------------------------------------------------------------

class FontScene : public GameCopy {
protected:
    void SetUp() override {
        GameCopy::SetUp();
        // Every font image of the folder, by the name the game gives it.
        for (const std::string& f : FilesUnder(dir_ + "/Graphics", ".tga"))
            if (f.rfind("font0", 0) == 0) {
                const std::string name = "Graphics\\" + f;
                images_[name] = ReadTgaAlpha(dir_ + "/Graphics/" + f);
                ASSERT_GT(images_[name].w, 0) << f;
                device_.SetTextureSizeForPath(name.c_str(), images_[name].w, images_[name].h);
            }
        ASSERT_GE(images_.size(), 2u);
        sprites_.Initialize(&platform_, &device_);
        sprites_.LoadFont(kFontFile);
    }
    void Use(const std::string& language) {
        SetLanguageName(language.c_str());
        sprites_.ReloadFontMetrics();
    }
    // The name of the image the current font draws from, and that image.
    std::string ImageName() const {
        const FakeTexture* t = device_.Texture(sprites_.FontTexture());
        return t ? t->path : std::string();
    }
    const Alpha& Image() const {
        static const Alpha kNone;
        auto it = images_.find(ImageName());
        return it == images_.end() ? kNone : it->second;
    }
    // The on-screen width of a string at a glyph height, as the text drawing lays it out.
    float TextWidth(const char* text, float size) {
        const char* s = LanguageString(text);
        std::string str = s[0] ? s : text;
        const Alpha& image = Image();
        const float k = size * (image.w / static_cast<float>(sprites_.FontColumns()) / 800.0f) /
                        (image.h / static_cast<float>(sprites_.FontRows()) / 600.0f);
        float total = 0;
        for (char c : str) {
            const int g = sprites_.GetGlyphIndex(c);
            total += g >= 0 ? k * sprites_.GlyphWidth(g) : k / 2;
        }
        return total;
    }
    // The leftmost and rightmost inked columns of a cell (-1 for right when it has none).
    void InkOf(int cell, int& left, int& right) const {
        const Alpha& image = Image();
        const int cw = image.w / 16, ch = image.h / 16;
        left = cw;
        right = -1;
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                if (image.At((cell % 16) * cw + x, (cell / 16) * ch + y) > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
    }
    std::map<std::string, Alpha> images_;
    lumoratest::ScriptedPlatform platform_;
    RecordingDevice device_;
    CSpriteManager sprites_;
};

TEST_F(FontScene, MetricsMatchTheGlyphsInTheImage) {
    EXPECT_EQ(sprites_.FontColumns(), 16);
    EXPECT_EQ(sprites_.FontRows(), 16);
    ASSERT_NE(sprites_.FontTexture(), 0u);
    // Every cell a language draws holds a glyph its advance covers; the blank cell is empty.
    std::set<std::pair<std::string, int>> checked;
    for (const std::string& language : IniSectionNames("language.ini")) {
        Use(language);
        const Alpha& image = Image();
        ASSERT_GT(image.w, 0) << language << " draws from " << ImageName();
        const int cw = image.w / 16;
        const std::string symbols = LanguageString("SymbolList");
        ASSERT_GT(symbols.size(), 128u) << language;
        for (int i = 0; i < static_cast<int>(symbols.size()); ++i) {
            EXPECT_EQ(sprites_.GetGlyphIndex(symbols[i]), i) << language << " cell " << i;
            if (!checked.insert({ImageName(), i}).second) continue;
            int left = 0, right = 0;
            InkOf(i, left, right);
            const float advance = sprites_.GlyphWidth(i) * cw;
            if (symbols[i] == ' ' || symbols[i] == '\xA0') {
                EXPECT_EQ(right, -1);
                EXPECT_GT(advance, 0.2f * cw);
                EXPECT_LT(advance, 0.5f * cw);
                continue;
            }
            ASSERT_GE(right, 0) << "no glyph in cell " << i;
            const float ink = static_cast<float>(right - left + 1);
            // The advance covers the glyph (less its outline and shadow) and not much more.
            EXPECT_GE(advance, ink - 10.0f) << "cell " << i << " '" << symbols[i] << "'";
            EXPECT_LE(advance, ink + 0.45f * cw) << "cell " << i << " '" << symbols[i] << "'";
            // Each glyph sits in the middle of the part of its cell the game shows (0 .. 0.94).
            EXPECT_NEAR((left + right + 1) / 2.0f, 0.47f * cw, 0.1f * cw) << "cell " << i << " '" << symbols[i] << "'";
        }
    }
    // Between them the languages draw from three images, one for each code page.
    std::set<std::string> drawnFrom;
    for (const auto& c : checked) drawnFrom.insert(c.first);
    EXPECT_EQ(drawnFrom.size(), 3u);
    Use("ENGLISH");
    // Wide letters are wider than narrow ones.
    EXPECT_GT(sprites_.GlyphWidth(sprites_.GetGlyphIndex('W')), 1.8f * sprites_.GlyphWidth(sprites_.GetGlyphIndex('i')));
}

// The code point of a byte in a code page, by the C library's converter; 0 when the page
// has none.
char32_t CodePointOf(const std::string& page, unsigned char byte) {
    iconv_t cd = iconv_open("UTF-32LE", page.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = 4;
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && outLeft == 0;
    iconv_close(cd);
    return ok ? static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24)) : 0;
}

// Every printable character of a language's code page, as the C library's converter knows
// the page, is drawn: the byte has a cell, the cell an advance and, but for the blanks, ink.
TEST_F(FontScene, EveryPrintableByteOfEveryCodePageHasAGlyph) {
    std::set<std::string> pages;
    for (const std::string& language : IniSectionNames("language.ini")) {
        Use(language);
        const std::string page = LanguageCodePage();
        pages.insert(page);
        ASSERT_GT(Image().w, 0) << language;
        int walked = 0;
        for (int b = 0x20; b <= 0xFF; ++b) {
            const char32_t c = CodePointOf(page, static_cast<unsigned char>(b));
            if (c == 0 || c == 0x7F || (c >= 0x80 && c < 0xA0)) continue;  // unused or a control
            ++walked;
            const int cell = sprites_.GetGlyphIndex(static_cast<char>(b));
            ASSERT_GE(cell, 0) << language << " " << page << ": no cell for byte 0x" << std::hex << b;
            EXPECT_GT(sprites_.GlyphWidth(cell), 0.1f) << language << ": byte 0x" << std::hex << b;
            int left = 0, right = 0;
            InkOf(cell, left, right);
            if (c != U' ' && c != 0xA0) {
                EXPECT_GE(right, 0) << language << ": byte 0x" << std::hex << b << " (U+" << static_cast<unsigned>(c)
                                    << ") is drawn blank";
            }
        }
        EXPECT_GT(walked, 210) << language;
    }
    EXPECT_EQ(pages, (std::set<std::string>{"WINDOWS-1250", "WINDOWS-1251", "WINDOWS-1252"}));
}

TEST_F(FontScene, EveryCaptionFitsItsButtonAndTheScreen) {
    for (const MenuExpectation& want : kMenus) {
        CMenu m;
        ASSERT_TRUE(m.Load(want.file));
        const float panelRight = m.BgImage()[0] ? m.BgX() + m.BgWidth() / 2 : 1.0f;
        for (unsigned i = 0; i < m.ButtonCount(); ++i) {
            const MenuButton& b = m.Button(i);
            if (b.text[0] == '\0') continue;
            const float w = TextWidth(b.text, 0.04f);  // labels are drawn 0.04 high
            if (std::strcmp(b.align, "left") == 0)
                EXPECT_LE(b.xc + b.width + w, panelRight - 0.01f) << want.file << " " << b.name;
            else
                EXPECT_LE(w, 0.9f * b.width) << want.file << " " << b.name << " label is wider than its button";
        }
        for (unsigned i = 0; i < m.TextCount(); ++i) {
            const MenuText& t = m.Text(i);
            if (t.text[0] == '\0') continue;
            const float w = TextWidth(t.text, t.size);
            const float left = std::strcmp(t.align, "left") == 0 ? t.xc : t.xc - w / 2;
            EXPECT_GE(left, 0.01f) << want.file << " " << t.name;
            EXPECT_LE(left + w, 0.99f) << want.file << " " << t.name;
        }
    }
    // The counters have room for long values inside the in-game panel (0.22 wide).
    CMenu hud;
    ASSERT_TRUE(hud.Load("menu-ingame.xml"));
    EXPECT_LE(TextWidth("12345678", 0.04f), 0.2f);
    EXPECT_LE(TextWidth("123:59", 0.04f), 0.2f);
}

}  // namespace
