// The languages of the game folder: every text the menus and the game show has a translation
// in every language, drawn with glyphs of its own code page, and every string the frames of
// every screen draw, in every language, fits the button, panel or column it belongs to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AssetsTestKit.h"
#include "common/ScratchFolder.h"
#include "common/ScreenLooks.h"
#include "common/ScriptedPlatform.h"
#include "files/GamePath.h"
#include "files/Ini.h"
#include "files/Language.h"
#include "files/Scores.h"
#include "game/GameState.h"
#include "device/RecordingDevice.h"
#include "render/Scene.h"
#include "ui/Menu.h"
#include "ui/SpriteManager.h"

using namespace lumoratest;
using namespace lumora;

namespace {

bool NamesImage(const std::string& s) {
    return s.find(".png") != std::string::npos || s.find(".tga") != std::string::npos;
}

// The pixel size of an uncompressed TGA, from its header.
void TgaSize(const std::string& path, uint32_t& w, uint32_t& h) {
    const std::vector<uint8_t> d = ReadBytes(path);
    w = h = 0;
    if (d.size() < 18) return;
    w = d[12] | (d[13] << 8);
    h = d[14] | (d[15] << 8);
}

// A copy of the game folder with its six menus loaded, the font bound at its real size and
// the frame composition, drawing into a recording device.
class Languages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        copy_.emplace("languages", lumoratest::ScratchFolder::Role::Plain);
        std::filesystem::copy(kGameDir, copy_->Dir(), std::filesystem::copy_options::recursive);
    }
    static void TearDownTestSuite() { copy_.reset(); }

    void SetUp() override {
        SetGameFolder(copy_->Dir());
        SetLanguageName("ENGLISH");
        // Every font image, those the languages name in place of the default ones too.
        for (const std::string& f : FilesUnder(copy_->Dir() + "/Graphics", ".tga")) {
            if (f.rfind("font0", 0) != 0) continue;
            const std::string font = "Graphics\\" + f;
            uint32_t w = 0, h = 0;
            TgaSize(PathOf(font), w, h);
            ASSERT_GT(w, 0u) << font;
            device_.SetTextureSizeForPath(font.c_str(), w, h);
        }
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(menus_[i].Load(lumora::kMenuFiles[i])) << lumora::kMenuFiles[i];
        // Every menu file of the folder, the six the screens above show and any other.
        for (const std::string& f : FilesUnder(copy_->Dir()))
            if (f.rfind("menu-", 0) == 0 && f.size() > 4 && f.compare(f.size() - 4, 4, ".xml") == 0) {
                allMenus_.push_back(std::make_unique<CMenu>());
                ASSERT_TRUE(allMenus_.back()->Load(f.c_str())) << f;
                allMenuFiles_.push_back(f);
            }
        ASSERT_GE(allMenus_.size(), 6u);
        sprites_.Initialize(&platform_, &device_);
        sprites_.LoadFont("Graphics\\font01.tga");
        languages_ = IniSectionNames("language.ini");
        ASSERT_GE(languages_.size(), 6u);
    }
    void TearDown() override {
        SetLanguageName("");
        SetGameFolder("");
    }

    void Use(const std::string& language) {
        SetLanguageName(language.c_str());
        sprites_.ReloadFontMetrics();
    }

    // Every text the menu files show: labels, texts and edit contents, less pictures.
    std::vector<std::string> MenuTexts() const {
        std::vector<std::string> keys;
        auto add = [&](const char* t) {
            if (t[0] != '\0' && !NamesImage(t)) keys.push_back(t);
        };
        for (const auto& menu : allMenus_) {
            const CMenu& m = *menu;
            for (unsigned i = 0; i < m.ButtonCount(); ++i) add(m.Button(i).text);
            for (unsigned i = 0; i < m.TextCount(); ++i) add(m.Text(i).text);
            for (unsigned i = 0; i < m.EditCount(); ++i) add(m.Edit(i).text);
        }
        return keys;
    }

    static std::optional<lumoratest::ScratchFolder> copy_;
    ScriptedPlatform platform_;  // left as it starts: no key, the pointer at 0,0, 800 x 600, the clock at 0
    RecordingDevice device_;
    CSpriteManager sprites_;
    CMenu menus_[6];  // in the order of kMenuFiles
    std::vector<std::unique_ptr<CMenu>> allMenus_;  // every menu-*.xml, by name
    std::vector<std::string> allMenuFiles_;
    std::vector<std::string> languages_;
};
std::optional<lumoratest::ScratchFolder> Languages::copy_;

TEST_F(Languages, EveryTextTheMenusAndTheGameShowIsTranslated) {
    const std::vector<std::string> menuTexts = MenuTexts();
    ASSERT_GT(menuTexts.size(), 30u);
    for (const std::string& language : languages_) {
        Use(language);
        // The English words are the keys; the other languages translate every one. Every
        // language names its own loading picture and its own name.
        std::vector<std::string> keys = {"Loading...", language};
        if (language != "ENGLISH") {
            for (const std::string& key : FrameTexts()) keys.push_back(key);
            keys.insert(keys.end(), menuTexts.begin(), menuTexts.end());
        }
        for (const std::string& key : keys)
            EXPECT_STRNE(LanguageStringFrom(language.c_str(), key.c_str()), "")
                << language << " lacks \"" << key << "\"";
    }
}

TEST_F(Languages, EveryTranslationHasTheGlyphsOfItsLanguage) {
    std::vector<std::string> keys = MenuTexts();
    for (const std::string& language : languages_) {
        Use(language);
        for (const std::string& key : FrameTexts()) keys.push_back(key);
    }
    for (const std::string& language : languages_) {
        Use(language);
        for (const std::string& key : keys) {
            const std::string value = LanguageString(key.c_str());
            for (char c : value)
                EXPECT_GE(sprites_.GetGlyphIndex(c), 0)
                    << language << " \"" << key << "\": no glyph for byte " << (static_cast<int>(c) & 0xFF);
        }
    }
}

// ---- Layout ------------------------------------------------------------------------------

// A run of glyphs drawn as one string: consecutive glyph draws on one line whose pen steps
// are exactly those of the text drawing.
struct DrawnString {
    std::string text;    // the bytes, read back through the language's glyph list
    float left = 0, right = 0;  // the advance boxes' outer ends, client fractions
    float y = 0, size = 0;
};

// Where a string belongs and the room it has there.
struct Item {
    std::string what;  // for messages
    std::string text;  // as drawn
    float x = 0, y = 0, size = 0;
    int align = 0;     // -1 x is the left end, 0 the centre, 1 the right end
    float boxLeft = 0, boxRight = 1;
};

class Layout : public Languages {
protected:
    // The glyph strings of the recorded frame, in drawing order.
    std::vector<DrawnString> ReadStrings() const {
        const std::string symbols = LanguageString("SymbolList");
        const int columns = sprites_.FontColumns(), rows = sprites_.FontRows();
        std::vector<DrawnString> out;
        bool previousWasGlyph = false;
        float previousX = 0, previousAdvance = 0;
        for (const DrawRecord& d : device_.Draws()) {
            const FakeTexture* t = device_.Texture(d.state.texture);
            const bool glyph = t && d.layout == VertexLayout::Screen && t->path.rfind("Graphics\\font0", 0) == 0;
            if (!glyph) {
                previousWasGlyph = false;
                continue;
            }
            float xMin = 1e9f, xMax = -1e9f, yMin = 1e9f, yMax = -1e9f, uMin = 1e9f, vMin = 1e9f;
            for (uint32_t i = 0; i < d.VertexCount(); ++i) {
                const Vec3 p = d.Position(i);
                float u = 0, v = 0;
                d.TexCoord(i, u, v);
                xMin = std::min(xMin, p.x), xMax = std::max(xMax, p.x);
                yMin = std::min(yMin, p.y), yMax = std::max(yMax, p.y);
                uMin = std::min(uMin, u), vMin = std::min(vMin, v);
            }
            const int cell = static_cast<int>(std::lround(vMin * rows - 0.08f)) * columns +
                             static_cast<int>(std::lround(uMin * columns));
            const float k = (xMax - xMin) / 800.0f;  // a glyph quad is one cell wide
            const float x = ((xMin + xMax) / 2 + 0.5f) / 800.0f;
            const float y = ((yMin + yMax) / 2 + 0.5f) / 600.0f;
            const float size = (yMax - yMin) / 600.0f;
            const float advance = k * sprites_.GlyphWidth(cell);
            const char c = cell < static_cast<int>(symbols.size()) ? symbols[cell] : '?';
            const bool joins = previousWasGlyph && !out.empty() && std::fabs(out.back().y - y) < 1e-4f &&
                               std::fabs(out.back().size - size) < 1e-4f &&
                               std::fabs(x - (previousX + (previousAdvance + advance) / 2)) < 2e-4f;
            if (joins) {
                out.back().text += c;
                out.back().right = x + advance / 2;
            } else {
                out.push_back({std::string(1, c), x - advance / 2, x + advance / 2, y, size});
            }
            previousWasGlyph = true;
            previousX = x;
            previousAdvance = advance;
        }
        return out;
    }

    // The text as the current language draws it.
    static std::string Shown(const char* key) {
        const std::string value = LanguageString(key);
        return value.empty() ? key : value;
    }

    // The room of a text anchored at (x, y) in a menu: the smallest picture of the menu
    // that holds the anchor, else its background, else the window; a little inside it.
    static void Room(const CMenu& m, float x, float y, Item& item) {
        float left = 0, right = 1, best = 2;
        if (m.BgImage()[0] != '\0') {
            left = m.BgX() - m.BgWidth() / 2;
            right = m.BgX() + m.BgWidth() / 2;
            best = m.BgWidth();
        }
        for (unsigned i = 0; i < m.ImageCount(); ++i) {
            const MenuImage& img = m.Image(i);
            if (std::fabs(x - img.xc) <= img.width / 2 && std::fabs(y - img.yc) <= img.height / 2 &&
                img.width < best) {
                best = img.width;
                left = img.xc - img.width / 2;
                right = img.xc + img.width / 2;
            }
        }
        item.boxLeft = left + 0.01f;
        item.boxRight = right - 0.01f;
    }

    // Every string a menu draws, with its room.
    static void MenuItems(const CMenu& m, const std::string& file, std::vector<Item>& items) {
        const float panelLeft = m.BgImage()[0] ? m.BgX() - m.BgWidth() / 2 : 0.0f;
        const float panelRight = m.BgImage()[0] ? m.BgX() + m.BgWidth() / 2 : 1.0f;
        for (unsigned i = 0; i < m.TextCount(); ++i) {
            const MenuText& t = m.Text(i);
            if (t.text[0] == '\0' || NamesImage(Shown(t.text))) continue;
            Item item{file + " " + t.name, Shown(t.text), t.xc, t.yc, t.size};
            item.align = std::strcmp(t.align, "left") == 0 ? -1 : std::strcmp(t.align, "right") == 0 ? 1 : 0;
            Room(m, t.xc, t.yc, item);
            items.push_back(item);
        }
        for (unsigned i = 0; i < m.ButtonCount(); ++i) {
            const MenuButton& b = m.Button(i);
            if (b.text[0] == '\0') continue;
            // Labels are 0.04 high; beside a box they run to the panel's edge, on a button
            // they keep clear of its rounded ends.
            Item item{file + " " + b.name, Shown(b.text), b.xc, b.yc, 0.04f};
            if (std::strcmp(b.align, "left") == 0) {
                item.align = -1;
                item.x = b.xc + b.width;
                item.boxLeft = item.x;
                item.boxRight = panelRight - 0.01f;
            } else if (std::strcmp(b.align, "right") == 0) {
                item.align = 1;
                item.x = b.xc - b.width;
                item.boxLeft = panelLeft + 0.01f;
                item.boxRight = item.x;
            } else {
                item.boxLeft = b.xc - 0.45f * b.width;
                item.boxRight = b.xc + 0.45f * b.width;
            }
            items.push_back(item);
        }
    }

    // A text the frame composition draws centred at a menu's named text.
    static Item AtText(const CMenu& m, const char* name, float size, const char* key) {
        Item item{std::string(name) + " \"" + key + "\"", Shown(key), m.GetTextX(name), m.GetTextY(name), size};
        Room(m, item.x, item.y, item);
        return item;
    }

    // Checks the recorded frame against the items it should show.
    void Check(const std::string& where, const std::vector<Item>& items) {
        const std::vector<DrawnString> drawn = ReadStrings();
        ASSERT_FALSE(drawn.empty()) << where;
        for (const Item& item : items) {
            const DrawnString* found = nullptr;
            for (const DrawnString& s : drawn) {
                const float anchor = item.align < 0 ? s.left : item.align > 0 ? s.right : (s.left + s.right) / 2;
                // A size of 0 takes the string at whatever size it is drawn.
                const bool sized = item.size == 0 || std::fabs(s.size - item.size) < 1e-4f;
                if (std::fabs(s.y - item.y) < 2e-3f && sized &&
                    std::fabs(anchor - item.x) < 2e-3f && s.text == item.text)
                    found = &s;
            }
            if (found == nullptr) {
                ADD_FAILURE() << where << ": " << item.what << " not drawn as \"" << item.text << "\"";
                continue;
            }
            EXPECT_GE(found->left, item.boxLeft - 1e-4f)
                << where << ": " << item.what << " \"" << item.text << "\" starts left of its room by "
                << item.boxLeft - found->left;
            EXPECT_LE(found->right, item.boxRight + 1e-4f)
                << where << ": " << item.what << " \"" << item.text << "\" ends right of its room by "
                << found->right - item.boxRight;
        }
        // Nothing leaves the window, and strings on one line never run into each other.
        for (size_t i = 0; i < drawn.size(); ++i) {
            const DrawnString& a = drawn[i];
            EXPECT_GE(a.left, 0.0f) << where << ": \"" << a.text << "\"";
            EXPECT_LE(a.right, 1.0f) << where << ": \"" << a.text << "\"";
            for (size_t j = i + 1; j < drawn.size(); ++j) {
                const DrawnString& b = drawn[j];
                const bool oneLine = std::fabs(a.y - b.y) < std::min(a.size, b.size) / 2 &&
                                     std::max(a.size, b.size) < 1.5f * std::min(a.size, b.size);
                if (!oneLine) continue;
                EXPECT_TRUE(a.right <= b.left || b.right <= a.left)
                    << where << ": \"" << a.text << "\" runs into \"" << b.text << "\"";
            }
        }
    }
};

TEST_F(Layout, EveryMenuFitsItsItemsInEveryLanguage) {
    for (const std::string& language : languages_) {
        Use(language);
        for (size_t i = 0; i < allMenus_.size(); ++i) {
            std::vector<Item> items;
            MenuItems(*allMenus_[i], allMenuFiles_[i], items);
            device_.ClearLog();
            allMenus_[i]->Draw(sprites_, 0);
            Check(language + " " + allMenuFiles_[i], items);
        }
    }
}

TEST_F(Layout, EveryStringOfEveryScreenFitsItsItemInEveryLanguage) {
    SceneRenderer scene([](const std::string&, MeshFile&) { return false; });
    GameState game;
    CScores scores;
    CMenu& main = menus_[0];
    CMenu& options = menus_[1];
    CMenu& select = menus_[2];
    CMenu& highScores = menus_[3];
    CMenu& pause = menus_[4];
    CMenu& inGame = menus_[5];

    struct Screen {
        ScreenState state;
        int gameIndex;
        std::vector<int> menus;  // drawn, by index
    };
    std::vector<Screen> screens = {{ScreenState::MainMenu, 1, {0}},  {ScreenState::Options, 1, {1}},
                                   {ScreenState::SelectGame, 1, {2}}, {ScreenState::Playing, 1, {5}},
                                   {ScreenState::Paused, 1, {5, 4}},  {ScreenState::GameOver, 1, {5}}};
    for (int g = 0; g < 6; ++g) screens.push_back({ScreenState::HighScores, g, {3}});
    // The Controls screen with the game's keys (0), with a row waiting and a key just moved
    // (1), and with every row's longest text: the widest key names, "None" (2).
    CMenu controls;
    ASSERT_TRUE(controls.Load(lumora::kControlsMenuFile));
    for (int v = 0; v < 3; ++v) screens.push_back({ScreenState::Controls, v, {}});
    const KeyBindings defaults = KeyBindings::Defaults();
    KeyBindings wide = KeyBindings::Defaults();
    wide.Set(KeyAction::MoveLeft, {VK_NEXT, VK_BACK, VK_PRIOR});
    wide.Set(KeyAction::MoveRight, {});
    wide.Set(KeyAction::SoftDrop, {VK_DELETE, VK_INSERT, VK_NUMPAD0 + 8});

    for (const bool peak : {false, true})
        for (const std::string& language : languages_) {
        Use(language);
        for (const Screen& screen : screens) {
            const std::string where = language + " screen " + std::to_string(static_cast<int>(screen.state)) +
                                      " game " + std::to_string(screen.gameIndex) + (peak ? " peak" : "");
            game.gameIndex = screen.gameIndex;
            game.now = 20.0f;
            // The banners at their resting size, or at their largest.
            game.gameOverTime = peak ? 19.0f : 18.0f;
            // The level-up banner, but not over the game-over one.
            game.levelAnim = screen.state == ScreenState::GameOver ? 1.0f : peak ? 0.5f : 0.9f;
            // At their largest the banners keep within 95 % of the picture's width.
            const float bannerLeft = peak ? 0.025f : 0.01f, bannerRight = peak ? 0.975f : 0.99f;
            std::vector<Item> items;
            for (int m : screen.menus) MenuItems(menus_[m], lumora::kMenuFiles[m], items);
            const bool glass = screen.state == ScreenState::Playing || screen.state == ScreenState::Paused ||
                               screen.state == ScreenState::GameOver;
            if (glass && game.levelAnim < 1.0f)
                items.push_back({"banner", Shown(kLevelUpBanner), 0.5f, 0.5f, 0, 0, bannerLeft, bannerRight});
            if (screen.state == ScreenState::GameOver)
                items.push_back({"banner", Shown(kGameOverBanner), 0.5f, 0.5f, 0, 0, bannerLeft, bannerRight});
            if (screen.state == ScreenState::Options)
                items.push_back(AtText(options, "txtLanguage", 0.04f, language.c_str()));
            if (screen.state == ScreenState::HighScores)
                items.push_back(AtText(highScores, "txtGameType", highScores.GetTextSize("txtGameType"),
                                       GameTitle(screen.gameIndex).c_str()));
            ControlsView view;
            if (screen.state == ScreenState::Controls) {
                MenuItems(controls, lumora::kControlsMenuFile, items);
                view.keys = screen.gameIndex == 2 ? &wide : &defaults;
                if (screen.gameIndex == 1) {
                    view.waiting = static_cast<int>(KeyAction::Turn);
                    view.movedFrom = static_cast<int>(KeyAction::Pause);
                }
                for (int a = 0; a < kKeyActionCount; ++a) {
                    const KeyAction action = static_cast<KeyAction>(a);
                    const std::string element = ControlsRowElement(action);
                    ASSERT_TRUE(controls.HasText(element.c_str())) << element;
                    items.push_back(AtText(controls, element.c_str(), controls.GetTextSize(element.c_str()),
                                           ControlsRowText(view, action).c_str()));
                }
            }

            SceneFrame frame;
            frame.device = &device_;
            frame.sprites = &sprites_;
            frame.platform = &platform_;
            frame.game = &game;
            frame.screen = screen.state;
            frame.look = lumoratest::GameScreenLook(screen.state);
            const std::map<ScreenState, CMenu*> menuOf = {
                {ScreenState::MainMenu, &main},         {ScreenState::Options, &options},
                {ScreenState::SelectGame, &select},     {ScreenState::HighScores, &highScores},
                {ScreenState::Paused, &pause},          {ScreenState::Playing, &inGame},
                {ScreenState::Controls, &controls}};
            frame.menu = menuOf.count(screen.state) ? menuOf.at(screen.state) : nullptr;
            frame.hudMenu = &inGame;
            frame.scores = &scores;
            frame.controls = view;
            device_.ClearLog();
            ASSERT_EQ(scene.Render(frame), kOk) << where;
            Check(where, items);
        }
    }
}

}  // namespace
