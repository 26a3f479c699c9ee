// The seven effect sounds of the game: short WAV files loaded once into memory, addressed
// by number (SoundEffect), each on a channel of its own so a replay restarts it while
// different sounds mix. One CEffects holds the game's effect table; the program's sound
// system owns it. Callers play effects only while the sound option is on; this module does
// not look at it.
#pragma once

#include <array>

#include "audio/AudioBackend.h"
#include "audio/WaveFile.h"
#include "system/GameFiles.h"  // the effect numbers and their files

namespace lumora {

// Most load attempts (and so effect numbers) a table takes.
constexpr int kMaxEffects = 100;

class CEffects {
public:
    CEffects() = default;
    CEffects(const CEffects&) = delete;
    CEffects& operator=(const CEffects&) = delete;
    ~CEffects();

    // Clears the table and opens the sound device through backend (kept until FreeEffects).
    // 0 on success, 1 when there is no sound device: every operation then does nothing.
    int InitEffects(EffectBackend& backend);

    // Loads the WAV file with that game name as the next sound number. The attempt takes
    // its number whether or not the file loads; a missing or bad file stays silent. False
    // when the sound is not ready, and always for a 101st attempt or before InitEffects.
    bool LoadEffect(const char* file);

    // Plays sound n from its start (restarting it when it still plays); loop (play flag 1)
    // repeats it. True when playing started; false for a number outside 1..count or a
    // sound that did not load.
    bool PlayEffect(int n, unsigned playFlags = 0);

    // Stops sound n. True when n is a number in 1..count whose sound loaded; a silent
    // number does nothing.
    bool StopEffect(int n);

    // Stops and frees every sound and gives the sound device back.
    void FreeEffects();

    // How many load attempts were made since InitEffects.
    int EffectCount() const { return count_; }

private:
    struct EffectSlot {
        WaveClip clip;
        SoundHandle sound = 0;  // the mixer's copy; 0 while the sound is not ready
    };

    bool Ready(int n) const;

    EffectBackend* backend_ = nullptr;
    bool initialised_ = false;  // set only when the sound device started
    int count_ = 0;             // load attempts so far
    std::array<EffectSlot, kMaxEffects> slots_;  // numbers 1..100 in slots 0..99
};

}  // namespace lumora
