// A driver that plays the rules without a window: scripted services (effects recorded,
// key states set by the script, a clock that follows the frames, a score table that takes
// any positive score) and a frame loop of UpdateGame then AdvanceAnimations.
// Tests and benchmarks of every room may use it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "game/GameServices.h"
#include "game/GameState.h"

namespace lumora {

class ScriptedServices : public GameServices {
public:
    bool soundOn = true;
    bool musicOn = false;
    ScreenState screen = ScreenState::MainMenu;
    std::vector<int> effects;     // every effect played, in order
    unsigned table = 0;           // last SetTable
    std::vector<uint32_t> offeredScores;
    bool tableTakesScores = true; // a positive score enters the table
    bool musicPlaying = false;
    int tunesStarted = 0;
    bool keys[256] = {};
    uint32_t timeMs = 0;
    KeyBindings keyBindings = KeyBindings::Defaults();

    bool SoundOn() const override { return soundOn; }
    bool MusicOn() const override { return musicOn; }
    void PlayEffect(int effect) override { effects.push_back(effect); }
    ScreenState GetScreenState() const override { return screen; }
    void SetScreenState(ScreenState s) override { screen = s; }
    void SetTable(unsigned t) override { table = t; }
    bool AddScore(uint32_t score) override {
        offeredScores.push_back(score);
        return tableTakesScores && score > 0;
    }
    bool IsMusicPlaying() const override { return musicPlaying; }
    void PlayNextTune() override { ++tunesStarted; }
    bool IsKeyDown(uint32_t vk) const override { return vk < 256 && keys[vk]; }
    uint32_t TimeMs() const override { return timeMs; }
    const KeyBindings& Keys() const override { return keyBindings; }

    int CountEffect(int effect) const;
};

class HeadlessDriver {
public:
    GameState state;
    ScriptedServices services;
    float time = 0;           // application time of the last frame
    double clock = 0;         // the same, summed without float drift
    float frameSeconds = 1.0f / 60.0f;
    // Stands in for the rules' frame update (UpdateGame with the scripted services), so that
    // a replay recorder or player can take the frames; called with the frame's time.
    std::function<void(float time)> update;

    // Seeds the generator, sets the game index and starts the game at the current time.
    void Start(int gameIndex, uint32_t seed = 1);
    // One frame: time and system clock move on by frameSeconds, then UpdateGame and,
    // while the glass is shown, AdvanceAnimations with the measured frame rate.
    void Frame();
    // Frames until the predicate holds or maxFrames have run; true when it held.
    bool RunUntil(const std::function<bool()>& done, int maxFrames);
    // Frames for the given span of application time.
    void RunFor(float seconds);
    // Sets the application time (and the system clock) without running a frame.
    void SetTime(double seconds);
    // Sets a key (or mouse button) down or up in the scripted key state.
    void SetKey(uint32_t vk, bool down) { if (vk < 256) services.keys[vk] = down; }
};

}  // namespace lumora
