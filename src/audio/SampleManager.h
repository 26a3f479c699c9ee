// The menu sample manager: plays the menus' click and hover sounds by file name, holds the
// effects and music volume settings and reads the named sound events of "sound.ini".
// Sounds are loaded on first use and kept until FreeMusicManager.
#pragma once

#include <string>
#include <vector>

#include "audio/AudioBackend.h"
#include "files/Options.h"  // the volumes' defaults
#include "ui/MenuSounds.h"

namespace lumora {

// One named event of sound.ini: its section name, up to ten files, a volume.
struct SoundEvent {
    std::string name;
    std::vector<std::string> files;  // "file0".. in order, up to the first missing number
    float volume = 1.0f;
};

// One loaded sound.
struct SampleEntry {
    std::string name;            // the file name it was loaded from, as asked for
    SoundHandle sound = 0;
    int kind = 0;                // 0 sample, 1 stream
    float volume = 1.0f;
    std::vector<PlaybackId> playbacks;  // its playbacks started so far that may still sound
};

class COggManager : public MenuSounds {
public:
    static constexpr unsigned kMaxEvents = 100;
    static constexpr unsigned kMaxEntries = 100;
    // Most playbacks of one sample sounding at once; further plays are dropped.
    static constexpr unsigned kMaxPlaybacks = 5;

    COggManager() = default;
    COggManager(const COggManager&) = delete;
    COggManager& operator=(const COggManager&) = delete;
    ~COggManager() override;

    // Opens the sound device (logs "BASS: Can't initialize device" and goes on silent when
    // there is none), sets the volumes to 0.8 and 0.75 and then to config.ini's
    // "OPTIONS"/"MusicVolume" and "SfxVolume" where present, reads "sound.ini". True.
    bool InitSampleManager(SampleBackend& backend);

    // Reads the events of the script (a game name): its first 100 sections in file order,
    // "volume" (1.0 when absent) and "file0".."file9" up to the first missing key. Logs
    // "Loading sound events script: %d events parsed".
    void LoadSoundEvents(const char* file);

    // Loads a sound file (a game name) as the next entry, kind 0 sample or 1 stream.
    // Logs "Loading sound: '%s' ... OK" or "... FAILED". False when nothing was stored.
    bool LoadMusicFile(const char* file, int kind);

    // Index of the entry loaded from exactly that name (case-sensitive), else the index of
    // a new sample entry loaded from it, else -1.
    int FindOrLoadSample(const char* name) override;

    // Plays entry index: a sample at entry volume x effects volume x 100 x factor
    // (truncated) on the 0..100 scale, a stream at music volume x 100. Looping restarts
    // it. False for an index outside 0..count-1, a sample already sounding five times,
    // or no free channel.
    bool PlaySample(int index, bool loop, float factor);
    // The menus' play: once, not looping.
    void PlaySample(int index, float factor) override { PlaySample(index, false, factor); }

    // Stores the music volume (0..1) and applies it to every stream entry at once.
    void SetMusicVolume(float volume);
    // Stores the effects volume (0..1); it applies to sample plays started later.
    void SetEffectsVolume(float volume);
    float MusicVolume() const { return musicVolume_; }
    float EffectsVolume() const { return effectsVolume_; }

    // Stops every playback of every entry.
    void StopAllSamples();

    // Stops and frees everything, gives the sound device back, logs
    // "COggManager::FreeMusicManager()".
    void FreeMusicManager();

    const std::vector<SoundEvent>& Events() const { return events_; }
    const std::vector<SampleEntry>& Entries() const { return entries_; }

private:
    void FreeAll();

    SampleBackend* backend_ = nullptr;
    bool deviceOpen_ = false;
    std::vector<SoundEvent> events_;
    std::vector<SampleEntry> entries_;
    float musicVolume_ = static_cast<float>(OptionRowOf(Option::MusicVolume).fallback);
    float effectsVolume_ = static_cast<float>(OptionRowOf(Option::EffectsVolume).fallback);
};

}  // namespace lumora
