// The composition of whole frames: what Render draws in each screen state and in which
// order, the HUD texts, the banners, the frame-rate text and the piece's screen position.
#include <gtest/gtest.h>
#include <filesystem>

#include "RenderTestKit.h"
#include "common/GlassPicture.h"
#include "game/HeadlessDriver.h"
#include "game/Rules.h"
#include "system/WinMessage.h"

using namespace lumoratest;

namespace {

CellRecord Cell(int x, int y, int colour) {
    CellRecord c;
    c.x = x;
    c.y = y;
    c.colour = colour;
    return c;
}

// A game in progress: one settled cell, one vanishing cell, a next piece, both bonus
// objects and a level-up banner.
void SetUpPlay(SceneRig& rig) {
    GameState& g = rig.game;
    g.kind = GameKind::Classic;
    g.gameIndex = 1;
    g.glass.settledCells.Append(Cell(1, 20, 4));
    g.glass.vanishingCells.Append(Cell(2, 19, 5));
    g.nextKind = 7;
    g.nextColour = 6;
    g.bonusCells[PointsBonus] = {true, 3, 10, 0};
    g.bonusCells[ClearBonus] = {true, 9, 12, 0};
    g.levelAnim = 0.5f;
    g.now = 1.0f;
    g.gameOverTime = 0.0f;
    // Decorations that keep their looks this frame: a bar of colour 0 and a bent piece of colour 1.
    MenuDecoration (&d)[2] = rig.scene.Decorations();
    d[0] = {1, 0, 0, 100, 0};
    d[1] = {2, 1, 0, 100, 0};
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const std::vector<std::string> kBackground = {"tex:Graphics\\back_up_1.bmp",
                                              "tex:Graphics\\back_down_1.bmp",
                                              "tex:Graphics\\horizgrd.bmp"};
const std::vector<std::string> kDecorations = {"mesh:cell_t3_1.x", "mesh:cell_t3_2.x"};
const std::vector<std::string> kPlay = {
    "tex:ingame.bmp",   "mesh:glass.x",     "mesh:cell_t3_5.x", "mesh:cell_t3_6.x",
    "text:1",           "text:0:00",        "text:0",           "text:0",
    "mesh:cell_t3_7.x", "mesh:bonus.x",     "mesh:bonus2.x",    "text:Level Up"};

}  // namespace

TEST(Render, DrawsEachScreenInItsOrder) {
    const struct {
        ScreenState screen;
        std::vector<std::string> expected;
    } cases[] = {
        {ScreenState::MainMenu, Concat({kBackground, kDecorations, {"tex:main.bmp"}})},
        {ScreenState::SelectGame, Concat({kBackground, kDecorations, {"tex:select.bmp"}})},
        {ScreenState::Options, Concat({kBackground, kDecorations, {"tex:options.bmp", "text:3"}})},
        {ScreenState::Playing, Concat({kBackground, kPlay})},
        {ScreenState::Paused, Concat({kBackground, kPlay, {"tex:pause.bmp"}})},
        {ScreenState::GameOver, Concat({kBackground, kPlay, {"text:Game Over"}})},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.screen));
        SceneRig rig;
        SetUpPlay(rig);
        ASSERT_EQ(rig.scene.Render(rig.Frame(k.screen)), kOk);
        EXPECT_EQ(Sequence(rig.Drawings()), k.expected);
        EXPECT_FALSE(rig.device.InScene());
        for (const DrawRecord& d : rig.device.Draws()) EXPECT_TRUE(d.inScene);
    }
}

TEST(Render, OnlyScreensShowingTheGlassAdvanceItsAnimations) {
    const struct {
        ScreenState screen;
        bool advances;
        int cellCount;
    } cases[] = {{ScreenState::MainMenu, false, 4}, {ScreenState::Options, false, 4},
                 {ScreenState::HighScores, false, 3}, {ScreenState::Playing, true, 3},
                 {ScreenState::GameOver, true, 3}};
    for (const auto& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.screen));
        SceneRig rig;
        CellRecord falling = Cell(4, 9, 0);
        falling.falling = 1;
        rig.game.glass.settledCells.Append(falling);
        rig.game.piece.cellCount = 3;
        rig.scene.Render(rig.Frame(k.screen));
        EXPECT_EQ(rig.game.glass.settledCells[0].fallProgress > 0, k.advances);
        EXPECT_EQ(rig.game.piece.cellCount, k.cellCount);  // behind the menus it becomes 4
    }
}

TEST(Render, HighScoreScreenShowsTheTableOfTheGameAndItsCaption) {
    const struct {
        int gameIndex;
        const char* caption;
    } cases[] = {{0, "Classic Game \x96 Normal"},         {1, "Classic Game \x96 With Bonus"},
                 {2, "Color Blocks \x96 Normal"},         {3, "Color Blocks \x96 With Bonus"},
                 {4, "Rotated Color Blocks \x96 Normal"}, {5, "Rotated Color Blocks \x96 With Bonus"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.gameIndex);
        SceneRig rig;
        rig.game.gameIndex = k.gameIndex;
        // The application chooses the table; drawing leaves the choice alone.
        const int table = (k.gameIndex + 1) % 6;
        rig.scores.SetTable(static_cast<unsigned>(table));
        ASSERT_EQ(rig.scene.Render(rig.Frame(ScreenState::HighScores)), kOk);
        EXPECT_EQ(rig.scores.GetCurrentTable(), table);
        const auto drawn = rig.Drawings();
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn[3].what, "tex:scores.bmp");  // right after the background
        std::string caption;
        for (const Drawn& d : drawn)
            if (d.what.rfind("text:", 0) == 0 && std::fabs(d.y - 0.15f) < 1e-3f) {
                caption = d.what.substr(5);
                EXPECT_NEAR(d.size, 0.06f, 1e-4f);
            }
        EXPECT_EQ(caption, k.caption);
        for (const Drawn& d : drawn) EXPECT_EQ(d.what.rfind("mesh:", 0), std::string::npos);
    }
}

// After a save of scores.ini that failed the screen says so, in one line under the table,
// until a save works again.
TEST(Render, HighScoreScreenSaysWhenTheScoresWereNotSaved) {
    SceneRig rig;
    const auto line = [&] {
        rig.device.ClearLog();
        EXPECT_EQ(rig.scene.Render(rig.Frame(ScreenState::HighScores)), kOk);
        for (const Drawn& d : rig.Drawings())
            if (d.what == "text:Could not save the high scores") return d;
        return Drawn{};
    };
    EXPECT_EQ(line().what, "");
    std::filesystem::create_directory(rig.folder.Dir() / "scores.ini");  // no file can take its place
    ASSERT_TRUE(rig.scores.AddScore(500));
    // While the name is typed the prompt has the place; the save at its end fails.
    EXPECT_EQ(line().what, "");
    rig.scores.EndNameEntry();
    ASSERT_TRUE(rig.scores.LastSaveFailed());
    const Drawn shown = line();
    ASSERT_NE(shown.what, "");
    EXPECT_NEAR(shown.x, 0.5f, 2e-3f);
    EXPECT_GT(shown.y, 0.68f);   // below the tenth row
    EXPECT_LT(shown.y, 0.785f);  // above the buttons
    std::filesystem::remove(rig.folder.Dir() / "scores.ini");
    ASSERT_TRUE(rig.scores.SaveScores());
    EXPECT_EQ(line().what, "");
}

TEST(Render, HudTimeReadsMinutesAndTwoDigitSeconds) {
    const struct {
        int seconds;
        const char* text;
    } cases[] = {{0, "0:00"}, {9, "0:09"}, {59, "0:59"}, {125, "2:05"}, {600, "10:00"}, {6001, "100:01"}};
    for (const auto& k : cases) {
        EXPECT_EQ(FormatPlayTime(k.seconds), k.text);
        SceneRig rig;
        rig.game.elapsedSeconds = k.seconds;
        rig.game.level = 3;
        rig.game.score = 1250;
        rig.game.lines = 42;
        rig.scene.DrawHud(rig.Frame(ScreenState::Playing));
        std::map<int, std::string> byRow;  // the in-game menu's elements at y 0.3 .. 0.6
        for (const Drawn& d : rig.Drawings()) {
            ASSERT_EQ(d.what.rfind("text:", 0), 0u) << d.what;
            EXPECT_NEAR(d.size, 0.04f, 1e-4f);
            EXPECT_NEAR(d.x, 0.85f, 1e-3f);  // centred on the element
            byRow[static_cast<int>(std::lround(d.y * 10))] = d.what.substr(5);
        }
        EXPECT_EQ(byRow, (std::map<int, std::string>{{3, "3"}, {4, k.text}, {5, "1250"}, {6, "42"}}));
    }
}

TEST(Banners, GrowShrinkAndRest) {
    const struct {
        float e, g, s, size;
    } cases[] = {
        // "Level Up" on levelAnim
        {0, 0.5f, 0.25f, 0}, {0.25f, 0.5f, 0.25f, 0.15f}, {0.5f, 0.5f, 0.25f, 0.3f},
        {0.625f, 0.5f, 0.25f, 0.25f}, {0.75f, 0.5f, 0.25f, 0.2f}, {0.99f, 0.5f, 0.25f, 0.2f},
        // "Game Over" on the seconds since the game was lost
        {1.0f, 1.0f, 0.5f, 0.3f}, {1.25f, 1.0f, 0.5f, 0.25f}, {1.5f, 1.0f, 0.5f, 0.2f},
        {2.4f, 1.0f, 0.5f, 0.2f},
    };
    for (const auto& k : cases)
        EXPECT_NEAR(BannerSize(k.e, k.g, k.s), k.size, 1e-6f) << k.e << " " << k.g;
}

// The texts of a frame by their letters.
std::map<std::string, Drawn> TextsOf(SceneRig& rig) {
    std::map<std::string, Drawn> texts;
    for (const Drawn& d : rig.Drawings())
        if (d.what.rfind("text:", 0) == 0) texts[d.what.substr(5)] = d;
    return texts;
}

// The rig's language with banners of its own words; every glyph is a whole cell wide, 0.375
// of the glyph height on the 800 x 600 picture.
void BannerWords(SceneRig& rig, const std::string& levelUp, const std::string& gameOver) {
    std::string ini = rig.folder.Read("language.ini");
    ini += "Level Up=" + levelUp + "\nGame Over=" + gameOver + "\n";
    rig.folder.Write("language.ini", ini);
    SetLanguageClock(nullptr);  // read the file again now
    rig.sprites.ReloadFontMetrics();
}

TEST(Banners, AreDrawnAtTheirSizeInTheMiddleOfTheWindow) {
    SceneRig rig;
    // At 0.3 "GameOver" is 0.9 of the picture wide, within 0.95: the design's sizes exactly.
    BannerWords(rig, "Up", "GameOver");
    rig.game.now = 11.25f;
    rig.game.gameOverTime = 10.0f;
    rig.game.levelAnim = 0.25f;
    rig.scene.Render(rig.Frame(ScreenState::GameOver));
    std::map<std::string, Drawn> texts = TextsOf(rig);
    ASSERT_TRUE(texts.count("GameOver"));
    ASSERT_TRUE(texts.count("Up"));
    EXPECT_NEAR(texts["GameOver"].size, 0.25f, 1e-4f);
    EXPECT_NEAR(texts["Up"].size, 0.15f, 1e-4f);
    EXPECT_NEAR(texts["GameOver"].x, 0.5f, 2e-3f);
    EXPECT_NEAR(texts["GameOver"].y, 0.5f, 2e-3f);
    // At its peak.
    rig.device.ClearLog();
    rig.game.now = 11.0f;
    rig.scene.Render(rig.Frame(ScreenState::GameOver));
    texts = TextsOf(rig);
    EXPECT_NEAR(texts["GameOver"].size, 0.3f, 1e-4f);
    EXPECT_NEAR(texts["GameOver"].width, 0.9f, 1e-3f);

    // At rest the level-up banner is gone.
    rig.device.ClearLog();
    rig.game.levelAnim = 1.0f;
    rig.scene.Render(rig.Frame(ScreenState::Playing));
    for (const Drawn& d : rig.Drawings()) EXPECT_NE(d.what, "text:Up");
}

// A banner too wide for the picture at its largest keeps the curve's shape, scaled so that at
// its peak it takes 95 % of the picture's width.
TEST(Banners, AWideBannerIsScaledToStayInsideThePicture) {
    SceneRig rig;
    BannerWords(rig, "LEVEL UP NOW", "GAME OVER NOW");  // 1.35 and 1.4625 wide at 0.3
    const struct {
        ScreenState screen;
        float levelAnim, sinceLost;
        const char* text;
        float ofPeak;  // the size as a part of the peak size
    } cases[] = {
        {ScreenState::Playing, 0.5f, 0, "LEVEL UP NOW", 1.0f},
        {ScreenState::Playing, 0.25f, 0, "LEVEL UP NOW", 0.5f},
        {ScreenState::Playing, 0.9f, 0, "LEVEL UP NOW", 2.0f / 3},
        {ScreenState::GameOver, 1.0f, 1.0f, "GAME OVER NOW", 1.0f},
        {ScreenState::GameOver, 1.0f, 1.25f, "GAME OVER NOW", 0.25f / 0.3f},
        {ScreenState::GameOver, 1.0f, 2.0f, "GAME OVER NOW", 2.0f / 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.text) + " " + std::to_string(k.levelAnim) + " " + std::to_string(k.sinceLost));
        rig.device.ClearLog();
        rig.game.levelAnim = k.levelAnim;
        rig.game.now = 10.0f + k.sinceLost;
        rig.game.gameOverTime = 10.0f;
        rig.scene.Render(rig.Frame(k.screen));
        std::map<std::string, Drawn> texts = TextsOf(rig);
        ASSERT_TRUE(texts.count(k.text));
        const Drawn& d = texts[k.text];
        EXPECT_NEAR(d.width, 0.95f * k.ofPeak, 2e-3f);
        EXPECT_NEAR(d.x, 0.5f, 2e-3f);
        EXPECT_GE(d.x - d.width / 2, 0.0f);
    }
}

TEST(Render, FrameRateTextOnlyWhileF1IsDown) {
    SceneRig rig;
    rig.game.frameRate = 59.9f;
    rig.scene.Render(rig.Frame(ScreenState::MainMenu));
    for (const Drawn& d : rig.Drawings()) EXPECT_EQ(d.what.rfind("text:FPS", 0), std::string::npos);

    rig.platform.keys[VK_F1] = true;
    rig.device.ClearLog();
    rig.scene.Render(rig.Frame(ScreenState::MainMenu));
    const auto drawn = rig.Drawings();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().what, "text:FPS: 59");
    EXPECT_NEAR(drawn.back().size, 0.03f, 1e-4f);
    EXPECT_NEAR(drawn.back().x, 0.05f, 2e-3f);
    EXPECT_NEAR(drawn.back().y, 0.02f, 2e-3f);
}

TEST(Render, OptionsShowTheBlockTypeThatIsDrawn) {
    const struct {
        int blocksType;
        const char* shown;
    } cases[] = {{0, "1"}, {2, "3"}, {4, "5"}, {7, "3"}, {-3, "3"}};
    for (const auto& k : cases) {
        SceneRig rig;
        rig.scene.SelectCellMeshes(k.blocksType);
        SceneFrame frame = rig.Frame(ScreenState::Options);
        frame.blocksType = k.blocksType;
        rig.scene.Render(frame);
        const auto drawn = rig.Drawings();
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn.back().what, std::string("text:") + k.shown) << k.blocksType;
        EXPECT_NEAR(drawn.back().x, 0.7f, 2e-3f);
        EXPECT_NEAR(drawn.back().y, 0.6f, 2e-3f);
        EXPECT_NEAR(drawn.back().size, 0.04f, 1e-4f);
    }
}

// The options screen names the current language in its own words, at txtLanguage; a
// language without a name of its own (or an options menu without the text) shows the
// section name, or nothing.
TEST(Render, OptionsShowTheLanguageByItsOwnName) {
    SceneRig rig;
    rig.WriteMenu("menu-options.xml", "options.bmp",
                  "<Text name=\"txtLanguage\" xc=\"0.3\" yc=\"0.8\" size=\"0.05\" text=\"\"/>");
    ASSERT_TRUE(rig.optionsMenu.Load("menu-options.xml"));
    rig.folder.Write("language.ini", rig.folder.Read("language.ini") + "[DEUTSCH]\nDEUTSCH=Deutsch\n");
    SetLanguageClock(nullptr);  // forget the parse taken before the file grew
    const struct {
        const char* language;
        const char* shown;
    } cases[] = {{"DEUTSCH", "Deutsch"}, {"ENGLISH", "ENGLISH"}};
    for (const auto& k : cases) {
        SetLanguageName(k.language);
        rig.device.ClearLog();
        rig.scene.Render(rig.Frame(ScreenState::Options));
        std::vector<Drawn> atLanguage;
        for (const Drawn& d : rig.Drawings())
            if (d.what.rfind("text:", 0) == 0 && std::fabs(d.y - 0.8f) < 2e-3f) atLanguage.push_back(d);
        ASSERT_EQ(atLanguage.size(), 1u) << k.language;
        EXPECT_EQ(atLanguage[0].what, std::string("text:") + k.shown);
        EXPECT_NEAR(atLanguage[0].x, 0.3f, 2e-3f);
        EXPECT_NEAR(atLanguage[0].size, 0.04f, 1e-4f);
    }
    SetLanguageName("ENGLISH");

    SceneRig plain;  // its options menu has no txtLanguage
    plain.scene.Render(plain.Frame(ScreenState::Options));
    EXPECT_EQ(plain.Texts(), std::vector<std::string>{"3"});
}

TEST(Render, PieceScreenXFollowsCellZeroInEveryScreen) {
    const struct {
        int column;
        int x;
    } cases[] = {{1, 252}, {6, 386}, {7, 413}, {12, 547}};
    for (const auto& k : cases) {
        SceneRig rig;
        rig.game.piece.cells[0] = Cell(k.column, 20, 0);  // the row does not matter
        rig.scene.Render(rig.Frame(ScreenState::MainMenu));
        EXPECT_EQ(rig.game.pieceScreenX, k.x) << k.column;
    }
}

TEST(Render, FailuresToBeginOrClearEndTheFrameAtOnce) {
    {
        SceneRig rig;
        rig.game.piece.cells[0] = Cell(12, 1, 0);
        rig.device.SetFailure(CallKind::BeginScene, true);
        EXPECT_LT(rig.scene.Render(rig.Frame(ScreenState::Playing)), 0);
        EXPECT_TRUE(rig.device.Draws().empty());
        EXPECT_EQ(rig.game.pieceScreenX, 547);  // still refreshed
    }
    {
        SceneRig rig;
        rig.device.SetFailure(CallKind::Clear, true);
        SceneFrame frame = rig.Frame(ScreenState::Playing);
        frame.dynamicBack = false;
        EXPECT_LT(rig.scene.Render(frame), 0);
        EXPECT_TRUE(rig.device.Draws().empty());
        EXPECT_FALSE(rig.device.InScene());
        EXPECT_EQ(rig.device.CountOf(CallKind::EndScene), 1u);
    }
}

namespace {

struct Snapshot {
    ScreenState screen;
    int score, lines, settled, vanishing;
    bool active, entering;
    float entry, firstFall;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const HeadlessDriver& d) {
    const GameState& g = d.state;
    return {d.services.screen,
            g.score,
            g.lines,
            g.glass.settledCells.count(),
            g.glass.vanishingCells.count(),
            g.piece.active,
            g.piece.entering,
            g.piece.entryProgress,
            g.glass.settledCells.empty() ? -1.0f : g.glass.settledCells[0].fallProgress};
}

}  // namespace

// The animation step runs inside the drawing; a game drawn by Render must go exactly as the
// same game run by the headless driver's AdvanceAnimations.
TEST(Render, DrawnGameProgressesLikeTheHeadlessOne) {
    for (int gameIndex : {1, 3, 5}) {
        SCOPED_TRACE(gameIndex);
        const int frames = 60 * 90;
        auto keysAt = [](HeadlessDriver& d, int frame) {  // some sideways play and drops
            d.SetKey(VK_LEFT, frame % 300 < 40);
            d.SetKey(VK_RIGHT, frame % 300 > 150 && frame % 300 < 200);
            d.SetKey(VK_DOWN, frame % 120 > 100);
        };
        // A heap whose full rows 18 and 20 go at once, with cells above to fall after them.
        auto heap = [](HeadlessDriver& d) {
            d.state.glass.settledCells = GlassOf(
                "..2..3..4..5\n"  // row 15
                ".5..6..0..1.\n"
                "1..2..3..4..\n"
                "205316420531\n"
                ".1..2..3..4.\n"
                "420531642053\n").settledCells;
        };
        HeadlessDriver headless;
        headless.Start(gameIndex, 99);
        heap(headless);
        std::vector<Snapshot> expected;
        for (int f = 0; f < frames; ++f) {
            keysAt(headless, f);
            headless.Frame();
            expected.push_back(Take(headless));
        }

        SceneRig rig;
        HeadlessDriver drawn;
        drawn.Start(gameIndex, 99);
        heap(drawn);
        for (int f = 0; f < frames; ++f) {
            keysAt(drawn, f);
            drawn.SetTime(drawn.clock + drawn.frameSeconds);
            UpdateGame(drawn.state, drawn.services, drawn.time);
            SceneFrame frame = rig.Frame(drawn.services.screen);
            frame.game = &drawn.state;
            rig.device.ClearLog();
            rig.scene.Render(frame);
            ASSERT_EQ(Take(drawn), expected[f]) << "frame " << f;
        }
        int maxVanishing = 0;
        for (const Snapshot& s : expected) maxVanishing = std::max(maxVanishing, s.vanishing);
        EXPECT_GT(maxVanishing, 0);  // the run saw removals, not only falling pieces
        EXPECT_GT(expected.back().score, 0);
    }
}

namespace {

// The main menu screen names the way out when there is no main menu, and only then.
TEST(Render, MainMenuScreenShowsTheWayOutOnlyWithoutAMainMenu) {
    for (const bool noMainMenu : {false, true}) {
        SceneRig rig;
        SceneFrame frame = rig.Frame(ScreenState::MainMenu);
        frame.noMainMenu = noMainMenu;
        rig.scene.Render(frame);
        std::string shown;
        for (const Drawn& d : rig.Drawings())
            if (d.what.rfind("text:", 0) == 0) {
                shown += (shown.empty() ? "" : " ") + d.what.substr(5);
                EXPECT_NEAR(d.y, 0.5f, 0.02f);
            }
        EXPECT_EQ(shown, noMainMenu ? "The main menu cannot be shown: press Escape to end the game" : "");
        // The same frame on another screen says nothing of it.
        rig.device.ClearLog();
        rig.Show(frame, ScreenState::Options);
        rig.scene.Render(frame);
        EXPECT_EQ(rig.Texts(), std::vector<std::string>{"3"}) << noMainMenu;
    }
}

}  // namespace

// "Colour marks": every cell of a colour game, its next piece and the menus' falling pieces
// carry their colour's mark, drawn right after the cell where the cell is; the classic game
// and the option off draw none.
TEST(Render, ColourMarksFollowTheirCellsInTheColourGamesAndTheMenus) {
    struct Case {
        const char* what;
        ScreenState screen;
        GameKind kind;
        bool option;
        bool marked;
    };
    const Case cases[] = {
        {"colour game", ScreenState::Playing, GameKind::ColorBlocks, true, true},
        {"rotated colour game, paused", ScreenState::Paused, GameKind::RotatedColorBlocks, true, true},
        {"option off", ScreenState::Playing, GameKind::ColorBlocks, false, false},
        {"classic game", ScreenState::Playing, GameKind::Classic, true, false},
        {"menu decorations", ScreenState::MainMenu, GameKind::Classic, true, true},
    };
    for (const Case& k : cases) {
        SceneRig rig;
        rig.game.kind = k.kind;
        rig.game.gameIndex = static_cast<int>(k.kind) * 2;
        CellRecord settled;
        settled.x = 2, settled.y = 20, settled.colour = 4;
        rig.game.glass.settledCells.Append(settled);
        const int32_t next[4] = {1, 5, 6, -1};
        std::copy(next, next + 4, rig.game.nextColours);
        rig.game.nextKind = 3;
        rig.game.nextColour = 2;
        rig.game.piece.cellCount = 3;
        for (MenuDecoration& d : rig.scene.Decorations()) d = {3, 2, 0, 100, 0};
        SceneFrame frame = rig.Frame(k.screen);
        frame.colourMarks = k.option;
        ASSERT_EQ(rig.scene.Render(frame), kOk) << k.what;
        const std::vector<Drawn> draws = rig.MeshDraws();
        int cells = 0, marks = 0;
        for (size_t i = 0; i < draws.size(); ++i) {
            const std::string& w = draws[i].what;
            if (w.rfind("mesh:mark_", 0) == 0) {
                ++marks;
                // The mark of the cell drawn just before it, at the same place.
                ASSERT_GT(i, 0u) << k.what;
                const std::string cell = draws[i - 1].what;
                ASSERT_EQ(cell.rfind("mesh:cell_t3_", 0), 0u) << k.what << ": " << cell;
                EXPECT_EQ(cell.substr(13), w.substr(10)) << k.what << ": the mark of another colour";
                const Vec3 a = PlaceOf(draws[i - 1]), b = PlaceOf(draws[i]);
                EXPECT_NEAR(a.x, b.x, 1e-4f) << k.what;
                EXPECT_NEAR(a.y, b.y, 1e-4f) << k.what;
                EXPECT_NEAR(a.z, b.z, 1e-4f) << k.what;
            } else if (w.rfind("mesh:cell_", 0) == 0) {
                ++cells;
            }
        }
        EXPECT_GT(cells, 0) << k.what;
        EXPECT_EQ(marks, k.marked ? cells : 0) << k.what;
    }
}
