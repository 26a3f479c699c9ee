/*
 * Plays loaded tunes by name and picks the next one for the playlist. InitMidi must succeed before
 * AddTune, which measures each tune and hands its bytes to the back end; PlayTune then looks the
 * tune up and notes its start time. Nothing runs by itself afterwards: IsMusicPlaying compares the
 * clock with the measured length, and has to be called regularly for repeats to start and for a
 * tune to end on time.
 */
#include "audio/Midi.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "audio/MidiFile.h"
#include "audio/WaveFile.h"

#include "files/Config.h"
#include "files/GamePath.h"
#include "files/Log.h"

namespace lumora {

const char* const kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

CMidi::~CMidi() { CloseMidi(); }

bool CMidi::InitMidi(MusicBackend& backend) {
    CloseMidi();
    if (!backend.OpenDevice()) return false;
    backend_ = &backend;

    // A soundfont named in the settings comes first; the installed one is the fallback.
    char setting[255];
    bool haveFont = false;
    if (ReadConfigString("OPTIONS", "SoundFont", setting) && setting[0] != '\0') {
        std::string path = setting;
        if (!std::filesystem::path(path).is_absolute()) path = ResolveGamePath(path);
        haveFont = backend.SetSoundFont(path);
        if (!haveFont)
            WriteLog(("WARNING: SoundFont '" + std::string(setting) +
                      "' is no soundfont that can be read; the installed one is tried instead")
                         .c_str());
    }
    if (!haveFont) haveFont = backend.SetSoundFont(kDefaultSoundFont);
    if (!haveFont) {
        // The hold is returned here because CloseMidi gives it back only once ready_ is set, which
        // this path never reaches.
        backend.CloseDevice();
        backend_ = nullptr;
        return false;
    }
    ready_ = true;
    return true;
}

bool CMidi::AddTune(const char* file) {
    if (!ready_ || file == nullptr || tunes_.size() >= kMaxTunes) return false;
    const std::string path = ResolveGamePath(file);
    // One read: the tune's length and what it asks of the synthesizer come from the same
    // bytes the back end keeps.
    std::string why;
    // Running out of memory costs only this tune: it is logged as failed and the caller goes on.
    try {
        std::vector<uint8_t> bytes;
        uint64_t fileSize = 0;
        const SoundFileRead read = ReadSoundFile(path, kMaxTuneFileBytes, bytes, fileSize);
        MidiTuneInfo info;
        // After a failed read the verdict is a mere filler, as the tests below report the read
        // failure first. The tune must be measured before its bytes are moved into LoadMusic.
        const MidiVerdict verdict =
            read == SoundFileRead::Read ? ReadMidiTune(bytes.data(), bytes.size(), info) : MidiVerdict::Playable;
        if (read == SoundFileRead::Unreadable) {
            why = "cannot be read";
        } else if (read == SoundFileRead::TooLarge) {
            why = std::to_string(fileSize) + " bytes, more than " + std::to_string(kMaxTuneFileBytes);
        } else if (verdict != MidiVerdict::Playable) {
            why = DescribeMidiVerdict(verdict, info);
        } else if (SoundHandle tune = backend_->LoadMusic(path, std::move(bytes)); tune != 0) {
            tunes_.push_back(MidiTune{file, tune, info.seconds});
            return true;
        } else {
            why = "not taken by the synthesizer";
        }
    } catch (const std::bad_alloc&) {
        why = "out of memory";
    }
    WriteLog(("Loading tune: '" + std::string(file) + "' ... FAILED (" + why + ")").c_str());
    return false;
}

bool CMidi::PlayTune(const char* name, int repeatCount) {
    if (!ready_ || name == nullptr) return false;
    for (std::size_t i = 0; i < tunes_.size(); ++i) {
        if (tunes_[i].name != name) continue;
        // Each play is started on its own, so a repeat follows its track's end at once.
        playing_ = -1;
        if (!backend_->PlayMusic(tunes_[i].tune, 1)) return false;
        // Set only after the back end accepted the tune, so a refused one leaves nothing marked as
        // playing.
        playing_ = static_cast<int>(i);
        repeatsLeft_ = repeatCount < 0 ? -1 : repeatCount;
        playStarted_ = Now();
        return true;
    }
    return false;
}

void CMidi::StopMusic() {
    if (ready_) backend_->HaltMusic();
    playing_ = -1;
}

bool CMidi::IsMusicPlaying() {
    if (!ready_ || playing_ < 0) return false;
    // When the back end has fallen silent on its own, the tune counts as over and its remaining
    // repeats are dropped.
    if (!backend_->IsMusicPlaying()) {
        playing_ = -1;
        return false;
    }
    const double now = Now();
    if (backend_->IsMusicWaiting()) {
        // Not begun yet (the soundfont is still being read): its time starts when it does.
        playStarted_ = now;
        return true;
    }
    const MidiTune& t = tunes_[static_cast<std::size_t>(playing_)];
    if (now - playStarted_ < t.seconds) return true;
    // For a 60 second tune with repeat count 1, the call at 60 s starts it again and leaves 0
    // repeats; the call at 120 s falls through and ends it. A count of -1 is never lowered, and a
    // repeat that cannot start ends the tune too.
    if (repeatsLeft_ != 0 && backend_->PlayMusic(t.tune, 1)) {
        if (repeatsLeft_ > 0) --repeatsLeft_;
        playStarted_ = now;
        return true;
    }
    // Over: the synthesizer's fading last notes are cut, the next tune may start.
    backend_->HaltMusic();
    playing_ = -1;
    return false;
}

double CMidi::TuneSeconds(const char* name) const {
    // The null test comes first because a std::string must not be compared with a null pointer.
    // With duplicate names the first one added counts, as in PlayTune.
    for (const MidiTune& t : tunes_)
        if (name != nullptr && t.name == name) return t.seconds;
    return -1;
}

void CMidi::SetClock(SecondsFn clock) { clock_ = std::move(clock); }

double CMidi::Now() const {
    if (clock_) return clock_();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void CMidi::CloseMidi() {
    if (ready_) {
        backend_->HaltMusic();
        // Tunes are freed while the device is still held, and only then is the hold given back.
        for (const MidiTune& t : tunes_) backend_->FreeMusic(t.tune);
        backend_->CloseDevice();
    }
    tunes_.clear();
    playing_ = -1;
    ready_ = false;
    backend_ = nullptr;
}

bool CMidi::PlayNextTune(bool musicOn, const RandomIntFn& random) {
    if (!musicOn) return false;
    StopMusic();
    // With play counts 1, 0, 1, 0, 0 the least is 0, the candidates are 1, 3 and 4, and a random
    // result of 1 picks tune 3. The least count always belongs to some tune, so n is at least 1.
    const int least = *std::min_element(tunePlayCounts_.begin(), tunePlayCounts_.end());
    std::array<int, kTuneCount> candidates{};
    int n = 0;
    for (int i = 0; i < kTuneCount; ++i)
        if (tunePlayCounts_[i] == least) candidates[n++] = i;
    int pick = random ? random(0, n - 1) : 0;
    // Keeps a result outside the asked range within the filled part of candidates.
    pick = std::clamp(pick, 0, n - 1);
    currentTune_ = candidates[pick];
    ++tunePlayCounts_[currentTune_];
    // The lookup is by exact name, so a tune is found only if AddTune was given the same
    // kTuneFiles string.
    return PlayTune(kTuneFiles[currentTune_], 1);
}

// Loaded tunes and a tune that is playing are left alone; CloseMidi in turn leaves these counts as
// they are.
void CMidi::ClearPlaylist() {
    tunePlayCounts_.fill(0);
    currentTune_ = 0;
}

}  // namespace lumora
