#include "audio/Midi.h"

#include <algorithm>
#include <filesystem>

#include "files/Config.h"
#include "files/GamePath.h"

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
    if (ReadConfigString("OPTIONS", "SoundFont", setting)) {
        std::string path = setting;
        if (!std::filesystem::path(path).is_absolute()) path = ResolveGamePath(path);
        haveFont = backend.SetSoundFont(path);
    }
    if (!haveFont) haveFont = backend.SetSoundFont(kDefaultSoundFont);
    if (!haveFont) {
        backend.CloseDevice();
        backend_ = nullptr;
        return false;
    }
    ready_ = true;
    return true;
}

bool CMidi::AddTune(const char* file) {
    if (!ready_ || file == nullptr || tunes_.size() >= kMaxTunes) return false;
    SoundHandle tune = backend_->LoadMusic(ResolveGamePath(file));
    if (tune == 0) return false;
    tunes_.push_back(MidiTune{file, tune});
    return true;
}

bool CMidi::PlayTune(const char* name, int repeatCount) {
    if (!ready_ || name == nullptr) return false;
    for (const MidiTune& t : tunes_) {
        if (t.name != name) continue;
        // The repeats come after the first play; a negative count repeats for ever.
        return backend_->PlayMusic(t.tune, repeatCount < 0 ? -1 : repeatCount + 1);
    }
    return false;
}

void CMidi::StopMusic() {
    if (ready_) backend_->HaltMusic();
}

bool CMidi::IsMusicPlaying() { return ready_ && backend_->IsMusicPlaying(); }

void CMidi::CloseMidi() {
    if (ready_) {
        backend_->HaltMusic();
        for (const MidiTune& t : tunes_) backend_->FreeMusic(t.tune);
        backend_->CloseDevice();
    }
    tunes_.clear();
    ready_ = false;
    backend_ = nullptr;
}

bool CMidi::PlayNextTune(bool musicOn, const RandomIntFn& random) {
    if (!musicOn) return false;
    StopMusic();
    const int least = *std::min_element(tunePlayCounts_.begin(), tunePlayCounts_.end());
    std::array<int, kTuneCount> candidates{};
    int n = 0;
    for (int i = 0; i < kTuneCount; ++i)
        if (tunePlayCounts_[i] == least) candidates[n++] = i;
    int pick = random ? random(0, n - 1) : 0;
    pick = std::clamp(pick, 0, n - 1);
    currentTune_ = candidates[pick];
    ++tunePlayCounts_[currentTune_];
    return PlayTune(kTuneFiles[currentTune_], 1);
}

void CMidi::ClearPlaylist() {
    tunePlayCounts_.fill(0);
    currentTune_ = 0;
}

}  // namespace lumora
