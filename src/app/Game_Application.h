// The game's application class: the SDL frame with the game's hooks. Each hook goes to
// the GameShell, which holds the game's logic; this class answers the shell's questions
// to the frame (windowed flag, device, posted commands, presentation).
#pragma once

#include <memory>

#include "app/AppFrame.h"
#include "app/AppSound.h"
#include "app/GameShell.h"
#include "platform/D3DApp.h"

namespace lumora {

class CScores;

class CMidi;
class CSpriteManager;

class Game_Application : public CD3DApplication, public AppFrame {
public:
    // Sets the frame's settings. The menus load in OneTimeSceneInit, and the window then
    // starts in the mode last chosen.
    // The MIDI player and the sprite manager are only remembered here: they are built
    // after the application.
    Game_Application(CScores& scores, CMidi& midi, CSpriteManager& sprites);
    ~Game_Application() override;

    HRESULT_T OneTimeSceneInit() override;
    HRESULT_T InitDeviceObjects() override;
    HRESULT_T DeleteDeviceObjects() override;
    HRESULT_T Render() override;
    HRESULT_T FrameMove(float appTimeSeconds) override;
    HRESULT_T FinalCleanup() override;
    intptr_t MsgProc(const WinMessage& msg) override;

    GameShell& Shell() { return shell_; }

    // ---- AppFrame ----
    bool FrameWindowed() const override { return IsWindowed(); }
    void SendCommand(uint32_t command) override;
    void CloseWindow() override;
    intptr_t FrameMsgProc(const WinMessage& msg) override;
    void SetTypingCodePage(const std::string& codePage) override { SetCodePage(codePage); }
    RenderDevice* FrameDevice() override { return Device(); }
    PlatformServices& Platform() override { return *this; }
    void PresentNow() override;

private:
    std::unique_ptr<AppSound> sound_;
    GameShell shell_;
};

}  // namespace lumora
