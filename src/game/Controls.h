// The player's keys and mouse. The message handler calls HandlePlayerControls (or the
// single rules) with each window message and the cursor's client x as read when the
// message is handled; UpdateGame polls the held keys once per frame of play.
#pragma once

#include "game/GameServices.h"
#include "game/GameState.h"
#include "system/WinMessage.h"

namespace lumora {

constexpr float kRepeatInterval = 0.025f;
constexpr float kRepeatFirstDelay = 0.225f;  // the interval plus 0.2 s
constexpr int kMouseDeadZone = 15;

// Held move-right then move-left keys (services.Keys()) with their own auto-repeat (key
// state as of the last message).
void PollHeldKeys(GameState& g, GameServices& services);
// Soft drop (a soft-drop key or the left button held, piece active and not entering) and
// hard drop.
void ApplyDropSpeed(GameState& g, const GameServices& services);

// Key-down messages while Playing: the bound turn and hard-drop keys, then the pause keys.
void HandleGameKey(GameState& g, GameServices& services, const WinMessage& msg);
// Mouse movement while Playing: steer toward the cursor, at most one column per message.
void HandleMouseMove(GameState& g, GameServices& services, const WinMessage& msg, int cursorX);
// Right button down while Playing: turn (classic) or cycle colours, when the piece is
// active. A paused or finished game's piece stays as it is.
void HandleRightButton(GameState& g, const GameServices& services, const WinMessage& msg);
// All three rules, in the message handler's order.
void HandlePlayerControls(GameState& g, GameServices& services, const WinMessage& msg, int cursorX);

}  // namespace lumora
