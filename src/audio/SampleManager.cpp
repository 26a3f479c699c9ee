/*
 * Loads sounds through a backend, plays them by index and remembers the ids of their playbacks so
 * that they can be counted, adjusted or stopped. InitSampleManager has to come first: without an
 * open device, loads and plays fail and the backend is left alone. FindOrLoadSample turns a name
 * into an index for PlaySample. That index holds until FreeAll empties the entries, after which
 * names must be looked up again.
 */
#include "audio/SampleManager.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "files/Config.h"
#include "files/GamePath.h"
#include "files/Ini.h"
#include "files/Log.h"
#include "system/GameFiles.h"

namespace lumora {

namespace {

// A mixer volume on the 0..100 scale from a product of factors, truncated. Kept inside the
// scale before the conversion, so a huge or broken setting (1e39 is infinity as a float)
// cannot overflow the integer.
int VolumeOf(float product) {
    if (!(product > 0.0f)) return 0;  // also a product that is not a number
    if (product >= 100.0f) return 100;
    return static_cast<int>(product);
}

}  // namespace

// While a device is open, the backend must outlive this object, because FreeAll still calls it.
COggManager::~COggManager() { FreeAll(); }

bool COggManager::InitSampleManager(SampleBackend& backend) {
    // On a repeated call this releases the old sounds and device through the old backend, before
    // the pointer to it is replaced.
    FreeAll();
    backend_ = &backend;
    deviceOpen_ = backend.OpenDevice();
    if (!deviceOpen_) WriteLog("BASS: Can't initialize device");

    musicVolume_ = static_cast<float>(ReadOption(Option::MusicVolume));
    effectsVolume_ = static_cast<float>(ReadOption(Option::EffectsVolume));

    LoadSoundEvents(kSoundSettingsFile);
    return true;
}

void COggManager::LoadSoundEvents(const char* file) {
    events_.clear();
    const std::string script = file != nullptr ? file : "";
    std::vector<std::string> names = IniSectionNames(script);
    if (names.size() > kMaxEvents) names.resize(kMaxEvents);

    char value[255];
    for (const std::string& name : names) {
        SoundEvent event;
        event.name = name;
        if (IniReadString(script, name.c_str(), "volume", value))
            event.volume = static_cast<float>(ParseConfigNumber(value));
        // Stops at the first gap: with file0 and file2 but no file1, only file0 is kept.
        for (int n = 0; n < 10; ++n) {
            const std::string key = "file" + std::to_string(n);
            if (!IniReadString(script, name.c_str(), key.c_str(), value)) break;
            event.files.emplace_back(value);
        }
        events_.push_back(std::move(event));
    }

    char line[80];
    std::snprintf(line, sizeof line, "Loading sound events script: %d events parsed",
                  static_cast<int>(events_.size()));
    WriteLog(line);
}

bool COggManager::LoadMusicFile(const char* file, int kind) {
    // Checked before loading, so no sound handle is obtained that no entry would own and free.
    if (entries_.size() >= kMaxEntries) {
        WriteLog("WARNING: COggManager::LoadMusicFile(): too many sound files");
        return false;
    }
    const std::string name = file != nullptr ? file : "";
    // Streams are decoded whole like samples; what sets them apart is how they play.
    SoundHandle sound = 0;
    if (deviceOpen_ && !name.empty()) sound = backend_->LoadSample(ResolveGamePath(name));
    if (sound == 0) {
        WriteLog(("Loading sound: '" + name + "' ... FAILED").c_str());
        return false;
    }
    SampleEntry entry;
    entry.name = name;
    entry.sound = sound;
    entry.kind = kind == 1 ? 1 : 0;
    entry.volume = 1.0f;
    entries_.push_back(std::move(entry));
    WriteLog(("Loading sound: '" + name + "' ... OK").c_str());
    return true;
}

// The search ignores the kind, so a stream loaded under this name is found too. A failed load
// leaves no entry, and the next call tries again.
int COggManager::FindOrLoadSample(const char* name) {
    if (name == nullptr) return -1;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return static_cast<int>(i);
    if (!LoadMusicFile(name, 0)) return -1;
    return static_cast<int>(entries_.size()) - 1;
}

bool COggManager::PlaySample(int index, bool loop, float factor) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size() || !deviceOpen_)
        return false;
    SampleEntry& entry = entries_[static_cast<std::size_t>(index)];
    // Finished playbacks go first; otherwise five plays would block a sample for good, and a
    // stream that has ended would still count as sounding.
    std::erase_if(entry.playbacks,
                  [this](PlaybackId p) { return !backend_->IsPlaybackActive(p); });

    if (entry.kind == 1) {
        // A stream is its own single channel: a looping play restarts it, a plain one
        // starts it only when it is not sounding already.
        const int volume = VolumeOf(musicVolume_ * 100.0f);
        if (!entry.playbacks.empty() && !loop) {
            backend_->SetPlaybackVolume(entry.playbacks.front(), volume);
            return true;
        }
        for (PlaybackId p : entry.playbacks) backend_->StopPlayback(p);
        entry.playbacks.clear();
        PlaybackId p = backend_->StartPlayback(entry.sound, volume, loop);
        if (p == 0) return false;
        entry.playbacks.push_back(p);
        return true;
    }

    if (entry.playbacks.size() >= kMaxPlaybacks) return false;
    // With entry volume 1.0, effects volume 0.75 and factor 0.5 the product is 37.5, which plays
    // at 37.
    const int volume = VolumeOf(entry.volume * effectsVolume_ * 100.0f * factor);
    PlaybackId p = backend_->StartPlayback(entry.sound, volume, loop);
    if (p == 0) return false;
    entry.playbacks.push_back(p);
    return true;
}

void COggManager::SetMusicVolume(float volume) {
    musicVolume_ = volume;
    if (!deviceOpen_) return;
    const int v = VolumeOf(musicVolume_ * 100.0f);
    for (SampleEntry& entry : entries_) {
        // Samples already sounding keep the volume they were started with.
        if (entry.kind != 1) continue;
        for (PlaybackId p : entry.playbacks)
            if (backend_->IsPlaybackActive(p)) backend_->SetPlaybackVolume(p, v);
    }
}

void COggManager::SetEffectsVolume(float volume) { effectsVolume_ = volume; }

void COggManager::StopAllSamples() {
    for (SampleEntry& entry : entries_) {
        if (deviceOpen_)
            for (PlaybackId p : entry.playbacks) backend_->StopPlayback(p);
        entry.playbacks.clear();
    }
}

void COggManager::FreeMusicManager() {
    FreeAll();
    WriteLog("COggManager::FreeMusicManager()");
}

// The order matters: playbacks stop before their sounds are freed, and the device closes last,
// while backend_ is still set. Events and volumes stay. A second call finds no entries and no open
// device, so it does nothing.
void COggManager::FreeAll() {
    StopAllSamples();
    if (deviceOpen_) {
        for (SampleEntry& entry : entries_) backend_->FreeSample(entry.sound);
        backend_->CloseDevice();
    }
    entries_.clear();
    deviceOpen_ = false;
    backend_ = nullptr;
}

}  // namespace lumora
