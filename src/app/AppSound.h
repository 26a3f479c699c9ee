// The game's three sound systems as the application drives them: the menu sample manager
// (with the effects and music volumes), the seven effect sounds and the MIDI music with
// its playlist. SystemSound plays through the audio room; tests hand in a recording one.
#pragma once

#include <memory>

namespace lumora {

class MenuSounds;
class RandomSource;

class AppSound {
public:
    virtual ~AppSound() = default;

    // Sample manager: start (reads the volumes and sound.ini), the two volumes, free.
    virtual void InitSampleManager() = 0;
    virtual void SetEffectsVolume(float volume) = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual void FreeSampleManager() = 0;
    // The sample manager as the menus play their click and hover sounds through it.
    virtual MenuSounds& Menus() = 0;

    // Effect sounds: start, load the next number, play number 1..7, free.
    virtual void InitEffects() = 0;
    virtual void LoadEffect(const char* file) = 0;
    virtual void PlayEffect(int effect) = 0;
    virtual void FreeEffects() = 0;

    // MIDI music: start, add a tune, stop, query, the playlist step, shut down.
    virtual void InitMidi() = 0;
    virtual void AddTune(const char* file) = 0;
    virtual void StopMusic() = 0;
    virtual bool IsMusicPlaying() = 0;
    // Starts the next tune of the playlist when musicOn, picking it with the game's generator.
    virtual void PlayNextTune(bool musicOn, RandomSource& random) = 0;
    // Clears the playlist's play counts (a fresh cycle of the five tunes).
    virtual void ClearPlaylist() = 0;
    virtual void CloseMidi() = 0;
};

class CMidi;

// The real sound systems: the audio room's sample manager (owned here), its effect module
// and the program's MIDI player.
std::unique_ptr<AppSound> MakeSystemSound(CMidi& midi);

}  // namespace lumora
