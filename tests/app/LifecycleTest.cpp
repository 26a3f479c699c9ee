// Start-up and shutdown: what OneTimeSceneInit, InitDeviceObjects, DeleteDeviceObjects and
// FinalCleanup do, in their order.
#include "AppTestKit.h"

#include <algorithm>

#include "files/Language.h"
#include "game/Rules.h"
#include "render/Scene.h"
#include "render/SceneObjects.h"

namespace lumoratest {
namespace {

class LifecycleTest : public ShellFixture {};

TEST_F(LifecycleTest, FirstStartWritesLanguageLogAndEmptyScores) {
    Put("applog.htm", "old session");
    Build();
    ASSERT_GE(shell_->OneTimeSceneInit(), 0);

    EXPECT_EQ(Config("LANGUAGE", "Name"), "ENGLISH");
    const std::string log = Get("applog.htm");
    EXPECT_EQ(log.find("old session"), std::string::npos) << "a new log file is started";
    const size_t session = log.find("*** SESSION STARTED ***");
    ASSERT_NE(session, std::string::npos);
    EXPECT_GT(session, 0u) << "the separator comes first";

    ASSERT_TRUE(Exists("scores.ini"));
    CScores stored;
    ASSERT_TRUE(stored.LoadScores());
    for (int t = 0; t < CScores::kTables; ++t) EXPECT_EQ(stored.GetEntry(t, 0).score, 0u);

    EXPECT_EQ(shell_->Screen(), ScreenState::MainMenu);
    EXPECT_EQ(shell_->Game().gameIndex, 1);
    EXPECT_GE(shell_->Game().backgroundIndex, 0);
    EXPECT_LE(shell_->Game().backgroundIndex, 2);
    EXPECT_EQ(sound_.calls, std::vector<std::string>{"ClearPlaylist"});
}

TEST_F(LifecycleTest, StoredSettingsAreKept) {
    Put("config.ini",
        "[LANGUAGE]\nName=GERMAN\n[OPTIONS]\nbtnMusic=1\nbtnSound=0\nbtnDynamicBack=1\n"
        "btnBlocksType=4\nbtnFullScreen=1\n");
    Build();
    EXPECT_FALSE(shell_->StartsWindowed()) << "full screen was the last choice";
    ASSERT_GE(shell_->OneTimeSceneInit(), 0);
    EXPECT_EQ(Config("LANGUAGE", "Name"), "GERMAN");
    EXPECT_STREQ(GetLanguageName(), "GERMAN");
    EXPECT_TRUE(shell_->Options().IsOn(Option::Music));
    EXPECT_FALSE(shell_->Options().IsOn(Option::Sound));
    EXPECT_TRUE(shell_->Options().IsOn(Option::DynamicBack));
    EXPECT_EQ(shell_->Options().Get(Option::BlocksType), 4);
}

TEST_F(LifecycleTest, DefaultsWithoutSettings) {
    Build();
    EXPECT_TRUE(shell_->StartsWindowed());
    ASSERT_GE(shell_->OneTimeSceneInit(), 0);
    EXPECT_EQ(shell_->Options().Get(Option::BlocksType), 2);
    EXPECT_FALSE(shell_->Options().IsOn(Option::Music));
}

TEST_F(LifecycleTest, ExistingScoresAreLoadedNotOverwritten) {
    {
        CScores earlier;
        earlier.SetTable(5);
        ASSERT_TRUE(earlier.AddScore(4321));
        earlier.SaveScores();
    }
    Build();
    ASSERT_GE(shell_->OneTimeSceneInit(), 0);
    EXPECT_EQ(scores_.GetEntry(5, 0).score, 4321u);
}

TEST_F(LifecycleTest, SoundSystemsStartOnlyOnTheFirstDeviceBuild) {
    Build();
    ASSERT_GE(shell_->OneTimeSceneInit(), 0);
    sound_.calls.clear();
    ASSERT_GE(shell_->InitDeviceObjects(), 0);
    // Sound effects are off in this folder: silent from the first frame.
    const std::vector<std::string> expected = {
        "InitSampleManager",         "EffectsVolume 0",           "InitEffects",
        "LoadEffect Sound\\action.wav", "LoadEffect Sound\\fill.wav",
        "LoadEffect Sound\\fall.wav",   "LoadEffect Sound\\gameover.wav",
        "LoadEffect Sound\\bonus.wav",  "LoadEffect Sound\\getbonus.wav",
        "LoadEffect Sound\\level.wav",  "InitMidi",
        "AddTune Sound\\music_1.mid",   "AddTune Sound\\music_2.mid",
        "AddTune Sound\\music_3.mid",   "AddTune Sound\\music_4.mid",
        "AddTune Sound\\music_5.mid"};
    EXPECT_EQ(sound_.calls, expected);
    EXPECT_TRUE(shell_->SoundStarted());

    // A device rebuild (Alt+Enter): the loading screen and its wait again, no sound start.
    sound_.calls.clear();
    ASSERT_GE(shell_->DeleteDeviceObjects(), 0);
    ASSERT_GE(shell_->InitDeviceObjects(), 0);
    EXPECT_TRUE(sound_.calls.empty());
    EXPECT_EQ(frame_.platform.sleeps, (std::vector<uint32_t>{2000, 2000}));
    EXPECT_EQ(frame_.presents, 2);
}

// The sound option read from config.ini governs the menus' sounds from the first frame:
// off silences the sample manager's effects, on keeps the stored effect volume.
TEST_F(LifecycleTest, StoredSoundOptionSetsTheMenuSoundsAtStart) {
    for (const char* sound : {"0", "1"}) {
        Put("config.ini", std::string("[OPTIONS]\nbtnSound=") + sound + "\nSfxVolume=0.5\n");
        Build();
        ASSERT_GE(shell_->OneTimeSceneInit(), 0);
        sound_.calls.clear();
        ASSERT_GE(shell_->InitDeviceObjects(), 0);
        const bool silenced = std::find(sound_.calls.begin(), sound_.calls.end(), "EffectsVolume 0") !=
                              sound_.calls.end();
        EXPECT_EQ(silenced, std::string(sound) == "0") << "btnSound=" << sound;
        const bool anyVolume = std::any_of(sound_.calls.begin(), sound_.calls.end(), [](const std::string& c) {
            return c.rfind("EffectsVolume", 0) == 0;
        });
        EXPECT_EQ(anyVolume, silenced) << "btnSound=" << sound << ": the stored volume is left alone";
    }
}

// The loading picture stays two seconds from when it is shown; the loading is part of them:
// the wait afterwards is what is left, nothing once loading took longer.
TEST_F(LifecycleTest, LoadingCountsIntoTheTwoSecondWait) {
    struct Case { uint32_t msPerReading; uint32_t longestSleep; } cases[] = {
        {0, 2000}, {700, 1300}, {2500, 0}};
    for (const Case& c : cases) {
        frame_.platform.sleeps.clear();
        frame_.platform.msPerReading = c.msPerReading;
        Start();
        frame_.platform.msPerReading = 0;
        ASSERT_EQ(frame_.platform.sleeps.size(), 1u) << c.msPerReading;
        EXPECT_LE(frame_.platform.sleeps[0], c.longestSleep) << c.msPerReading;
        if (c.msPerReading == 0) {
            EXPECT_EQ(frame_.platform.sleeps[0], 2000u);
        }
        if (c.msPerReading == 700) {
            EXPECT_GT(frame_.platform.sleeps[0], 0u);
        }
        shell_->DeleteDeviceObjects();
        shell_.reset();
    }
}

// With time left in the loading wait, the first frame is drawn unseen within it: the frame
// shown after the wait reads no picture, not even the lit look of the button under the
// pointer; only the loading screen was shown; the generator the frame picks the menu
// decorations with is where it was. With no time left the wait is not drawn out: the first
// frame shown loads its pictures itself.
TEST_F(LifecycleTest, TheFirstFrameIsMadeReadyWithinTheLoadingWait) {
    Put("menu-main.xml",
        "<Screen bgImage=\"panel.tga\" xc=\"0.5\" yc=\"0.5\" width=\"1\" height=\"1\">\n"
        "  <Button name=\"btnNew\" xc=\"0.1\" yc=\"0.1\" width=\"0.1\" height=\"0.1\" "
        "outImg=\"out.tga\" overImg=\"over.tga\" action=\"procNewGame\"/>\n</Screen>\n");
    struct Case { uint32_t msPerReading; bool ready; } cases[] = {{0, true}, {300, true}, {2500, false}};
    for (const Case& c : cases) {
        frame_.device.ClearLog();
        frame_.presents = 0;
        frame_.platform.msPerReading = c.msPerReading;
        Build();
        ASSERT_GE(shell_->OneTimeSceneInit(), 0);
        const uint32_t generator = Game().random.State();
        ASSERT_GE(shell_->InitDeviceObjects(), 0);
        frame_.platform.msPerReading = 0;
        EXPECT_EQ(frame_.presents, 1) << c.msPerReading << ": only the loading screen was shown";
        EXPECT_EQ(Game().random.State(), generator) << c.msPerReading;
        for (const MenuDecoration& d : shell_->Scene().Decorations()) EXPECT_EQ(d.kind, 0);

        // The pointer rests on the button as the menu comes.
        SpotPixel(spot::NewGame, frame_.platform.cursorX, frame_.platform.cursorY);
        Send(WM_MOUSEMOVE);
        const size_t before = frame_.device.CountOf(CallKind::CreateTextureFromFile);
        Frame(0.0f);
        ASSERT_GE(shell_->Render(), 0);
        const size_t loaded = frame_.device.CountOf(CallKind::CreateTextureFromFile) - before;
        if (c.ready) {
            EXPECT_EQ(loaded, 0u) << c.msPerReading;
        } else {
            EXPECT_GT(loaded, 0u) << c.msPerReading;
        }
        shell_->DeleteDeviceObjects();
        shell_.reset();
    }
}

// A font whose glyphs cover the loading text, each half a cell wide; no "Loading..." key,
// so the loading screen shows the text.
constexpr const char* kGlyphTable =
    "[ENGLISH]\nSymbolList=Loadign.\nLine01_Width=8,8,8,8,8,8,8,8\n";

TEST_F(LifecycleTest, DeviceSettingsAndCamera) {
    Put("language.ini", kGlyphTable);
    Start();
    ASSERT_FALSE(frame_.device.Draws().empty()) << "the loading text was drawn";
    const DeviceState& s = frame_.device.State();
    EXPECT_EQ(s.Get(RenderState::ZEnable), 1u) << "put back after the loading screen";
    EXPECT_EQ(s.Get(RenderState::Lighting), 1u) << "put back after the loading screen";
    EXPECT_EQ(s.Get(RenderState::ZFunc), CmpLessEqual);
    EXPECT_EQ(s.Get(RenderState::DitherEnable), 1u);
    EXPECT_EQ(s.Get(RenderState::ColorVertex), 0u);
    EXPECT_EQ(s.Get(RenderState::SrcBlend), BlendOne);
    EXPECT_EQ(s.Get(RenderState::DestBlend), BlendInvSrcColor);
    EXPECT_EQ(s.Get(TextureStageState::MipFilter), MipNone);
    EXPECT_EQ(s.Get(TextureStageState::MagFilter), TexLinear);
    EXPECT_EQ(s.Get(TextureStageState::MinFilter), TexLinear);
    // The eye at z = -5 looking along +z: a point on the axis at z = 22 lies 27 ahead.
    float p[4];
    TransformPoint(s.view, Vec3{0, 0, 22}, p);
    EXPECT_NEAR(p[0], 0.0f, 1e-4f);
    EXPECT_NEAR(p[2], 27.0f, 1e-4f);
}

TEST_F(LifecycleTest, FailingDeviceCallEndsTheDeviceBuild) {
    Build();
    ASSERT_GE(shell_->OneTimeSceneInit(), 0);
    frame_.device.SetFailure(CallKind::Clear, true);
    EXPECT_LT(shell_->InitDeviceObjects(), 0);
    EXPECT_TRUE(frame_.platform.sleeps.empty());
}

TEST_F(LifecycleTest, LoadingScreenShowsThePictureTheLanguageNames) {
    uint64_t (*const clocks[])() = {[] { return uint64_t{0}; }, [] { return uint64_t{1} << 40; }};
    for (int start = 0; start < 2; ++start) {
        const char* picture = start == 0 ? "Graphics\\loading.bmp" : "Graphics\\loading.tga";
        Put("language.ini", std::string("[ENGLISH]\nLoading...=") + picture + "\n");
        SetLanguageClock(clocks[start]);  // the second start comes long after the first
        frame_.device.ClearLog();
        Build();
        ASSERT_GE(shell_->OneTimeSceneInit(), 0);
        ASSERT_GE(shell_->InitDeviceObjects(), 0);
        const auto created = frame_.device.CallsOf(CallKind::CreateTextureFromFile);
        ASSERT_FALSE(created.empty());
        EXPECT_EQ(created[0].path, picture);
        // Drawn over the whole client area.
        ASSERT_FALSE(frame_.device.Draws().empty());
        const DrawRecord& d = frame_.device.Draws()[0];
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (uint32_t i = 0; i < d.VertexCount(); ++i) {
            const Vec3 v = d.Position(i);
            minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        }
        EXPECT_NEAR(minX, -0.5f, 0.01f) << picture;
        EXPECT_NEAR(maxX, 799.5f, 0.01f);
        EXPECT_NEAR(minY, -0.5f, 0.01f);
        EXPECT_NEAR(maxY, 599.5f, 0.01f);
        shell_->DeleteDeviceObjects();
        shell_.reset();
    }
    SetLanguageClock(nullptr);
}

// Without a picture name the fixed words are shown, whatever else the language gives:
// no translation and no other picture (".png" does not name a loading picture).
TEST_F(LifecycleTest, LoadingTextIsTheFixedWords) {
    for (const char* value : {"", "Bitte warten", "Graphics\\wait.png"}) {
        std::string ini = kGlyphTable;
        if (value[0] != '\0') ini += std::string("Loading...=") + value + "\n";
        Put("language.ini", ini);
        frame_.device.ClearLog();
        frame_.drawsAtPresent.clear();
        frame_.callsAtPresent.clear();
        Start();
        // What the loading screen showed: the device's record up to its present.
        ASSERT_EQ(frame_.callsAtPresent.size(), 1u) << value;
        const auto& calls = frame_.device.Calls();
        for (size_t i = 0; i < frame_.callsAtPresent[0]; ++i) {
            if (calls[i].kind == CallKind::CreateTextureFromFile) {
                EXPECT_EQ(calls[i].path, kFontFile) << value;
            }
        }

        const std::string glyphs = "Loadign.", words = "Loading...";
        const std::vector<DrawRecord> draws(frame_.device.Draws().begin(),
                                            frame_.device.Draws().begin() +
                                                static_cast<std::ptrdiff_t>(frame_.drawsAtPresent[0]));
        ASSERT_EQ(draws.size(), words.size()) << value;
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f;
        for (size_t i = 0; i < draws.size(); ++i) {
            float u = 0, v = 0;
            draws[i].TexCoord(0, u, v);
            EXPECT_FLOAT_EQ(u, static_cast<float>(glyphs.find(words[i])) / 16) << value << i;
            EXPECT_EQ(draws[i].Diffuse(0), kLoadingTextColour);
            for (uint32_t k = 0; k < draws[i].VertexCount(); ++k) {
                const Vec3 p = draws[i].Position(k);
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y);
            }
        }
        EXPECT_NEAR((minX + maxX) / 2, 399.5f, 0.01f) << "centred at half the width";
        EXPECT_NEAR(minY, 299.5f, 0.01f) << "top at half the height";
        shell_->DeleteDeviceObjects();
        shell_.reset();
    }
}

TEST_F(LifecycleTest, DeleteReleasesEveryTexture) {
    Put("language.ini", "[ENGLISH]\nLoading...=Graphics\\loading.bmp\n");
    Start();
    ASSERT_GT(frame_.device.LiveTextureCount(), 0u);
    ASSERT_GE(shell_->DeleteDeviceObjects(), 0);
    EXPECT_EQ(frame_.device.LiveTextureCount(), 0u);
    EXPECT_EQ(sprites_.TextureCount(), 0u);
}

TEST_F(LifecycleTest, FinalCleanupShutsTheSoundDownInOrder) {
    Start();
    ASSERT_GE(shell_->DeleteDeviceObjects(), 0);
    ASSERT_GE(shell_->FinalCleanup(), 0);
    EXPECT_EQ(sound_.calls,
              (std::vector<std::string>{"CloseMidi", "FreeEffects", "FreeSampleManager"}));
}

// The rules reach the application through its services: the game-over pause ends in
// the table of the game being played, effects follow the sound option.
TEST_F(LifecycleTest, GameOverOffersTheScoreToTheGamesTable) {
    struct Case {
        int score;
        ScreenState after;
    } cases[] = {{300, ScreenState::HighScores}, {0, ScreenState::MainMenu}};
    for (const auto& c : cases) {
        Start();
        scores_.ClearAll();
        GameState& g = shell_->Game();
        g.gameIndex = 4;
        g.score = c.score;
        g.gameOverTime = 10.0f;
        shell_->SetScreen(ScreenState::GameOver);
        shell_->FrameMove(12.5f);
        EXPECT_EQ(shell_->Screen(), ScreenState::GameOver) << "exactly 2.5 s is still the pause";
        shell_->FrameMove(12.6f);
        EXPECT_EQ(shell_->Screen(), c.after) << c.score;
        EXPECT_EQ(scores_.GetCurrentTable(), 4);
        EXPECT_EQ(scores_.GetEntry(4, 0).score, static_cast<uint32_t>(c.score));
        EXPECT_EQ(scores_.IsNameEntryActive(), c.score > 0);
    }
}

TEST_F(LifecycleTest, EffectsPlayOnlyWithTheSoundOption) {
    for (bool on : {true, false}) {
        Start();
        shell_->Options().Set(Option::Sound, on ? 1 : 0);
        StartGame(shell_->Game(), shell_->Services());
        EXPECT_EQ(sound_.Count("PlayEffect 1"), on ? 1 : 0);
    }
}

TEST_F(LifecycleTest, EveryScreenRendersOnTheRecordingDevice) {
    Start();
    for (int s = 0; s <= 6; ++s) {
        shell_->SetScreen(static_cast<ScreenState>(s));
        frame_.device.ClearLog();
        EXPECT_GE(shell_->Render(), 0) << "screen " << s;
        EXPECT_EQ(frame_.device.CountOf(CallKind::BeginScene), 1u);
        EXPECT_EQ(frame_.device.CountOf(CallKind::EndScene), 1u);
    }
}

}  // namespace
}  // namespace lumoratest
