// Recording a game as it is played, and playing a recording again, through the one path of
// the rules: both stand between the rules and the services the application (or a headless
// driver) hands in. The recorder passes every call on and notes what the rules read (the
// system clock, the held keys) and the messages they took; the player answers those from
// the record and passes the rest on (effects, music, screen state), so a replay shows and
// sounds as the game did, and never enters a score in a table.
#pragma once

#include <cstdint>

#include "game/GameServices.h"
#include "game/GameState.h"
#include "game/ReplayFile.h"
#include "system/WinMessage.h"

namespace lumora {

// The screens of a game under way (the glass shown).
inline bool GameUnderWay(ScreenState s) {
    return s == ScreenState::Playing || s == ScreenState::Paused || s == ScreenState::GameOver;
}

class ReplayRecorder : public GameServices {
public:
    explicit ReplayRecorder(GameServices& inner) : inner_(inner) {}

    // Starts g's game (g.gameIndex) with StartGame, recording from here on: the seed is the
    // generator's state as the game begins, the look is the cells' look of the options.
    void Start(GameState& g, int blocksType);
    // UpdateGame for one frame, recorded; the recording stops when the game is over (the
    // screen has left the game's screens).
    void Frame(GameState& g, float time);
    // A message for the player's controls (HandlePlayerControls), recorded as the rules
    // take it: keys pressed in play, the pointer's pull on the piece, the right button.
    void Controls(GameState& g, const WinMessage& msg, int cursorX);
    // PauseGame and ResumeGame for the menus and the lost focus, recorded.
    void Pause(GameState& g);
    void Resume(GameState& g);
    // The pause menu ended the game: the recording stops with the game's score.
    void End(const GameState& g);

    bool Recording() const { return recording_; }
    // The record made (complete once Recording() is false).
    const ReplayRecord& Record() const { return record_; }

    // GameServices, passed on to the application's.
    bool SoundOn() const override { return inner_.SoundOn(); }
    bool MusicOn() const override { return inner_.MusicOn(); }
    void PlayEffect(int effect) override { inner_.PlayEffect(effect); }
    ScreenState GetScreenState() const override { return inner_.GetScreenState(); }
    void SetScreenState(ScreenState state) override { inner_.SetScreenState(state); }
    void SetTable(unsigned table) override { inner_.SetTable(table); }
    bool AddScore(uint32_t score) override { return inner_.AddScore(score); }
    bool IsMusicPlaying() const override { return inner_.IsMusicPlaying(); }
    void PlayNextTune() override { inner_.PlayNextTune(); }
    bool IsKeyDown(uint32_t virtualKey) const override;
    uint32_t TimeMs() const override;

private:
    void Note(ReplayEventType type, uint8_t key = 0);
    void Stop(const GameState& g);

    GameServices& inner_;
    ReplayRecord record_;
    bool recording_ = false;
    // The frame being recorded: what the rules read during it.
    mutable ReplayFrame frame_;
    mutable bool inFrame_ = false;
};

class ReplayPlayer : public GameServices {
public:
    explicit ReplayPlayer(GameServices& inner) : inner_(inner) {}

    // Takes a record and starts its game in g: the state carried over, the generator
    // seeded, StartGame at the recorded time.
    void Start(GameState& g, ReplayRecord record);
    // The messages before the next frame, then its UpdateGame; false when no frame is left
    // (the messages after the last frame are taken then).
    bool Frame(GameState& g);
    bool Done() const { return next_ >= record_.frames.size(); }
    uint32_t FramesPlayed() const { return next_; }
    const ReplayRecord& Record() const { return record_; }

    // GameServices: effects, music and screen passed on; clock and keys from the record;
    // the tables never see a replay's score.
    bool SoundOn() const override { return inner_.SoundOn(); }
    bool MusicOn() const override { return inner_.MusicOn(); }
    void PlayEffect(int effect) override { inner_.PlayEffect(effect); }
    ScreenState GetScreenState() const override { return inner_.GetScreenState(); }
    void SetScreenState(ScreenState state) override { inner_.SetScreenState(state); }
    void SetTable(unsigned) override {}
    bool AddScore(uint32_t) override { return false; }
    bool IsMusicPlaying() const override { return inner_.IsMusicPlaying(); }
    void PlayNextTune() override { inner_.PlayNextTune(); }
    bool IsKeyDown(uint32_t virtualKey) const override;
    uint32_t TimeMs() const override { return current_.timeMs; }

private:
    void TakeEvents(GameState& g, uint32_t frame);

    GameServices& inner_;
    ReplayRecord record_;
    size_t next_ = 0;       // the next frame to play
    size_t nextEvent_ = 0;  // the next event to take
    ReplayFrame current_;
};

// The key bit a virtual key is recorded under; 0 for a key the rules never hold.
uint8_t ReplayKeyBitOf(uint32_t virtualKey);

}  // namespace lumora
