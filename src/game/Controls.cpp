// The player's keys and mouse.
#include "game/Controls.h"

#include "game/Rules.h"

namespace lumora {

namespace {

bool AnyKeyDown(const GameServices& services, KeyAction action) {
    for (uint32_t vk : services.Keys().Keys(action))
        if (services.IsKeyDown(vk)) return true;
    return false;
}

bool PieceObeys(const GameState& g) { return g.piece.active && !g.piece.entering; }

void TurnOrCycle(GameState& g) {
    if (g.kind == GameKind::Classic)
        RotatePiece(g);
    else
        CycleColours(g);
}

// One direction's auto-repeat while any of its keys is held: a move at once, the second
// after 0.225 s, then one every 0.025 s, never more than one per frame.
// A press seen since the last poll counts as the key held for this poll, so a tap that
// was let go before the frame still moves the piece once.
void PollArrow(GameState& g, const GameServices& services, KeyAction action, int32_t& count, float& lastTime,
               bool& pressed, void (*move)(GameState&)) {
    const bool held = AnyKeyDown(services, action);
    if (!held && !pressed) {
        count = 0;
        return;
    }
    if (pressed) count = 0;  // pressed afresh: a hold of its own starts
    const float since = g.now - lastTime;
    const bool due = (count == 1) ? since >= kRepeatFirstDelay : since >= kRepeatInterval;
    if (due) {
        count += 1;
        lastTime = g.now;
        pressed = false;
        move(g);
    }
    if (!held) count = 0;  // let go: the next press starts afresh
}
}  // namespace

void PollHeldKeys(GameState& g, GameServices& services) {
    PollArrow(g, services, KeyAction::MoveRight, g.rightRepeatCount, g.lastRightTime, g.rightPressed, MoveRight);
    PollArrow(g, services, KeyAction::MoveLeft, g.leftRepeatCount, g.lastLeftTime, g.leftPressed, MoveLeft);
}

void ApplyDropSpeed(GameState& g, const GameServices& services) {
    if (PieceObeys(g)) {
        const bool soft = AnyKeyDown(services, KeyAction::SoftDrop) || services.IsKeyDown(VK_LBUTTON);
        g.fallSpeed = soft ? g.dropSpeed / 2.0f : LevelFallSpeed(g.level);
    }
    if (g.piece.hardDrop) g.fallSpeed = g.dropSpeed;
}

void HandleGameKey(GameState& g, GameServices& services, const WinMessage& msg) {
    if (msg.message != WM_KEYDOWN || services.GetScreenState() != ScreenState::Playing) return;
    const uint32_t vk = static_cast<uint32_t>(msg.wParam);
    const std::optional<KeyAction> action = services.Keys().Pauses(vk) ? KeyAction::Pause : services.Keys().ActionOf(vk);
    if (!action) return;
    const bool repeat = (msg.lParam & (intptr_t{1} << 30)) != 0;
    if (PieceObeys(g)) {
        if (*action == KeyAction::Turn) TurnOrCycle(g);
        if (*action == KeyAction::HardDrop) g.piece.hardDrop = true;
        // The sideways keys move by polling; a fresh press is remembered for the next poll.
        if (*action == KeyAction::MoveRight && !repeat) g.rightPressed = true;
        if (*action == KeyAction::MoveLeft && !repeat) g.leftPressed = true;
    }
    // A pause key pauses on its press only: its repeats while held must not resume at once.
    if (*action == KeyAction::Pause && !repeat) PauseGame(g, services);
}

void HandleMouseMove(GameState& g, GameServices& services, const WinMessage& msg, int cursorX) {
    if (msg.message != WM_MOUSEMOVE || services.GetScreenState() != ScreenState::Playing) return;
    if (cursorX < g.pieceScreenX - kMouseDeadZone)
        MoveLeft(g);
    else if (cursorX > g.pieceScreenX + kMouseDeadZone)
        MoveRight(g);
}

void HandleRightButton(GameState& g, const GameServices& services, const WinMessage& msg) {
    if (msg.message != WM_RBUTTONDOWN || services.GetScreenState() != ScreenState::Playing) return;
    if (PieceObeys(g)) TurnOrCycle(g);
}

void HandlePlayerControls(GameState& g, GameServices& services, const WinMessage& msg, int cursorX) {
    HandleMouseMove(g, services, msg, cursorX);
    HandleRightButton(g, services, msg);
    HandleGameKey(g, services, msg);
}

}  // namespace lumora
