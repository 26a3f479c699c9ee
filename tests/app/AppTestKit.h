// A game without a window: a scripted frame and platform (pointer, keys, clock, sleeps),
// a recording device, recorded sound calls, and a temp game folder with six small menus
// whose buttons stand on a grid of spots, so a test clicks an action by its spot.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppFrame.h"
#include "app/AppSound.h"
#include "app/GameShell.h"
#include "common/ScratchFolderTest.h"
#include "common/ScriptedPlatform.h"
#include "files/Config.h"
#include "files/GamePath.h"
#include "files/Scores.h"
#include "device/RecordingDevice.h"
#include "ui/Menu.h"
#include "ui/MenuSounds.h"
#include "ui/SpriteManager.h"

namespace lumoratest {

using namespace lumora;

class ScriptedFrame : public AppFrame {
public:
    bool windowed = true;
    std::vector<uint32_t> commands;
    int closes = 0;
    int presents = 0;
    // How many draws and calls the device had recorded at each present: what was on the
    // screen then.
    std::vector<size_t> drawsAtPresent, callsAtPresent;
    std::vector<std::string> codePages;  // every typing code page set, in order
    std::vector<uint32_t> frameMessages;  // messages passed on to the frame
    static constexpr intptr_t kFrameResult = 4242;
    RecordingDevice device;
    lumoratest::ScriptedPlatform platform;

    ScriptedFrame() { platform.timeMs = 1000; }

    bool FrameWindowed() const override { return windowed; }
    void SendCommand(uint32_t command) override { commands.push_back(command); }
    void CloseWindow() override { ++closes; }
    intptr_t FrameMsgProc(const WinMessage& msg) override {
        frameMessages.push_back(msg.message);
        return kFrameResult;
    }
    void SetTypingCodePage(const std::string& page) override { codePages.push_back(page); }
    RenderDevice* FrameDevice() override { return &device; }
    PlatformServices& Platform() override { return platform; }
    void PresentNow() override {
        ++presents;
        drawsAtPresent.push_back(device.Draws().size());
        callsAtPresent.push_back(device.Calls().size());
    }
};

// The menus' sounds by the files played, in order.
class RecordingMenuSounds : public MenuSounds {
public:
    std::vector<std::string> played;
    int FindOrLoadSample(const char* name) override {
        files_.push_back(name);
        return static_cast<int>(files_.size()) - 1;
    }
    void PlaySample(int index, float) override { played.push_back(files_.at(static_cast<size_t>(index))); }

private:
    std::vector<std::string> files_;
};

// Every call as a line: "InitEffects", "LoadEffect Sound\\fall.wav", "EffectsVolume 1", ...
class RecordingSound : public AppSound {
public:
    std::vector<std::string> calls;
    bool musicPlaying = false;
    RecordingMenuSounds menus;

    void InitSampleManager() override { calls.push_back("InitSampleManager"); }
    void SetEffectsVolume(float v) override { calls.push_back("EffectsVolume " + Num(v)); }
    void SetMusicVolume(float v) override { calls.push_back("MusicVolume " + Num(v)); }
    void FreeSampleManager() override { calls.push_back("FreeSampleManager"); }
    MenuSounds& Menus() override { return menus; }
    void InitEffects() override { calls.push_back("InitEffects"); }
    void LoadEffect(const char* file) override { calls.push_back(std::string("LoadEffect ") + file); }
    void PlayEffect(int effect) override { calls.push_back("PlayEffect " + std::to_string(effect)); }
    void FreeEffects() override { calls.push_back("FreeEffects"); }
    void InitMidi() override { calls.push_back("InitMidi"); }
    void AddTune(const char* file) override { calls.push_back(std::string("AddTune ") + file); }
    void StopMusic() override {
        calls.push_back("StopMusic");
        musicPlaying = false;
    }
    bool IsMusicPlaying() override { return musicPlaying; }
    void PlayNextTune(bool musicOn, RandomSource&) override {
        calls.push_back(musicOn ? "PlayNextTune on" : "PlayNextTune off");
    }
    void ClearPlaylist() override { calls.push_back("ClearPlaylist"); }
    void CloseMidi() override { calls.push_back("CloseMidi"); }

    int Count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += (c == call);
        return n;
    }

private:
    static std::string Num(float v) {
        std::ostringstream s;
        s << v;
        return s.str();
    }
};

// Spots: index k is the square centred at (0.1 + 0.2 * (k % 5), 0.1 + 0.2 * (k / 5)) of
// size 0.1 x 0.1 client fractions; on 800 x 600 its centre pixel is Spot(k).
inline void SpotPixel(int k, int& x, int& y) {
    x = static_cast<int>((0.1f + 0.2f * static_cast<float>(k % 5)) * 800.0f);
    y = static_cast<int>((0.1f + 0.2f * static_cast<float>(k / 5)) * 600.0f);
}

struct TestButton {
    int spot;
    const char* name;
    const char* action;  // "" for none
    bool checkable;
};

inline std::string MenuXml(const std::vector<TestButton>& buttons,
                           const std::vector<std::string>& texts = {}) {
    std::ostringstream x;
    x << "<Screen xc=\"0.5\" yc=\"0.5\" width=\"1\" height=\"1\">\n";
    for (const auto& b : buttons) {
        x << "  <Button name=\"" << b.name << "\" xc=\"" << 0.1f + 0.2f * (b.spot % 5)
          << "\" yc=\"" << 0.1f + 0.2f * (b.spot / 5)
          << "\" width=\"0.1\" height=\"0.1\" outImg=\"b.png\"";
        if (b.checkable) x << " outImgChecked=\"c.png\"";
        if (b.action[0] != '\0') x << " action=\"" << b.action << "\"";
        x << "/>\n";
    }
    for (const auto& t : texts) x << "  " << t << "\n";
    x << "</Screen>\n";
    return x.str();
}

// Spots of the actions in the test menus. Some spots line up across menus on purpose:
// main menu "procOptions" lies on the options menu's "btnSound"; select-game "procStart3"
// lies on the in-game menu's probe button, which has no action and only toggles; the
// pause menu's "procResume" lies on a second probe.
namespace spot {
constexpr int NewGame = 0, Options = 1, HighScores = 2, Exit = 3, Help = 4;
constexpr int CloseHelp = 7;
constexpr int FullScreen = 0, Sound = 1, Music = 2, DynamicBack = 3, BlocksType = 4, CloseOptions = 5;
constexpr int Start1 = 0, CloseSelect = 6;
constexpr int Clear = 0, CloseScores = 1, Previous = 2, Next = 3;
constexpr int Yes = 7, No = 8;  // the question before Clear
constexpr int Resume = 0, End = 1;
constexpr int Probe = 2, Pause = 9;
constexpr int Controls = 6, ColourMarks = 8;  // on the options menu
// The Controls screen: the six rows in action order, then Defaults and Back.
constexpr int BindMoveLeft = 0, BindTurn = 2, BindPause = 5, Defaults = 6, CloseControls = 7;
}  // namespace spot

class ShellFixture : public lumoratest::ScratchFolderTest {
protected:
    ShellFixture() : ScratchFolderTest("app") {}
    void SetUp() override {
        ScratchFolderTest::SetUp();
        WriteMenus();
    }
    void TearDown() override {
        shell_.reset();
        ScratchFolderTest::TearDown();
    }

    void WriteMenus() {
        Put("menu-main.xml", MenuXml({{spot::NewGame, "btnNew", "procNewGame", false},
                                      {spot::Options, "btnOptions", "procOptions", false},
                                      {spot::HighScores, "btnScores", "procHighScores", false},
                                      {spot::Exit, "btnExit", "procExit", false},
                                      {spot::Help, "btnHelp", "procHelp", false}}));
        Put("menu-help.xml", MenuXml({{spot::CloseHelp, "btnClose", "procClose", false}}));
        Put("menu-options.xml",
            MenuXml({{spot::FullScreen, "btnFullScreen", "procFullScreenMode", true},
                     {spot::Sound, "btnSound", "procSoundMode", true},
                     {spot::Music, "btnMusic", "procMusicMode", true},
                     {spot::DynamicBack, "btnDynamicBack", "procDynamicBack", true},
                     {spot::BlocksType, "btnBlocks", "procBlocksType", false},
                     {spot::CloseOptions, "btnClose", "procClose", false},
                     {spot::Controls, "btnControls", "procControls", false},
                     {spot::ColourMarks, "btnColourMarks", "procColourMarks", true}}));
        static const char* kBinds[6] = {"procBindMoveLeft", "procBindMoveRight", "procBindTurn",
                                        "procBindSoftDrop", "procBindHardDrop",  "procBindPause"};
        std::vector<TestButton> controls;
        for (int i = 0; i < 6; ++i) controls.push_back({i, "btnBind", kBinds[i], false});
        controls.push_back({spot::Defaults, "btnDefaults", "procDefaults", false});
        controls.push_back({spot::CloseControls, "btnClose", "procClose", false});
        Put("menu-controls.xml", MenuXml(controls));
        std::vector<TestButton> select;
        static const char* kStarts[6] = {"procStart1", "procStart2", "procStart3",
                                         "procStart4", "procStart5", "procStart6"};
        for (int i = 0; i < 6; ++i) select.push_back({spot::Start1 + i, "btnStart", kStarts[i], false});
        select.push_back({spot::CloseSelect, "btnClose", "procClose", false});
        Put("menu-selectgame.xml", MenuXml(select));
        Put("menu-highscores.xml", MenuXml({{spot::Clear, "btnClear", "procClear", false},
                                            {spot::CloseScores, "btnClose", "procClose", false},
                                            {spot::Previous, "btnPrev", "procPrevious", false},
                                            {spot::Next, "btnNext", "procNext", false}}));
        Put("menu-confirm.xml", MenuXml({{spot::Yes, "btnYes", "procYes", false},
                                         {spot::No, "btnNo", "procNo", false}}));
        Put("menu-pause.xml", MenuXml({{spot::Resume, "btnResume", "procResume", false},
                                       {spot::End, "btnEnd", "procEnd", false}}));
        Put("menu-ingame.xml", MenuXml({{spot::Resume, "btnProbe0", "", true},
                                        {spot::Probe, "btnProbe", "", true},
                                        {spot::Pause, "btnPause", "procPause", false}}));
    }

    // Builds the shell and loads its menus (the application's constructor).
    void Build() {
        shell_ = std::make_unique<GameShell>(scores_, sprites_, frame_, sound_,
                                             [](const std::string&, MeshFile&) { return false; });
        shell_->LoadMenus();
    }
    // Constructor, OneTimeSceneInit and InitDeviceObjects, as Create runs them.
    void Start() {
        Build();
        ASSERT_GE(shell_->OneTimeSceneInit(), 0);
        ASSERT_GE(shell_->InitDeviceObjects(), 0);
        sound_.calls.clear();
    }

    intptr_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) {
        WinMessage msg;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        return shell_->MsgProc(msg);
    }
    // A left click at a spot: the pointer is read from the platform, not the message. The
    // clock moves on by a second first, as between a player's clicks: no click is taken
    // for the second half of a double-click.
    void Click(int k) {
        frame_.platform.timeMs += 1000;
        QuickClick(k);
    }
    // A click at once, the clock as it is.
    void QuickClick(int k) {
        SpotPixel(k, frame_.platform.cursorX, frame_.platform.cursorY);
        Send(WM_LBUTTONDOWN, 1, 0);
    }
    void Key(uint32_t vk) { Send(WM_KEYDOWN, vk, 0); }
    void Frame(float t) { shell_->FrameMove(t); }
    ScreenState Screen() const { return shell_->Screen(); }
    GameState& Game() { return shell_->Game(); }

    std::string Config(const char* section, const char* key) const {
        char out[255] = {};
        ReadConfigString(section, key, out);
        return out;
    }

    // The shell's menus by the files' order: main, options, select game, high scores,
    // pause, in-game.
    struct ShellMenus {
        ShellFixture& fixture;
        CMenu& operator[](int i) const {
            static constexpr ScreenState kScreens[6] = {ScreenState::MainMenu,   ScreenState::Options,
                                                        ScreenState::SelectGame, ScreenState::HighScores,
                                                        ScreenState::Paused,     ScreenState::Playing};
            return *fixture.shell_->MenuOfScreen(kScreens[i]);
        }
    } menus_{*this};
    CMenu& mainMenu() { return menus_[0]; }
    CMenu& optionsMenu() { return menus_[1]; }
    CMenu& inGameMenu() { return menus_[5]; }
    CScores scores_;
    CSpriteManager sprites_;
    ScriptedFrame frame_;
    RecordingSound sound_;
    std::unique_ptr<GameShell> shell_;
};

}  // namespace lumoratest
