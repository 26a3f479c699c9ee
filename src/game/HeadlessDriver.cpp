/*
 * Runs the game's rules frame by frame on a clock of its own, with no window. Frame advances the
 * clock, lets the rules update, then moves the animations; RunUntil and RunFor just repeat it. The
 * rules and the animations work on the same state and scripted services, so a script can set keys
 * or the screen between frames and read the results afterwards.
 */
#include "game/HeadlessDriver.h"

#include <algorithm>
#include <cmath>

#include "game/Random.h"
#include "game/Rules.h"

namespace lumora {

int ScriptedServices::CountEffect(int effect) const {
    return static_cast<int>(std::count(effects.begin(), effects.end(), effect));
}

void HeadlessDriver::Start(int gameIndex, uint32_t seed) {
    state.random.Seed(seed);
    state.gameIndex = gameIndex;
    state.now = time;
    StartGame(state, services);
}

void HeadlessDriver::Frame() {
    SetTime(clock + frameSeconds);
    if (update)
        update(time);
    else
        UpdateGame(state, services, time);
    // Read after the update, because the update may have changed the screen.
    const ScreenState s = services.GetScreenState();
    if (s == ScreenState::Playing || s == ScreenState::Paused || s == ScreenState::GameOver)
        AdvanceAnimations(state, state.frameRate, s == ScreenState::Paused);
}

bool HeadlessDriver::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Frame();
    }
    return done();
}

void HeadlessDriver::RunFor(float seconds) {
    // The half frame below absorbs rounding: RunFor(1) at 1/60 runs 60 frames, as 59/60 + 1/120 is
    // still below 1 and 60/60 + 1/120 is not.
    const double end = clock + seconds;
    while (clock + frameSeconds * 0.5 < end) Frame();
}

void HeadlessDriver::SetTime(double seconds) {
    clock = seconds;
    time = static_cast<float>(clock);
    services.timeMs = static_cast<uint32_t>(std::llround(clock * 1000.0));
}

}  // namespace lumora
