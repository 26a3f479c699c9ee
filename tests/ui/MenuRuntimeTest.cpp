// Menus at run time: drawing order and looks, pointer, clicks, sliders and edit boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "UiTestKit.h"
#include "files/Config.h"
#include "files/Scores.h"
#include "ui/Menu.h"
#include "ui/ScoreTableView.h"

using namespace lumoratest;

namespace {

// A scene with one menu file and a sound sink.
struct MenuScene : UiScene {
    CMenu menu;
    CountingSounds sounds;

    explicit MenuScene(const std::string& items, const std::string& screenAttributes = "",
                       const std::string& language = "") : UiScene(language) {
        folder.Write("menu.xml", "<Screen " + screenAttributes + ">" + items + "</Screen>");
        EXPECT_TRUE(menu.Load("menu.xml"));
        LoadFont();
    }
    const char* Message(uint32_t id, int x = 0, int y = 0, uintptr_t wParam = 0) {
        return menu.HandleMessage(WinMessage{id, wParam, MakeLParam(x, y)},
                                  MenuPointer{x, y, platform.IsLeftButtonDownNow()}, sprites, sounds);
    }
    const char* Move(int x, int y) { return Message(WM_MOUSEMOVE, x, y); }
    const char* Click(int x, int y) { return Message(WM_LBUTTONDOWN, x, y); }
    void Type(const std::string& text) {
        for (char c : text) Message(WM_CHAR, 0, 0, static_cast<unsigned char>(c));
    }
    void Backspace() { Message(WM_KEYDOWN, 0, 0, VK_BACK); }
    std::vector<std::string> DrawNames() {
        device.Reset();
        menu.Draw(sprites, platform.TimeMs());
        return device.DrawnNames();
    }
    std::string Option(const char* key) {
        char value[255];
        ReadConfigString("OPTIONS", key, value);
        return value;
    }
};

// A button of 200 x 75 pixels at the window's centre: pixels 300..500 by 262.5..337.5.
constexpr const char* kCentreButton = "xc=\"0.5\" yc=\"0.5\" width=\"0.25\" height=\"0.125\" ";

struct HitCase {
    int x, y;
    bool hit;
};

class StrictHitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(StrictHitTest, EdgesAreOutside) {
    MenuScene scene(std::string("<Button ") + kCentreButton + "action=\"procGo\"/>");
    const HitCase& c = GetParam();
    EXPECT_STREQ(scene.Click(c.x, c.y), c.hit ? "procGo" : "");
    EXPECT_EQ(CMenu::HitButton(scene.menu.Button(0), c.x, c.y, 800, 600), c.hit);
}

INSTANTIATE_TEST_SUITE_P(Edges, StrictHitTest,
                         ::testing::Values(HitCase{300, 300, false}, HitCase{301, 300, true},
                                           HitCase{499, 300, true}, HitCase{500, 300, false},
                                           HitCase{400, 262, false}, HitCase{400, 263, true},
                                           HitCase{400, 336, true}, HitCase{400, 337, false}));

// Edges of a layout written in decimals, as the game's menus are: the edge pixels come from
// the fractions as single-precision reals, so 0.66 of 800 is column 528, not 527.
TEST(MenuInput, DecimalLayoutEdgesFallOnTheirPixels) {
    MenuScene scene("<Button action=\"procGo\" xc=\"0.5\" yc=\"0.5\" width=\"0.32\" height=\"0.1\"/>"
                    "<Button action=\"procTwo\" xc=\"0.5\" yc=\"0.1\" width=\"0.1\" height=\"0.1\"/>");
    // Columns 272..528 and 360..440 bound the two buttons.
    const HitCase cases[] = {{272, 300, false}, {273, 300, true}, {527, 300, true},
                             {528, 300, false}, {360, 60, false}, {361, 60, true},
                             {439, 60, true},   {440, 60, false}};
    for (const HitCase& c : cases) {
        const char* expected = !c.hit ? "" : c.y == 300 ? "procGo" : "procTwo";
        EXPECT_STREQ(scene.Click(c.x, c.y), expected) << c.x << "," << c.y;
    }
}

TEST(MenuDraw, FixedOrderOfKinds) {
    MenuScene scene(
        "<Slider outSliderImg=\"track.png\" outThumbImg=\"thumb.png\" xc=\"0.5\" yc=\"0.9\"/>"
        "<Button outImg=\"btn.png\" text=\"A\" xc=\"0.5\" yc=\"0.5\" width=\"0.1\" height=\"0.1\"/>"
        "<Edit text=\"B\" xc=\"0.5\" yc=\"0.3\" size=\"0.05\"/>"
        "<Text text=\"AB\" xc=\"0.5\" yc=\"0.2\" size=\"0.05\"/><Text text=\"\"/>"
        "<Image img=\"img.png\" xc=\"0.5\" yc=\"0.5\" width=\"0.5\" height=\"0.5\"/>",
        "bgImage=\"bg.png\" xc=\"0.5\" yc=\"0.5\" width=\"1\" height=\"1\"");
    const std::string f = UiScene::kFont;
    EXPECT_EQ(scene.DrawNames(),
              (std::vector<std::string>{"bg.png", "img.png", f, f, f, f, "btn.png", f, "track.png",
                                        "thumb.png"}));
    // Every element is opaque white and the background covers what it is given.
    const std::vector<Quad> quads = scene.device.Quads();
    for (const Quad& q : quads) EXPECT_EQ(q.vertices[0].diffuse, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(quads[0].width(), 800);
    EXPECT_EQ(quads[0].rs(RenderState::AlphaBlendEnable), 1u);
}

TEST(MenuDraw, LookTableAndButtonFonts) {
    MenuScene scene("<Button name=\"b\" text=\"A\" outImg=\"out.png\" overImg=\"over.png\" "
                    "outImgChecked=\"outC.png\" overImgChecked=\"overC.png\" " +
                        std::string(kCentreButton) + "/>",
                    "buttonFont=\"normal.tga\" buttonOverFont=\"over.tga\"");
    struct Look {
        bool hovered;
        int checked;
        const char* picture;
        const char* font;
    };
    // The label's font follows the light alone, ticked or not.
    const Look looks[] = {{false, 0, "out.png", "normal.tga"},
                          {true, 0, "over.png", "over.tga"},
                          {false, 1, "outC.png", "normal.tga"},
                          {true, 1, "overC.png", "over.tga"}};
    for (const Look& look : looks) {
        scene.menu.SetChecked("b", look.checked);
        scene.Move(look.hovered ? 400 : 10, look.hovered ? 300 : 10);
        EXPECT_EQ(scene.DrawNames(), (std::vector<std::string>{look.picture, look.font}))
            << look.hovered << look.checked;
        EXPECT_STREQ(scene.sprites.GetFontName(), UiScene::kFont);  // put back after the buttons
    }
}

// Loading a menu's pictures ahead reads every look each item can take, fonts too, once,
// and draws nothing; drawing any look afterwards reads no file.
TEST(MenuDraw, LoadPicturesReadsEveryLookAhead) {
    MenuScene scene("<Image img=\"img.png\" xc=\"0.5\" yc=\"0.2\" width=\"0.2\" height=\"0.2\"/>"
                    "<Text text=\"AB\" font=\"text.tga\" xc=\"0.5\" yc=\"0.1\" size=\"0.05\"/>"
                    "<Button name=\"b\" text=\"A\" outImg=\"out.png\" overImg=\"over.png\" "
                    "outImgChecked=\"outC.png\" overImgChecked=\"overC.png\" " +
                        std::string(kCentreButton) + "/>"
                    "<Slider outSliderImg=\"track.png\" overSliderImg=\"trackOver.png\" "
                    "outThumbImg=\"thumb.png\" overThumbImg=\"thumbOver.png\" xc=\"0.5\" yc=\"0.9\"/>",
                    "bgImage=\"bg.png\" buttonFont=\"normal.tga\" buttonOverFont=\"over.tga\"");
    scene.device.Reset();
    scene.menu.LoadPictures(scene.sprites);
    scene.menu.LoadPictures(scene.sprites);
    for (const char* name : {"bg.png", "img.png", "text.tga", "normal.tga", "over.tga", "out.png",
                             "over.png", "outC.png", "overC.png", "track.png", "trackOver.png",
                             "thumb.png", "thumbOver.png"})
        EXPECT_EQ(scene.device.Loads(name), 1) << name;
    EXPECT_TRUE(scene.device.Draws().empty());
    EXPECT_STREQ(scene.sprites.GetFontName(), UiScene::kFont);

    for (int checked : {0, 1}) {
        for (bool hovered : {false, true}) {
            scene.menu.SetChecked("b", checked);
            scene.Move(hovered ? 400 : 10, hovered ? 300 : 10);
            scene.DrawNames();
            EXPECT_EQ(scene.device.CountOf(CallKind::CreateTextureFromFile), 0u) << checked << hovered;
        }
    }
}

// A picture that cannot be loaded leaves a button or slider without it, while an Image item
// is still drawn, untextured, in its place.
TEST(MenuDraw, UnloadablePicturesLeaveButtonsBareButImagesBlank) {
    MenuScene scene("<Image img=\"gone.png\" xc=\"0.5\" yc=\"0.5\" width=\"0.2\" height=\"0.2\"/>"
                    "<Button outImg=\"gone.png\" text=\"A\" " + std::string(kCentreButton) + "/>"
                    "<Button outImg=\"gone.png\" " + std::string(kCentreButton) + "/>"
                    "<Slider outSliderImg=\"gone.png\" outThumbImg=\"gone.png\"/>");
    scene.device.FailTexturePath("gone.png");
    EXPECT_EQ(scene.DrawNames(), (std::vector<std::string>{"", UiScene::kFont}));
    EXPECT_FLOAT_EQ(scene.device.Quads()[0].width(), 160);
}

TEST(MenuDraw, TextAlignmentAndStretchWords) {
    struct Case {
        const char* attributes;
        float centreX, width;
    };
    // "A" is a 60-pixel cell at size 0.1 with a 60-pixel advance; 15.04 pixels at pixel size.
    const Case cases[] = {{"align=\"left\"", 430, 60},   {"align=\"right\"", 370, 60},
                          {"align=\"Left\"", 400, 60},   {"", 400, 60},
                          {"stretch=\"no\"", 400, 15.04f}, {"stretch=\"No\"", 400, 60}};
    for (const Case& c : cases) {
        MenuScene scene(std::string("<Text text=\"A\" xc=\"0.5\" yc=\"0.5\" size=\"0.1\" ") +
                        c.attributes + "/>");
        scene.DrawNames();
        const std::vector<Quad> quads = scene.device.Quads();
        ASSERT_EQ(quads.size(), 1u) << c.attributes;
        EXPECT_NEAR(quads[0].centreX(), c.centreX, 1e-3) << c.attributes;
        EXPECT_NEAR(quads[0].width(), c.width, 1e-3) << c.attributes;
    }
}

TEST(MenuDraw, TextWithItsOwnFontSwitchesBack) {
    MenuScene scene("<Text text=\"A\" font=\"big.tga\"/><Text text=\"B\"/>");
    EXPECT_EQ(scene.DrawNames(), (std::vector<std::string>{"big.tga", UiScene::kFont}));
    EXPECT_STREQ(scene.sprites.GetFontName(), UiScene::kFont);
}

TEST(MenuDraw, EditCaretBlinksEveryHalfSecond) {
    MenuScene scene("<Edit text=\"AB\" xc=\"0.5\" yc=\"0.5\" size=\"0.1\"/>");
    for (const auto& [ms, glyphs] : {std::pair{0u, 3u}, {499u, 3u}, {500u, 2u}, {1000u, 3u}}) {
        scene.platform.timeMs = ms;
        EXPECT_EQ(scene.DrawNames().size(), glyphs) << ms;
    }
}

TEST(MenuInput, HoverSoundPlaysOncePerEntry) {
    MenuScene scene(std::string("<Button ") + kCentreButton + "/>", "overSound=\"over.wav\"");
    scene.Move(400, 300);
    scene.Move(410, 300);
    EXPECT_EQ(scene.sounds.played, std::vector<std::string>{"over.wav"});
    EXPECT_EQ(scene.sounds.factors, std::vector<float>{1.0f});
    scene.Move(10, 10);
    EXPECT_FALSE(scene.menu.Button(0).hovered);
    scene.Move(400, 300);
    EXPECT_EQ(scene.sounds.played.size(), 2u);
}

TEST(MenuInput, CheckableButtonTogglesAndStoresItsState) {
    MenuScene scene(std::string("<Button name=\"btnMusic\" action=\"procMusic\" outImg=\"off.png\" "
                                "outImgChecked=\"on.png\" ") + kCentreButton + "/>",
                    "clickSound=\"click.wav\"");
    EXPECT_STREQ(scene.Click(400, 300), "procMusic");
    EXPECT_TRUE(scene.menu.IsChecked("btnMusic"));
    EXPECT_EQ(scene.Option("btnMusic"), "1");
    scene.Move(10, 10);
    EXPECT_EQ(scene.DrawNames(), std::vector<std::string>{"on.png"});
    EXPECT_STREQ(scene.Click(400, 300), "procMusic");
    EXPECT_FALSE(scene.menu.IsChecked("btnMusic"));
    EXPECT_EQ(scene.Option("btnMusic"), "0");
    scene.Move(10, 10);
    EXPECT_EQ(scene.DrawNames(), std::vector<std::string>{"off.png"});
    EXPECT_EQ(scene.sounds.played, (std::vector<std::string>{"click.wav", "click.wav"}));
    // A fresh menu reads the stored state back.
    CMenu again;
    ASSERT_TRUE(again.Load("menu.xml"));
    EXPECT_FALSE(again.IsChecked("btnMusic"));
}

// Menus handed the game's option values show them, not what they read at load, and a click
// changes them for every menu; a checkable button that is no option keeps its own state.
TEST(MenuInput, OptionBoxesShowAndChangeTheHandedOptionValues) {
    MenuScene scene(std::string("<Button name=\"btnMusic\" outImg=\"off.png\" outImgChecked=\"on.png\" ") +
                    kCentreButton + "/><Button name=\"btnOwn\" outImg=\"own.png\" outImgChecked=\"own_on.png\" "
                    "xc=\"0.1\" yc=\"0.1\" width=\"0.1\" height=\"0.1\"/>");
    scene.folder.Write("config.ini", "[OPTIONS]\nbtnMusic=1\nbtnOwn=1\n");
    OptionValues options;  // music off, whatever config.ini says
    CMenu other;
    other.UseOptions(options);
    ASSERT_TRUE(other.Load("menu.xml"));
    scene.menu.UseOptions(options);
    EXPECT_FALSE(other.IsChecked("btnMusic"));
    EXPECT_TRUE(other.IsChecked("btnOwn"));
    EXPECT_FALSE(scene.menu.IsChecked("btnOwn"));  // read before config.ini had it

    options.Set(Option::Music, 1);  // changed elsewhere, as by another menu
    EXPECT_EQ(scene.DrawNames(), (std::vector<std::string>{"on.png", "own.png"}));
    scene.Click(400, 300);
    EXPECT_FALSE(options.IsOn(Option::Music));
    EXPECT_EQ(scene.Option("btnMusic"), "0");
    EXPECT_FALSE(other.IsChecked("btnMusic"));
    scene.menu.SetChecked("btnMusic", 1);
    EXPECT_TRUE(options.IsOn(Option::Music));
    EXPECT_EQ(scene.Option("btnMusic"), "1");

    scene.Click(80, 60);  // the box that is no option: its own state, under its own name
    EXPECT_TRUE(scene.menu.IsChecked("btnOwn"));
    EXPECT_TRUE(other.IsChecked("btnOwn"));
    scene.Click(80, 60);
    EXPECT_FALSE(scene.menu.IsChecked("btnOwn"));
    EXPECT_TRUE(other.IsChecked("btnOwn"));
    EXPECT_EQ(scene.Option("btnOwn"), "0");
}

TEST(MenuInput, ClickWithoutActionStillSoundsAndToggles) {
    MenuScene scene(std::string("<Button name=\"btnX\" outImgChecked=\"on.png\" ") + kCentreButton + "/>",
                    "clickSound=\"click.wav\"");
    EXPECT_STREQ(scene.Click(400, 300), "");
    EXPECT_TRUE(scene.menu.IsChecked("btnX"));
    EXPECT_EQ(scene.sounds.played.size(), 1u);
    EXPECT_STREQ(scene.Click(10, 10), "");
    EXPECT_EQ(scene.sounds.played.size(), 1u);
}

TEST(MenuInput, RadioGroupKeepsOneChecked) {
    std::string items;
    for (int i = 1; i <= 3; ++i) {
        char b[256];
        std::snprintf(b, sizeof b,
                      "<Button name=\"r%d\" radioGroup=\"blocks\" outImg=\"o%d\" "
                      "outImgChecked=\"c%d\" xc=\"0.5\" yc=\"%.1f\" width=\"0.2\" height=\"0.1\"/>",
                      i, i, i, 0.2 * i);
        items += b;
    }
    items += "<Button name=\"other\" radioGroup=\"else\" outImg=\"x\" xc=\"0.1\" yc=\"0.1\"/>";
    MenuScene scene(items);
    scene.menu.SelectRadio(3);
    scene.Click(400, 240);  // the second button (y 0.4)
    // "other" is checked in its own group and has no checked picture.
    EXPECT_EQ(scene.DrawNames(), (std::vector<std::string>{"o1", "c2", "o3"}));
    EXPECT_TRUE(scene.menu.IsChecked("other"));
    EXPECT_EQ(scene.Option("r2"), "1");
    EXPECT_EQ(scene.Option("r1"), "");  // the others' stored values stay as they were

    scene.menu.SetChecked("r3", 1);
    EXPECT_EQ(scene.DrawNames(), (std::vector<std::string>{"o1", "o2", "c3"}));
    EXPECT_EQ(scene.Option("r3"), "1");
    scene.menu.SelectRadio(30);  // out of range: nothing happens
    EXPECT_TRUE(scene.menu.IsChecked("r3"));
}

TEST(MenuInput, StretchNoButtonTakesItsAreaFromTheShownPicture) {
    MenuScene scene("<Button stretch=\"no\" outImg=\"small.png\" overImg=\"big.png\" action=\"go\" "
                    "xc=\"0.5\" yc=\"0.5\" width=\"0.9\" height=\"0.9\" text=\"A\"/>");
    scene.device.AddImage("small.png", 100, 50);
    scene.device.AddImage("big.png", 200, 100);
    scene.DrawNames();
    EXPECT_FLOAT_EQ(scene.menu.Button(0).width, 100.0f / 800);
    EXPECT_FLOAT_EQ(scene.menu.Button(0).labelSize, 16.0f / 600);  // a font cell's pixel height
    EXPECT_STREQ(scene.Click(480, 300), "");  // outside the small picture
    scene.Move(440, 300);
    scene.DrawNames();
    EXPECT_FLOAT_EQ(scene.menu.Button(0).width, 200.0f / 800);
    EXPECT_STREQ(scene.Click(480, 300), "go");
}

TEST(MenuInput, SliderFollowsTheHeldButtonOnItsTrack) {
    MenuScene scene("<Slider name=\"sldVolume\" action=\"procVolume\" outSliderImg=\"track.png\" "
                    "overSliderImg=\"trackOver.png\" outThumbImg=\"thumb.png\" xc=\"0.5\" yc=\"0.8\"/>"
                    "<Slider outSliderImg=\"track.png\" xc=\"0.5\" yc=\"0.1\"/>",
                    "overSound=\"over.wav\"");
    scene.device.AddImage("track.png", 200, 20);
    scene.device.AddImage("trackOver.png", 200, 20);
    scene.device.AddImage("thumb.png", 10, 20);
    // Not drawn yet: the track has no area.
    scene.platform.keys[VK_LBUTTON] = true;
    EXPECT_STREQ(scene.Move(400, 480), "");
    scene.DrawNames();

    // Track pixels 300..500 by 470..490.
    EXPECT_STREQ(scene.Move(350, 480), "procVolume");
    EXPECT_FLOAT_EQ(scene.menu.Slider(0).value, 0.25f);
    EXPECT_EQ(scene.Option("sldVolume"), "0.250000");
    EXPECT_STREQ(scene.Move(450, 480), "procVolume");
    EXPECT_EQ(scene.Option("sldVolume"), "0.750000");
    EXPECT_EQ(scene.sounds.played.size(), 1u);  // one hover sound for the whole drag
    EXPECT_EQ(scene.DrawNames(), (std::vector<std::string>{"trackOver.png", "track.png"}))  // no thumb pictures
        << "hovered slider without a hovered thumb";
    scene.Move(600, 480);
    EXPECT_EQ(scene.DrawNames(), (std::vector<std::string>{"track.png", "thumb.png", "track.png"}));
    EXPECT_NEAR(scene.device.Quads()[1].centreX(), 450, 1e-3);

    EXPECT_STREQ(scene.Move(601, 480), "");  // off the track: no change
    EXPECT_FLOAT_EQ(scene.menu.Slider(0).value, 0.75f);
    EXPECT_FALSE(scene.menu.Slider(0).hovered);
    scene.platform.keys[VK_LBUTTON] = false;
    EXPECT_STREQ(scene.Move(320, 480), "");  // hovering only
    EXPECT_FLOAT_EQ(scene.menu.Slider(0).value, 0.75f);
    EXPECT_STREQ(scene.Click(320, 480), "procVolume");
    EXPECT_FLOAT_EQ(scene.menu.Slider(0).value, 0.1f);
    EXPECT_FLOAT_EQ(CMenu::HitSlider(scene.menu.Slider(0), 300, 480, 800, 600), -1.0f);
}

TEST(MenuInput, EditBoxesTakeTypedCharacters) {
    MenuScene scene("<Edit name=\"e1\" maxlen=\"25\"/><Edit name=\"e2\" maxlen=\"3\" text=\"B\"/>"
                    "<Edit name=\"e3\"/>");
    scene.Type("A B");
    EXPECT_STREQ(scene.menu.Edit(0).text, "A B");  // a space needs no glyph
    EXPECT_STREQ(scene.menu.Edit(1).text, "BA ");  // full at maxlen 3
    EXPECT_STREQ(scene.menu.Edit(2).text, "");     // no maxlen: accepts nothing
    scene.Type("xAAAAAAAAAAAAAAAAAAAAAAAAA");          // 'x' has no glyph
    EXPECT_EQ(std::string(scene.menu.Edit(0).text), "A B" + std::string(17, 'A'));  // stops at 20
    scene.Backspace();
    EXPECT_EQ(std::strlen(scene.menu.Edit(0).text), 19u);
    EXPECT_STREQ(scene.menu.Edit(1).text, "BA ");
}

TEST(MenuInput, BlockedCharactersAndBackspaceOrder) {
    MenuScene scene("<Edit maxlen=\"10\" blockedchars=\"_\"/><Edit maxlen=\"10\" text=\"AB\"/>");
    scene.Type("_");
    EXPECT_STREQ(scene.menu.Edit(0).text, "");
    EXPECT_STREQ(scene.menu.Edit(1).text, "AB");
    scene.Backspace();  // the first box is empty: the second loses a character
    EXPECT_STREQ(scene.menu.Edit(1).text, "A");
    scene.Type("B");
    scene.Backspace();
    EXPECT_STREQ(scene.menu.Edit(0).text, "");
    EXPECT_STREQ(scene.menu.Edit(1).text, "AB");
    EXPECT_STREQ(scene.Message(WM_KEYDOWN, 0, 0, VK_DELETE), "");
    EXPECT_STREQ(scene.menu.Edit(1).text, "AB");
}

TEST(MenuInput, EmptyMenuReactsToNothing) {
    UiScene ui;
    CMenu menu;
    EXPECT_FALSE(menu.Load("missing.xml"));
    CountingSounds sounds;
    ui.LoadFont();
    for (uint32_t id : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_CHAR, WM_KEYDOWN, WM_RBUTTONDOWN})
        EXPECT_STREQ(menu.HandleMessage(WinMessage{id, 'A', 0}, MenuPointer{400, 300}, ui.sprites, sounds), "");
    menu.Draw(ui.sprites, 0);
    EXPECT_TRUE(ui.device.Quads().empty());
    EXPECT_TRUE(sounds.played.empty());
}

// The score table with digits in the font: row i of the table drawn at 0.28 + i x 0.04.
TEST(ScoreTable, RowsAndTheBlinkingNewRow) {
    UiScene scene;
    scene.folder.Write("language.ini", "[ENGLISH]\nSymbolList=0123456789AB_\n");
    scene.LoadFont();
    CScores scores;
    scores.SetTable(2);
    ASSERT_TRUE(scores.AddScore(500));
    scores.HandleNameInput(WinMessage{WM_CHAR, 'A', 0});

    struct Blink {
        float seconds;
        size_t firstRowGlyphs;  // "1", "A" and a cursor, "500"
    };
    for (const Blink& b : {Blink{0.2f, 6}, Blink{0.7f, 5}, Blink{1.0f, 6}}) {
        scene.device.Reset();
        DrawTable(scene.sprites, scores, 0.28f, 0.032f, 0.29f, 0.33f, 0.65f, b.seconds);
        const std::vector<Quad> quads = scene.device.Quads();
        // Below the new row: "2" .. "9" with "0", then "10" with "0".
        ASSERT_EQ(quads.size(), b.firstRowGlyphs + 8 * 2 + 3) << b.seconds;
        std::vector<int> perRow(11, 0);
        for (const Quad& q : quads) {
            const float rowF = (q.centreY() / 600 - 0.28f) / 0.04f;
            const int row = static_cast<int>(std::lround(rowF));
            ASSERT_NEAR(rowF, row, 1e-3);
            ASSERT_GE(row, 1);
            ASSERT_LE(row, 10);
            ++perRow[row];
            EXPECT_EQ(q.vertices[0].diffuse, row == 1 ? 0xFFFF5555u : 0xFFFFFFFFu);
        }
        EXPECT_EQ(perRow[1], static_cast<int>(b.firstRowGlyphs));
        EXPECT_EQ(perRow[10], 3);
        // Left-aligned texts; the glyphs have no widths here, so each column's first glyph
        // is centred on its x.
        EXPECT_NEAR(quads[0].centreX(), 0.29f * 800, 1e-2);
        EXPECT_NEAR(quads[1].centreX(), 0.33f * 800, 1e-2);
        EXPECT_NEAR(quads[b.firstRowGlyphs - 3].centreX(), 0.65f * 800, 1e-2);
    }

    scores.EndNameEntry();
    scene.device.Reset();
    DrawTable(scene.sprites, scores, 0.28f, 0.032f, 0.29f, 0.33f, 0.65f, 0.2f);
    const std::vector<Quad> quads = scene.device.Quads();
    ASSERT_EQ(quads.size(), 5u + 8 * 2 + 3);
    for (const Quad& q : quads) EXPECT_EQ(q.vertices[0].diffuse, 0xFFFFFFFFu);
}

// A name of sixteen of the font's widest letters, with the typing cursor after it, never
// reaches the score column; a column far enough right stays where it was asked.
TEST(ScoreTable, TheWidestNameEndsBeforeTheScores) {
    struct Case {
        float size, xScore;
        bool moved;
    } cases[] = {{0.032f, 0.40f, true}, {0.05f, 0.65f, true}, {0.02f, 0.65f, false},
                 {0.032f, 0.95f, false}};
    UiScene scene;
    // "W" is a whole cell wide, digits half a cell, the cursor three quarters.
    scene.folder.Write("language.ini",
                       "[ENGLISH]\nSymbolList=0123456789W_\nLine01_Width=8,8,8,8,8,8,8,8,8,8,16,12\n");
    scene.LoadFont();
    CScores scores;
    scores.SetTable(0);
    ASSERT_TRUE(scores.AddScore(4000000000u));
    for (int i = 0; i < CScores::kMaxNameLength; ++i)
        scores.HandleNameInput(WinMessage{WM_CHAR, 'W', 0});
    ASSERT_TRUE(scores.IsNameEntryActive());
    for (const Case& c : cases) {
        scene.device.Reset();
        DrawTable(scene.sprites, scores, 0.28f, c.size, 0.29f, 0.33f, c.xScore, 0.2f);
        const std::vector<Quad> quads = scene.device.Quads();
        // Row 1: "1", sixteen "W", the cursor, then ten digits of the score.
        ASSERT_GE(quads.size(), 28u);
        // Each glyph is centred in its advance box; a cell is 0.75 x size wide here.
        const float cell = 0.75f * c.size * 800;
        const float nameRight = quads[17].centreX() + 0.75f * cell / 2;  // the cursor's box
        const float start = quads[18].centreX() - 0.5f * cell / 2;       // the first digit's
        EXPECT_LT(nameRight, start) << "size " << c.size << " score column " << c.xScore;
        EXPECT_NEAR(quads[17].centreX() - quads[1].centreX(), 15.875f * cell, 0.5f);  // 15 letters and two half boxes
        if (c.moved)
            EXPECT_GT(start, c.xScore * 800 + 1) << "size " << c.size;
        else
            EXPECT_NEAR(start, c.xScore * 800, 1.0f) << "size " << c.size;
    }
}

}  // namespace

// ---- Keyboard ----------------------------------------------------------------------

// Five buttons written out of reading order: a row of three at the top (given right,
// left, middle), one below them, one at the bottom. Reading order: L, M, R, Mid, Bottom.
const char* kKeyGrid =
    "<Button name=\"R\" action=\"procR\" xc=\"0.8\" yc=\"0.2\" width=\"0.1\" height=\"0.1\"/>"
    "<Button name=\"Bottom\" action=\"procBottom\" xc=\"0.5\" yc=\"0.8\" width=\"0.1\" height=\"0.1\"/>"
    "<Button name=\"L\" action=\"procL\" xc=\"0.2\" yc=\"0.21\" width=\"0.1\" height=\"0.1\"/>"
    "<Button name=\"Mid\" action=\"procMid\" xc=\"0.5\" yc=\"0.5\" width=\"0.1\" height=\"0.1\"/>"
    "<Button name=\"M\" action=\"procM\" xc=\"0.5\" yc=\"0.2\" width=\"0.1\" height=\"0.1\"/>";

std::string Lit(const CMenu& menu) {
    const int i = menu.HighlightedButton();
    return i < 0 ? "-" : menu.Button(static_cast<unsigned>(i)).name;
}

int LitCount(const CMenu& menu) {
    int n = 0;
    for (unsigned i = 0; i < menu.ButtonCount(); ++i) n += menu.Button(i).hovered;
    return n;
}

TEST(MenuKeys, ArrowsMoveToTheNearestButtonThatWayAndWithinARow) {
    struct Step {
        uint32_t key;
        const char* lit;
    } steps[] = {
        {VK_DOWN, "L"},      // nothing lit: the first button in reading order
        {VK_DOWN, "Mid"},    // the nearest below, not the next in reading order (M)
        {VK_DOWN, "Bottom"},
        {VK_DOWN, "M"},      // round to the top, in Bottom's column
        {VK_UP, "Bottom"},   // and round to the bottom
        {VK_UP, "Mid"},     {VK_LEFT, "Mid"},   // alone in its row
        {VK_UP, "M"},       {VK_LEFT, "L"},     {VK_LEFT, "R"},  // the row wraps round
        {VK_RIGHT, "L"},    {VK_RIGHT, "M"},
    };
    MenuScene scene(kKeyGrid, "overSound=\"over.wav\"");
    size_t sounds = 0;
    std::string before = "-";
    for (const auto& s : steps) {
        EXPECT_STREQ(scene.menu.HandleKey(s.key, false, scene.sounds), "");
        EXPECT_EQ(Lit(scene.menu), s.lit) << "key " << s.key << " after " << before;
        EXPECT_EQ(LitCount(scene.menu), 1);
        // The hover sound plays on every move and only then.
        if (before != s.lit) ++sounds;
        EXPECT_EQ(scene.sounds.played.size(), sounds) << "key " << s.key << " to " << s.lit;
        before = s.lit;
    }
}

// The game selection's grid: three kinds in rows, Normal and With Bonus in two columns,
// Back below in the middle. Up and Down stay in the column (round from the top to the
// column's last button), Left and Right in the row.
TEST(MenuKeys, UpAndDownKeepToTheColumnOfAGrid) {
    std::string grid;
    const char* names[6] = {"N1", "B1", "N2", "B2", "N3", "B3"};
    for (int i = 0; i < 6; ++i)
        grid += std::string("<Button name=\"") + names[i] + "\" action=\"" + names[i] + "\" xc=\"" +
                (i % 2 ? "0.64" : "0.36") + "\" yc=\"" + std::to_string(0.33 + 0.18 * (i / 2)) +
                "\" width=\"0.24\" height=\"0.0675\"/>";
    grid += "<Button name=\"Back\" action=\"Back\" xc=\"0.5\" yc=\"0.84\" width=\"0.32\" height=\"0.09\"/>";
    MenuScene scene(grid, "");
    struct Case {
        const char* from;
        uint32_t key;
        const char* to;
    } cases[] = {
        {"N1", VK_DOWN, "N2"},   {"B1", VK_DOWN, "B2"},    {"N2", VK_DOWN, "N3"},
        {"N3", VK_DOWN, "Back"}, {"B3", VK_DOWN, "Back"},  {"Back", VK_DOWN, "N1"},
        {"Back", VK_UP, "N3"},   {"N1", VK_UP, "N3"},      {"B2", VK_UP, "B1"},
        {"B1", VK_UP, "B3"},     {"N2", VK_RIGHT, "B2"},   {"B2", VK_RIGHT, "N2"},
        {"B3", VK_LEFT, "N3"},   {"Back", VK_LEFT, "Back"},
    };
    for (const auto& c : cases) {
        scene.menu.HighlightAction(c.from);
        scene.menu.HandleKey(c.key, false, scene.sounds);
        EXPECT_EQ(Lit(scene.menu), c.to) << c.from << " key " << c.key;
    }
}

TEST(MenuKeys, EnterAndSpacePressTheLitButtonAsAClickWould) {
    MenuScene scene(
        std::string("<Button name=\"btnMusic\" action=\"procMusicMode\" outImgChecked=\"c.png\" ") +
            kCentreButton + "/><Button name=\"btnOther\" action=\"procOther\" xc=\"0.5\" "
            "yc=\"0.8\" width=\"0.1\" height=\"0.1\"/>",
        "clickSound=\"click.wav\"");
    // Nothing lit: nothing pressed.
    EXPECT_STREQ(scene.menu.HandleKey(VK_RETURN, false, scene.sounds), "");
    EXPECT_TRUE(scene.sounds.played.empty());
    scene.menu.HighlightFirst();
    EXPECT_STREQ(scene.menu.HandleKey(VK_RETURN, false, scene.sounds), "procMusicMode");
    EXPECT_TRUE(scene.menu.IsChecked("btnMusic"));
    EXPECT_EQ(scene.Option("btnMusic"), "1");
    // A held key's repeats do not press again.
    EXPECT_STREQ(scene.menu.HandleKey(VK_RETURN, true, scene.sounds), "");
    EXPECT_STREQ(scene.menu.HandleKey(VK_SPACE, false, scene.sounds), "procMusicMode");
    EXPECT_FALSE(scene.menu.IsChecked("btnMusic"));
    EXPECT_EQ(scene.Option("btnMusic"), "0");
    EXPECT_EQ(scene.sounds.played, (std::vector<std::string>{"click.wav", "click.wav"}));
    // Other keys press nothing.
    EXPECT_STREQ(scene.menu.HandleKey('A', false, scene.sounds), "");
    EXPECT_STREQ(scene.menu.PressAction("procOther", scene.sounds), "procOther");
    EXPECT_STREQ(scene.menu.PressAction("procNone", scene.sounds), "");
    EXPECT_EQ(scene.sounds.played.size(), 3u);
}

TEST(MenuKeys, PointerAndKeyboardShareOneHighlight) {
    MenuScene scene(kKeyGrid, "overSound=\"over.wav\"");
    scene.menu.HighlightFirst();
    EXPECT_EQ(Lit(scene.menu), "L");
    // The pointer over Mid (400, 300) takes the highlight there, with its hover sound.
    scene.Move(400, 300);
    EXPECT_EQ(Lit(scene.menu), "Mid");
    EXPECT_EQ(LitCount(scene.menu), 1);
    EXPECT_EQ(scene.sounds.played.size(), 1u);
    // The keyboard goes on from where the pointer left it.
    scene.menu.HandleKey(VK_DOWN, false, scene.sounds);
    EXPECT_EQ(Lit(scene.menu), "Bottom");
    // The pointer moved over no button leaves the keyboard's light where it is (a window
    // changed in size moves the pointer over the picture too).
    scene.Move(10, 10);
    EXPECT_EQ(Lit(scene.menu), "Bottom");
    // Over a button the pointer takes the light, and away from every button it leaves
    // nothing lit.
    scene.Move(640, 120);
    EXPECT_EQ(Lit(scene.menu), "R");
    scene.Move(10, 10);
    EXPECT_EQ(Lit(scene.menu), "-");
    // The last button pressed is the one lit for the keyboard when the menu comes again.
    scene.menu.HighlightLastPressed();
    EXPECT_EQ(Lit(scene.menu), "L") << "none pressed yet: the first";
    scene.menu.HighlightAction("procMid");
    scene.menu.HandleKey(VK_RETURN, false, scene.sounds);
    scene.Move(10, 10);
    scene.menu.HighlightFirst();
    scene.menu.HighlightLastPressed();
    EXPECT_EQ(Lit(scene.menu), "Mid");
    // A menu shown again follows the pointer, silently.
    const size_t played = scene.sounds.played.size();
    scene.menu.HighlightFirst();
    scene.menu.FollowPointer(640, 120, 800, 600);  // over R
    EXPECT_EQ(Lit(scene.menu), "R");
    EXPECT_EQ(LitCount(scene.menu), 1);
    scene.menu.FollowPointer(10, 10, 800, 600);
    EXPECT_EQ(LitCount(scene.menu), 0);
    EXPECT_EQ(scene.sounds.played.size(), played);
}
