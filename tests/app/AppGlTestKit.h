// The whole game shell drawing through the real GL device in an 800 x 600 window, on the
// built game folder (its menus, pictures, meshes and font), with every screen set up at a
// fixed time: the main menu, options, select game, high scores, the busiest play screen in
// each of the five block looks, pause and game over.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppTestKit.h"
#include "common/ScratchFolder.h"
#include "RenderGlTestKit.h"
#include "platform/MeshLoader.h"
#include "render/Scene.h"

namespace lumoratest {

using namespace lumora;

class GlFrame : public AppFrame {
public:
    explicit GlFrame(GlRenderDevice* device) : device_(device) {}
    ScriptedPlatform platform;
    bool FrameWindowed() const override { return true; }
    void SendCommand(uint32_t) override {}
    void CloseWindow() override {}
    intptr_t FrameMsgProc(const WinMessage&) override { return 0; }
    RenderDevice* FrameDevice() override { return device_; }
    PlatformServices& Platform() override { return platform; }
    void PresentNow() override {}
    void SetTypingCodePage(const std::string&) override {}

private:
    GlRenderDevice* device_;
};

struct ScreenCase {
    std::string name;
    ScreenState screen;
    int blocksType;            // for the play screens
    bool dynamicBack = true;   // the option "btnDynamicBack": the drifting background
};

inline std::vector<ScreenCase> AllScreens() {
    std::vector<ScreenCase> cases = {{"main menu", ScreenState::MainMenu, 2},
                                     {"options", ScreenState::Options, 2},
                                     {"select game", ScreenState::SelectGame, 2},
                                     {"high scores", ScreenState::HighScores, 2}};
    for (int look = 0; look < 5; ++look)
        cases.push_back({"busiest play, look " + std::to_string(look + 1), ScreenState::Playing, look});
    cases.push_back({"pause", ScreenState::Paused, 2});
    cases.push_back({"game over", ScreenState::GameOver, 2});
    cases.push_back({"main menu, still background", ScreenState::MainMenu, 2, false});
    cases.push_back({"busiest play, still background", ScreenState::Playing, 2, false});
    return cases;
}

// A scratch game folder of links to the built one (config.ini copied, no scores, no log).
class GlScreens {
public:
    bool Open(const std::string& builtGame, std::string& error, int width = GlWindow::kWidth,
              int height = GlWindow::kHeight) {
        namespace fs = std::filesystem;
        if (!window_.Open(width, height)) {
            error = window_.Error();
            return false;
        }
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(builtGame, ec)) {
            const std::string name = e.path().filename().string();
            if (name == "scores.ini" || name == "applog.htm") continue;
            const fs::path to = fs::path(folder_.Dir()) / name;
            if (name == "config.ini") fs::copy_file(e.path(), to, ec);
            else fs::create_symlink(e.path(), to, ec);
        }
        frame_ = std::make_unique<GlFrame>(&window_.Device());
        shell_ = std::make_unique<GameShell>(
            scores_, sprites_, *frame_, sound_,
            [](const std::string& path, MeshFile& out) { return LoadMeshFile(path, out); });
        shell_->LoadMenus();
        if (shell_->OneTimeSceneInit() < 0 || shell_->InitDeviceObjects() < 0) {
            error = "the shell did not start";
            return false;
        }
        shell_->Options().Set(Option::DynamicBack, 1);
        return true;
    }
    ~GlScreens() {
        if (shell_) shell_->DeleteDeviceObjects();
        shell_.reset();
    }

    // Puts the game in the case's screen with a full glass at a fixed time.
    void SetUp(const ScreenCase& c, float now) {
        GameState& g = shell_->Game();
        g.now = now;
        g.frameRate = 60;
        shell_->Options().Set(Option::BlocksType, c.blocksType);
        shell_->Options().Set(Option::DynamicBack, c.dynamicBack ? 1 : 0);
        shell_->Scene().SelectCellMeshes(c.blocksType);
        shell_->SetScreen(c.screen);
        if (c.screen == ScreenState::Playing || c.screen == ScreenState::Paused ||
            c.screen == ScreenState::GameOver)
            FillGlass(g);
        g.gameOverTime = now - 0.6f;
        frame_->platform.timeMs = static_cast<uint32_t>(now * 1000);
    }
    HRESULT_T Render() { return shell_->Render(); }

    lumoratest::GlWindow& Window() { return window_; }
    GlRenderDevice& Device() { return window_.Device(); }
    GameShell& Shell() { return *shell_; }

private:
    // Rows 2..20 full, a row fading out, a bar moving, the next piece, both bonus objects and
    // the level-up banner: the most the play screen ever draws at once.
    static void FillGlass(GameState& g) {
        g.kind = GameKind::Classic;
        g.fallSpeed = 1.8f;
        g.level = 7;
        g.score = 123456;
        g.lines = 321;
        g.elapsedSeconds = 725;
        g.glass.settledCells = {};
        g.glass.vanishingCells = {};
        for (int y = 2; y <= 20; ++y)
            for (int x = 1; x <= 12; ++x) {
                CellRecord cell;
                cell.x = x, cell.y = y, cell.colour = (x + y) % 7;
                g.glass.settledCells.Append(cell);
            }
        for (int x = 1; x <= 12; ++x) {
            CellRecord cell;
            cell.x = x, cell.y = 12, cell.colour = x % 7, cell.fadeProgress = 0.4f;
            g.glass.vanishingCells.Append(cell);
        }
        g.piece.cellCount = 4;
        g.piece.kind = 1;
        g.piece.active = true;
        for (int i = 0; i < 4; ++i) {
            g.piece.cells[i].x = 3 + i;
            g.piece.cells[i].y = 1;
            g.piece.cells[i].colour = 3;
            g.piece.cells[i].movingLeft = 1;
            g.piece.cells[i].moveLeftProgress = 0.5f;
        }
        g.nextKind = 6;
        g.nextColour = 2;
        g.bonusCells[PointsBonus] = {true, 4, 8, 0};
        g.bonusCells[ClearBonus] = {true, 9, 15, 0};
        g.levelAnim = 0.6f;
    }

    lumoratest::GlWindow window_;
    lumoratest::ScratchFolder folder_{"screens"};
    CScores scores_;
    CSpriteManager sprites_;
    std::unique_ptr<GlFrame> frame_;
    RecordingSound sound_;
    std::unique_ptr<GameShell> shell_;
};

}  // namespace lumoratest
