// The background music: standard MIDI files played one at a time through the music back
// end, and the playlist that picks the next of the five tunes so that each is heard once
// in every cycle of five picks, in random order. A tune is over when its track ends, as
// its own MIDI data time it (tempo map and end-of-track), not when the synthesizer's last
// notes have died away, so the next tune follows without a gap.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "audio/AudioBackend.h"
#include "system/GameFiles.h"  // the tunes of the playlist

namespace lumora {

// Where Debian installs the small General MIDI soundfont tunes are played with.
extern const char* const kDefaultSoundFont;

// A uniform random integer in [lo, hi] (the game hands in its generator's Int).
using RandomIntFn = std::function<int(int lo, int hi)>;

// Seconds on a steady clock (tests hand in their own).
using SecondsFn = std::function<double()>;

class CMidi {
public:
    static constexpr unsigned kMaxTunes = 100;

    CMidi() = default;
    CMidi(const CMidi&) = delete;
    CMidi& operator=(const CMidi&) = delete;
    virtual ~CMidi();

    // Opens the sound device through backend and sets the soundfont: config.ini's
    // "OPTIONS"/"SoundFont" when given (a real path, or a game name), else
    // kDefaultSoundFont. False when there is no device or no soundfont: the game then runs
    // without music, nothing is logged.
    bool InitMidi(MusicBackend& backend);

    // Loads a tune file (a game name) and appends it under exactly that name, with its
    // length from its MIDI data. False when it cannot be loaded or is no standard MIDI
    // file, before InitMidi, or past 100 tunes.
    bool AddTune(const char* file);

    // Starts the tune added under exactly that name (case-sensitive), which then repeats
    // repeatCount times (1 = it plays twice in all, -1 for ever): each repeat starts when
    // the play before has reached its track's end. False when no such tune.
    bool PlayTune(const char* name, int repeatCount);

    // Stops all music at once.
    void StopMusic();

    // True while the tune started last plays: until its track's end (the last repeat's),
    // or until it was stopped. Starts the next repeat when one is due, and silences the
    // tune's ring-out once it is over.
    bool IsMusicPlaying();

    // The tune's length in seconds from its MIDI data (-1 when no tune of that name).
    double TuneSeconds(const char* name) const;

    // The clock tunes are timed with (a steady clock unless a test sets one).
    void SetClock(SecondsFn clock);

    // Stops and frees every tune and gives the sound device back.
    void CloseMidi();

    // The playlist step: when musicOn, stops the music, picks with random(0, n - 1) one of
    // the n tunes played least often so far (in rising order), counts it, makes it
    // currentTune and plays it with repeat count 1. A tune that failed to load is still
    // counted, so the others come next. Returns what PlayTune returned (false when off).
    bool PlayNextTune(bool musicOn, const RandomIntFn& random);

    // Starts a fresh cycle: every play count 0 (done once at the game's start).
    void ClearPlaylist();

    const std::array<int, kTuneCount>& TunePlayCounts() const { return tunePlayCounts_; }
    int CurrentTune() const { return currentTune_; }
    unsigned TuneCount() const { return static_cast<unsigned>(tunes_.size()); }

private:
    struct MidiTune {
        std::string name;
        SoundHandle tune = 0;
        double seconds = 0;  // from the start to the track's end
    };

    double Now() const;

    MusicBackend* backend_ = nullptr;
    SecondsFn clock_;
    int playing_ = -1;         // index of the tune started last while it is not over
    int repeatsLeft_ = 0;      // plays still to come after the current one (-1: for ever)
    double playStarted_ = 0;   // clock time the current play started
    bool ready_ = false;
    std::vector<MidiTune> tunes_;
    std::array<int, kTuneCount> tunePlayCounts_{};
    int currentTune_ = 0;
};

}  // namespace lumora
