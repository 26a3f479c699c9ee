// The game's hooks on the SDL frame.
#include "app/Game_Application.h"

#include "platform/MeshLoader.h"

namespace lumora {

Game_Application::Game_Application(CScores& scores, CMidi& midi, CSpriteManager& sprites)
    : sound_(MakeSystemSound(midi)),
      shell_(scores, sprites, *this, *sound_,
             [](const std::string& path, MeshFile& out) { return LoadMeshFile(path, out); }) {
    m_windowTitle = "Lumora 2008";
    m_clientWidth = 800;
    m_clientHeight = 600;
    m_useDepthBuffer = true;
    m_showCursor = true;
}

Game_Application::~Game_Application() = default;

// The menus are loaded in the shell's OneTimeSceneInit, after the log has begun; the window,
// made after it, takes the mode the options menu holds.
HRESULT_T Game_Application::OneTimeSceneInit() {
    const HRESULT_T result = shell_.OneTimeSceneInit();
    m_windowed = shell_.StartsWindowed();
    return result;
}
HRESULT_T Game_Application::InitDeviceObjects() { return shell_.InitDeviceObjects(); }
HRESULT_T Game_Application::DeleteDeviceObjects() { return shell_.DeleteDeviceObjects(); }
HRESULT_T Game_Application::Render() { return shell_.Render(); }
HRESULT_T Game_Application::FrameMove(float appTimeSeconds) {
    return shell_.FrameMove(appTimeSeconds);
}
HRESULT_T Game_Application::FinalCleanup() { return shell_.FinalCleanup(); }
intptr_t Game_Application::MsgProc(const WinMessage& msg) { return shell_.MsgProc(msg); }

// Posted rather than handled at once, so the message being handled finishes its steps
// before the window changes mode or closes.
void Game_Application::SendCommand(uint32_t command) {
    WinMessage msg;
    msg.message = WM_COMMAND;
    msg.wParam = command;
    PostWinMessage(msg);
}

void Game_Application::CloseWindow() {
    WinMessage msg;
    msg.message = WM_CLOSE;
    PostWinMessage(msg);
}

intptr_t Game_Application::FrameMsgProc(const WinMessage& msg) {
    return CD3DApplication::MsgProc(msg);
}

// The device draws straight into the window's framebuffer, so showing the loading screen
// is one buffer swap.
void Game_Application::PresentNow() {
    Present();
}

}  // namespace lumora
