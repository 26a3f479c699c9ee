// The bitmap font's metrics from language.ini and the layout of drawn strings and images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestKit.h"
#include "files/Language.h"

using namespace lumoratest;

namespace {

constexpr uint32_t kColour = 0xFFFFFFFF;
constexpr unsigned kCentre = CSpriteManager::AlignCentre;
constexpr unsigned kRight = CSpriteManager::AlignRight;
constexpr unsigned kPixel = CSpriteManager::PixelSize;
constexpr const char* kWidthError = "Can't load symbol width from 'language.ini'";

// A scene whose language section holds exactly these lines.
struct FontScene : UiScene {
    explicit FontScene(const std::string& section) {
        folder.Write("language.ini", "[ENGLISH]\n" + section);
        sprites.LoadFont(kFont);
    }
};

struct WidthCase {
    const char* section;
    std::vector<float> widths;  // of cells 0, 1, ...
    bool logged;
};

class WidthRowTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(WidthRowTest, CellsGetTheirWidths) {
    const WidthCase& c = GetParam();
    FontScene scene(c.section);
    for (size_t i = 0; i < c.widths.size(); ++i)
        EXPECT_FLOAT_EQ(scene.sprites.GlyphWidth(static_cast<int>(i)), c.widths[i]) << "cell " << i;
    std::vector<std::string> log = scene.folder.TakeLog();
    const bool logged = std::find(log.begin(), log.end(), kWidthError) != log.end();
    EXPECT_EQ(logged, c.logged);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WidthRowTest,
    ::testing::Values(
        // Empty fields are skipped: two commas count as one.
        WidthCase{"Line01_Width=16,8,,12\n", {1.0f, 0.5f, 0.75f, 0.0f}, false},
        // A bad field ends its row; the cells after it keep 0.
        WidthCase{"Line01_Width=16,x,8\nLine02_Width=4\n", {1.0f, 0.0f, 0.0f}, true},
        // The next row still loads after a bad one (row 2 starts at cell 16).
        WidthCase{"Line01_Width=x\nLine02_Width=4\n",
                  {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.25f}, true},
        // Fields beyond the row's cells are ignored: row 2 begins with its own first field.
        WidthCase{"SYMBOLS_IN_ROW=2\nSYMBOLS_IN_COL=8\nLine01_Width=16,16,16\nLine02_Width=8\n",
                  {1.0f, 1.0f, 0.5f, 0.0f}, false},
        // Row 1 is only read from Line01_Width.
        WidthCase{"Line1_Width=16\n", {0.0f}, false}));

TEST(FontGrid, RowTenReadsLineTen) {
    FontScene scene("SYMBOLS_IN_ROW=16\nSYMBOLS_IN_COL=10\nLine09_Width=8\nLine10_Width=4\n");
    EXPECT_FLOAT_EQ(scene.sprites.GlyphWidth(8 * 16), 0.5f);
    EXPECT_FLOAT_EQ(scene.sprites.GlyphWidth(9 * 16), 0.25f);
}

struct GridCase {
    const char* section;
    int columns, rows;
};

class FontGridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(FontGridTest, GridChangesOnlyWhenBothKeysParse) {
    FontScene scene(GetParam().section);
    EXPECT_EQ(scene.sprites.FontColumns(), GetParam().columns);
    EXPECT_EQ(scene.sprites.FontRows(), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FontGridTest,
    ::testing::Values(GridCase{"SYMBOLS_IN_ROW=8\nSYMBOLS_IN_COL=4\n", 8, 4},
                      GridCase{"SYMBOLS_IN_ROW=8\n", 16, 8},
                      GridCase{"SYMBOLS_IN_ROW=x\nSYMBOLS_IN_COL=4\n", 16, 8},
                      GridCase{"SYMBOLS_IN_ROW=0\nSYMBOLS_IN_COL=4\n", 16, 8},
                      GridCase{"SYMBOLS_IN_ROW=4\nSYMBOLS_IN_COL=-1\n", 16, 8}));

TEST(FontGrid, MoreCellsThanTheWidthTableStayInsideIt) {
    std::string section = "SymbolList=AB\nSYMBOLS_IN_ROW=32\nSYMBOLS_IN_COL=16\n";
    for (int row = 1; row <= 16; ++row) {
        char line[64];
        std::snprintf(line, sizeof line, row < 10 ? "Line0%d_Width=" : "Line%d_Width=", row);
        section += line;
        for (int i = 0; i < 32; ++i) section += "16,";
        section += "\n";
    }
    FontScene scene(section);
    EXPECT_FLOAT_EQ(scene.sprites.GlyphWidth(254), 1.0f);
    EXPECT_FLOAT_EQ(scene.sprites.GlyphWidth(255), 0.0f);
    EXPECT_FLOAT_EQ(scene.sprites.GlyphWidth(511), 0.0f);
    scene.device.Reset();
    scene.sprites.DrawString(0.1f, 0.1f, 0.05f, kColour, 0, "AB");
    EXPECT_EQ(scene.device.Quads().size(), 2u);
}

TEST(FontLoad, WidthsAreReadOnceButTheGlyphListEveryTime) {
    UiScene scene;
    scene.LoadFont();
    EXPECT_EQ(scene.sprites.GetGlyphIndex('B'), 1);
    scene.folder.Write("language.ini", "[ENGLISH]\nSymbolList=BAAB\nLine01_Width=2,2,2,2,2\n");
    // A while later, when the language texts have looked at the file again.
    SetLanguageClock([] { return uint64_t{1} << 40; });
    scene.sprites.LoadFont(UiScene::kFont);
    SetLanguageClock(nullptr);
    EXPECT_EQ(scene.sprites.GetGlyphIndex('B'), 0);
    EXPECT_EQ(scene.sprites.GetGlyphIndex('A'), 1);  // the first occurrence
    EXPECT_EQ(scene.sprites.GetGlyphIndex('C'), -1);
    EXPECT_EQ(scene.sprites.GetGlyphIndex('\0'), -1);
    EXPECT_FLOAT_EQ(scene.sprites.GlyphWidth(0), 1.0f);
    EXPECT_FLOAT_EQ(scene.sprites.GlyphWidth(1), 0.5f);
    EXPECT_STREQ(scene.sprites.GetFontName(), UiScene::kFont);
}

// A language without a glyph table of its own (a section without "SymbolList", or no
// section at all) draws with the default language's table, so its texts still show.
TEST(FontLoad, ALanguageWithoutGlyphTableUsesTheDefaultOne) {
    for (const char* language : {"DEUTSCH", "KLINGON"}) {
        UiScene scene("[DEUTSCH]\nAB=BAB\nLine01_Width=4,4,4\n");
        SetLanguageName(language);
        scene.LoadFont();
        EXPECT_EQ(scene.sprites.GetGlyphIndex('B'), 1) << language;
        EXPECT_FLOAT_EQ(scene.sprites.GlyphWidth(0), 1.0f) << language;
        EXPECT_FLOAT_EQ(scene.sprites.GlyphWidth(1), 0.5f) << language;
        scene.device.Reset();
        scene.sprites.DrawString(0.1f, 0.1f, 0.1f, kColour, 0, "AB");
        // DEUTSCH translates the key to "BAB"; without a section the key itself shows.
        EXPECT_EQ(scene.device.Quads().size(), std::string(language) == "DEUTSCH" ? 3u : 2u) << language;
    }
}

// A change of language reads the new language's widths too, which are otherwise read once.
TEST(FontLoad, ReloadingTheMetricsTakesTheNewLanguagesWidths) {
    UiScene scene("[RUSSKIJ]\nSymbolList=BA\nSYMBOLS_IN_ROW=4\nSYMBOLS_IN_COL=2\nLine01_Width=4,12\n");
    scene.LoadFont();
    SetLanguageName("RUSSKIJ");
    scene.sprites.LoadFont(UiScene::kFont);
    EXPECT_EQ(scene.sprites.GetGlyphIndex('B'), 0);
    EXPECT_FLOAT_EQ(scene.sprites.GlyphWidth(0), 1.0f);  // still the first language's

    scene.sprites.ReloadFontMetrics();
    EXPECT_STREQ(scene.sprites.GetFontName(), UiScene::kFont);
    EXPECT_EQ(scene.sprites.FontColumns(), 4);
    EXPECT_EQ(scene.sprites.FontRows(), 2);
    EXPECT_EQ(scene.sprites.GetGlyphIndex('B'), 0);
    EXPECT_FLOAT_EQ(scene.sprites.GlyphWidth(0), 0.25f);
    EXPECT_FLOAT_EQ(scene.sprites.GlyphWidth(1), 0.75f);
    EXPECT_FLOAT_EQ(scene.sprites.GlyphWidth(2), 0.0f);  // the old third width is gone

    // And back: the first language's table again.
    SetLanguageName("ENGLISH");
    scene.sprites.ReloadFontMetrics();
    EXPECT_EQ(scene.sprites.FontColumns(), 16);
    EXPECT_FLOAT_EQ(scene.sprites.GlyphWidth(2), 0.75f);
}

// Glyph centres of strings in the usual scene: K = 0.1 x (16/800) / (16/600) = 0.075, so
// A advances 0.075, B 0.0375 and a glyph-less character K / 2 = 0.0375.
struct LayoutCase {
    const char* text;
    unsigned options;
    float x;
    std::vector<float> centres;
};

class TextLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TextLayoutTest, GlyphCentres) {
    const LayoutCase& c = GetParam();
    UiScene scene;
    scene.LoadFont();
    scene.sprites.DrawString(c.x, 0.5f, 0.1f, kColour, c.options, c.text);
    const std::vector<Quad> quads = scene.device.Quads();
    ASSERT_EQ(quads.size(), c.centres.size());
    for (size_t i = 0; i < c.centres.size(); ++i) {
        const Quad& d = quads[i];
        EXPECT_NEAR(d.centreX(), c.centres[i] * 800, 1e-3) << "glyph " << i;
        EXPECT_NEAR(d.centreY(), 300, 1e-3);
        EXPECT_NEAR(d.width(), 60, 1e-3);  // a whole cell, K
        EXPECT_NEAR(d.height(), 60, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Strings, TextLayoutTest,
    ::testing::Values(LayoutCase{"AB", 0, 0.2f, {0.2375f, 0.29375f}},
                      // A space without a glyph between two glyphs.
                      LayoutCase{"A B", 0, 0.2f, {0.2375f, 0.3125f}},
                      LayoutCase{" A", 0, 0.2f, {0.29375f}},
                      // Centred: the advance boxes (0.1125 in all) centred on x.
                      LayoutCase{"AB", kCentre, 0.5f, {0.48125f, 0.5375f}},
                      // Right: the last advance box ends at x; right wins over centre.
                      LayoutCase{"AB", kRight, 0.5f, {0.425f, 0.48125f}},
                      LayoutCase{"AB", kRight | kCentre, 0.5f, {0.425f, 0.48125f}},
                      LayoutCase{"xyz", 0, 0.2f, {}},
                      LayoutCase{"", kCentre, 0.2f, {}}));

TEST(TextDrawing, GlyphCellCoordinatesSkipTheRightAndTopStrips) {
    UiScene scene;
    scene.folder.Write("language.ini", "[ENGLISH]\nSymbolList=ABCDEFGHIJKLMNOPQR\n");
    scene.LoadFont();
    scene.sprites.DrawString(0.5f, 0.5f, 0.1f, kColour, 0, "R");  // cell 17: row 1, column 1
    ASSERT_EQ(scene.device.Quads().size(), 1u);
    const Quad d = scene.device.Quads()[0];
    EXPECT_FLOAT_EQ(d.vertices[0].u, 1.0f / 16);        // left
    EXPECT_FLOAT_EQ(d.vertices[1].u, 1.94f / 16);       // right
    EXPECT_FLOAT_EQ(d.vertices[2].v, 1.08f / 8);        // top
    EXPECT_FLOAT_EQ(d.vertices[0].v, 2.0f / 8);         // bottom
    EXPECT_EQ(scene.device.NameOf(d.texture), UiScene::kFont);
}

TEST(TextDrawing, EachGlyphBlendsAndBlendingEndsOff) {
    UiScene scene;
    scene.LoadFont();
    scene.device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    scene.device.SetTextureStageState(TextureStageState::ColorOp, 0);
    scene.device.Reset();
    scene.sprites.DrawString(0.5f, 0.5f, 0.1f, 0x80FFFFFF, 0, "AB");
    ASSERT_EQ(scene.device.Quads().size(), 2u);
    for (const Quad& d : scene.device.Quads()) {
        EXPECT_EQ(d.rs(RenderState::AlphaBlendEnable), 1u);
        EXPECT_EQ(d.rs(RenderState::SrcBlend), static_cast<uint32_t>(BlendSrcAlpha));
        EXPECT_EQ(d.rs(RenderState::DestBlend), static_cast<uint32_t>(BlendInvSrcAlpha));
        EXPECT_EQ(d.tss(TextureStageState::ColorOp), static_cast<uint32_t>(OpModulate));
        EXPECT_EQ(d.vertices[0].diffuse, 0x80FFFFFFu);
    }
    const RecordedCall last = scene.device.Calls().back();
    EXPECT_EQ(last.kind, CallKind::SetRenderState);
    EXPECT_EQ(last.renderState, RenderState::AlphaBlendEnable);
    EXPECT_EQ(last.value, 0u);
}

TEST(TextDrawing, PixelSizeKeepsGlyphPixelsWhateverTheWindow) {
    for (const int width : {800, 1024}) {
        UiScene scene;
        scene.platform.width = width;
        scene.platform.height = width * 3 / 4;
        scene.LoadFont();
        scene.sprites.DrawString(0.25f, 0.5f, 0.5f, kColour, kPixel, "AB");
        ASSERT_EQ(scene.device.Quads().size(), 2u);
        const Quad a = scene.device.Quads()[0];
        EXPECT_NEAR(a.width(), 0.94f * 16, 1e-3);
        EXPECT_NEAR(a.height(), 0.92f * 16, 1e-3);
        // The pen moves by the cell width in pixels times the glyph's advance.
        EXPECT_NEAR(a.centreX(), 0.25f * width + 8, 1e-3);
        EXPECT_NEAR(scene.device.Quads()[1].centreX(), 0.25f * width + 16 + 4, 1e-3);
    }
}

TEST(TextDrawing, ScaledTextFollowsTheClientHeight) {
    UiScene scene;
    scene.platform.width = 1000;
    scene.platform.height = 400;
    scene.LoadFont();
    scene.sprites.DrawString(0.5f, 0.5f, 0.1f, kColour, 0, "A");
    ASSERT_EQ(scene.device.Quads().size(), 1u);
    EXPECT_NEAR(scene.device.Quads()[0].height(), 40, 1e-3);
    EXPECT_NEAR(scene.device.Quads()[0].width(), 40, 1e-3);  // square cells stay square
}

TEST(TextDrawing, NoFontTextureDrawsNothing) {
    UiScene scene;
    scene.device.FailTexturePath(UiScene::kFont);
    scene.LoadFont();
    scene.sprites.DrawString(0.5f, 0.5f, 0.1f, kColour, 0, "AB");
    EXPECT_TRUE(scene.device.Quads().empty());
}

TEST(TextDrawing, LanguageKeyFirstLiteralSecond) {
    UiScene scene("Hello=AB_\n");
    scene.LoadFont();
    scene.sprites.DrawString(0.5f, 0.5f, 0.1f, kColour, 0, "Hello");
    EXPECT_EQ(scene.device.Quads().size(), 3u);
    scene.device.Reset();
    scene.sprites.DrawString(0.5f, 0.5f, 0.1f, kColour, 0, "BA");
    EXPECT_EQ(scene.device.Quads().size(), 2u);
}

// A 200 x 100 picture named by the translation of "Title", drawn 0.2 high: 240 x 120 pixels.
struct ImageCase {
    unsigned options;
    float centreX, width, height;
};

class ImageTextTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageTextTest, ImagePlacement) {
    const ImageCase& c = GetParam();
    UiScene scene("Title=Graphics\\title.png\n");
    scene.device.AddImage("Graphics\\title.png", 200, 100);
    scene.LoadFont();
    scene.sprites.DrawString(0.5f, 0.4f, 0.2f, kColour, c.options, "Title");
    ASSERT_EQ(scene.device.Quads().size(), 1u);
    const Quad d = scene.device.Quads()[0];
    EXPECT_EQ(scene.device.NameOf(d.texture), "Graphics\\title.png");
    EXPECT_NEAR(d.centreX(), c.centreX, 1e-3);
    EXPECT_NEAR(d.centreY(), 240, 1e-3);
    EXPECT_NEAR(d.width(), c.width, 1e-3);
    EXPECT_NEAR(d.height(), c.height, 1e-3);
    EXPECT_EQ(d.rs(RenderState::AlphaBlendEnable), 1u);
}

INSTANTIATE_TEST_SUITE_P(Alignments, ImageTextTest,
                         ::testing::Values(ImageCase{0, 520, 240, 120},
                                           ImageCase{kCentre, 400, 240, 120},
                                           ImageCase{kRight, 280, 240, 120},
                                           ImageCase{kPixel, 400 + 100, 200, 100}));

TEST(TextDrawing, ImageExtensionsAreCaseSensitive) {
    UiScene scene;
    scene.LoadFont();
    scene.sprites.DrawString(0.5f, 0.5f, 0.1f, kColour, 0, "pic.tga");
    scene.sprites.DrawString(0.5f, 0.5f, 0.1f, kColour, 0, "PIC.PNG");
    EXPECT_EQ(scene.device.Loads("pic.tga"), 1u);
    EXPECT_EQ(scene.device.Loads("PIC.PNG"), 0u);
    ASSERT_EQ(scene.device.Quads().size(), 1u);
    EXPECT_EQ(scene.device.NameOf(scene.device.Quads()[0].texture), "pic.tga");
}

}  // namespace
