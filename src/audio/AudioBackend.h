// The three small doors through which the game's sound systems reach a mixer: one for the
// effect sounds, one for the menu sample manager, one for the MIDI music. The real one is
// the SDL2_mixer back end (platform/audio/SdlAudio.h); tests hand in a recording one.
// All calls come from the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumora {

// The format of PCM sound data, field by field as a WAV file's "fmt " chunk gives it.
struct WaveFormat {
    uint16_t formatTag = 0;       // 1 = integer PCM
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;      // bytes of one sample frame, all channels
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;       // bytes of format data past these fields
};

// A sound held by a back end; 0 means none.
using SoundHandle = uint32_t;
// One playback of a sample, valid until it ends or is stopped; 0 means none.
using PlaybackId = uint64_t;

// Each of the game's sound systems opens the one sound device when it starts and closes it
// when it is freed; the back end keeps it open while any of them holds it.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Starts the sound device (or takes one more hold on it). False when there is no
    // device: everything then stays silent and must not be called for sound.
    virtual bool OpenDevice() = 0;
    // Gives back one successful OpenDevice; the last one shuts the device down.
    virtual void CloseDevice() = 0;
};

// The effect sounds: each effect number has a channel of its own.
class EffectBackend : public virtual AudioDevice {
public:
    // Makes a playable sound of PCM data (size bytes in the given format). 0 when the
    // mixer cannot take it.
    virtual SoundHandle CreateEffect(const WaveFormat& format, const uint8_t* data,
                                     uint32_t size) = 0;
    // Plays the sound from its start on the channel of effect slot (1..100), cutting off
    // whatever that channel played; loop repeats it until stopped.
    virtual bool PlayEffectChannel(int slot, SoundHandle sound, bool loop) = 0;
    // Silences the channel of effect slot at once.
    virtual void StopEffectChannel(int slot) = 0;
    virtual void FreeEffect(SoundHandle sound) = 0;
};

// The menu sample manager: sounds loaded from files, played on any free channel.
class SampleBackend : public virtual AudioDevice {
public:
    // Loads a whole sound file (WAV, OGG, ... by content). 0 when it cannot be loaded.
    virtual SoundHandle LoadSample(const std::string& path) = 0;
    // Starts one playback at volume 0..100 (100 = full mixer volume). 0 when no channel
    // is free.
    virtual PlaybackId StartPlayback(SoundHandle sound, int volume, bool loop) = 0;
    // True while that playback still sounds.
    virtual bool IsPlaybackActive(PlaybackId playback) = 0;
    // Changes the volume (0..100) of a playback that still sounds.
    virtual void SetPlaybackVolume(PlaybackId playback, int volume) = 0;
    virtual void StopPlayback(PlaybackId playback) = 0;
    // Frees the sound; its playbacks must have been stopped.
    virtual void FreeSample(SoundHandle sound) = 0;
};

// The music: one tune at a time.
class MusicBackend : public virtual AudioDevice {
public:
    // The General MIDI soundfont tunes are played with; false when the file is missing or
    // is no soundfont. It may be read in the background (see IsMusicWaiting).
    virtual bool SetSoundFont(const std::string& path) = 0;
    // Takes a tune (the bytes of a standard MIDI file, read from path and checked) into
    // memory. 0 when it cannot be kept. What plays it may be made only when it is about to
    // play.
    virtual SoundHandle LoadMusic(const std::string& path, std::vector<uint8_t> bytes) = 0;
    // Plays the tune timesInAll times one after another (0 and 1 both once, -1 for ever),
    // replacing any tune that plays. False when it cannot be played.
    virtual bool PlayMusic(SoundHandle tune, int timesInAll) = 0;
    // Stops the music at once.
    virtual void HaltMusic() = 0;
    // True while a tune plays (including its fading last notes), or waits to begin.
    virtual bool IsMusicPlaying() = 0;
    // True while the tune started last has not begun yet: the soundfont is still being
    // read, and the tune begins once it is ready.
    virtual bool IsMusicWaiting() { return false; }
    // Frees the tune; stops it first when it plays.
    virtual void FreeMusic(SoundHandle tune) = 0;
};

}  // namespace lumora
