// Everything the rules call out to. The application hands in the real effect player,
// score table, music keeper, key state, clock and screen state; tests hand in a
// scripted one (HeadlessDriver.h), so no rule needs a window or a sound card.
#pragma once

#include <cstdint>

#include "game/GameState.h"
#include "game/KeyBindings.h"

namespace lumora {

class GameServices {
public:
    virtual ~GameServices() = default;

    // Options of the options screen: effect sounds and music on or off.
    virtual bool SoundOn() const = 0;
    virtual bool MusicOn() const = 0;
    // Plays effect 1..7. The rules call it only while SoundOn() (see PlaySound).
    virtual void PlayEffect(int effect) = 0;

    // The application's screen state.
    virtual ScreenState GetScreenState() const = 0;
    virtual void SetScreenState(ScreenState state) = 0;

    // The high-score tables: choose the table of a game, then offer a score; AddScore
    // answers whether the table took it (and then starts the name entry).
    virtual void SetTable(unsigned table) = 0;
    virtual bool AddScore(uint32_t score) = 0;

    // The music keeper: is a tune playing, start the next one of the playlist.
    virtual bool IsMusicPlaying() const = 0;
    virtual void PlayNextTune() = 0;

    // Key or mouse-button state as of the last message taken (virtual-key codes).
    virtual bool IsKeyDown(uint32_t virtualKey) const = 0;
    // System time in milliseconds.
    virtual uint32_t TimeMs() const = 0;
    // The keys of the player's choice; the game's own keys unless the application says else.
    virtual const KeyBindings& Keys() const {
        static const KeyBindings defaults = KeyBindings::Defaults();
        return defaults;
    }
};

// Plays an effect when effect sounds are on.
inline void PlaySound(GameServices& services, int effect) {
    if (services.SoundOn()) services.PlayEffect(effect);
}

}  // namespace lumora
