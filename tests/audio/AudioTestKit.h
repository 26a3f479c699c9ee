// Shared pieces of the sound tests: a game folder in a temp directory, WAV and MIDI bytes,
// and a back end that records what the sound systems ask of the mixer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audio/AudioBackend.h"
#include "common/ScratchFolderTest.h"
#include "files/GamePath.h"

namespace lumoratest {

// Little-endian byte writers.
inline void Put16(std::string& s, uint32_t v) {
    // Low byte first, and anything above 16 bits is dropped: 0x12345 is written as 45 23.
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
inline std::string Chunk(const char* id, const std::string& body) {
    // Takes exactly four bytes from id, so it must hold at least that many.
    std::string s(id, 4);
    Put32(s, static_cast<uint32_t>(body.size()));
    s += body;
    // Chunks start on even offsets, so an odd body gets a zero byte that the size field leaves
    // out: a 3-byte body says 3 and takes up 4.
    if (body.size() & 1) s.push_back('\0');
    return s;
}
inline std::string FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                           bool withExtra = true) {
    std::string f;
    // Bytes in one frame over all channels: mono at 16 bits gives 2, so a rate of 8000 means 16000
    // bytes a second.
    const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    Put16(f, tag);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * block);
    Put16(f, block);
    Put16(f, bits);
    // An empty extension size, which makes the body 18 bytes instead of 16.
    if (withExtra) Put16(f, 0);
    return f;
}
inline std::string Riff(const std::string& chunks) {
    std::string s = "RIFF";
    // The 4 counts the "WAVE" tag; the "RIFF" tag and this size field itself are not included.
    Put32(s, static_cast<uint32_t>(4 + chunks.size()));
    return s + "WAVE" + chunks;
}
// A mono 16-bit WAV: a square wave of the given length at the given rate.
inline std::string SquareWave(uint32_t rate, uint32_t frames, int16_t level = 8000) {
    std::string data;
    // The sign flips every 50 frames, starting with -level, so a full wave takes 100 frames: 80 Hz
    // at a rate of 8000. The cast to unsigned keeps the bit pattern, so -8000 is stored as C0 E0.
    for (uint32_t i = 0; i < frames; ++i)
        Put16(data, static_cast<uint16_t>((i / 50) % 2 ? level : -level));
    return Riff(Chunk("fmt ", FmtBody(1, 1, rate, 16)) + Chunk("data", data));
}
// A standard MIDI file (format 0, 96 ticks a quarter at the default 120 beats a minute):
// one piano note held for ticks.
inline std::string OneNoteMidi(uint8_t note = 60, uint32_t ticks = 96) {
    std::string track;
    // The lengths are spelled out because these strings hold zero bytes, at which a plain literal
    // would end.
    track += std::string("\x00\xC0\x00", 3);            // program 0
    track += std::string("\x00\x90", 2);                 // note on
    track.push_back(static_cast<char>(note));
    track.push_back(100);
    // delta time as a variable-length number
    std::string delta;
    // Seven bits go in each byte, highest group first, with the top bit set on all but the last.
    // 96 fits in the single byte 60; 200 becomes 81 48.
    uint32_t v = ticks;
    delta.insert(delta.begin(), static_cast<char>(v & 0x7F));
    while ((v >>= 7) != 0) delta.insert(delta.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    track += delta;
    track.push_back(static_cast<char>(0x80));
    track.push_back(static_cast<char>(note));
    track.push_back(64);
    track += std::string("\x00\xFF\x2F\x00", 4);        // end of track
    std::string s = "MThd";
    // Header length 6, format 0, one track, and 0x60 = 96 ticks a quarter.
    s += std::string("\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 10);
    s += "MTrk";
    // The upper half of the four-byte track length can stay zero: the track is 15 bytes with the
    // default ticks and grows by at most four for a longer delta.
    s.push_back(0);
    s.push_back(0);
    s.push_back(static_cast<char>(track.size() >> 8));
    s.push_back(static_cast<char>(track.size() & 0xFF));
    return s + track;
}

// A fresh, empty game folder per test.
class GameFolderTest : public lumoratest::ScratchFolderTest {
protected:
    GameFolderTest() : ScratchFolderTest("audio") {}
    // How often text occurs in the log.
    int LogCount(const std::string& text) const {
        const std::string log = Get("applog.htm");
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
};

// Records every call; sounds load from real files in the game folder.
class RecordingAudio final : public lumora::EffectBackend,
                             public lumora::SampleBackend,
                             public lumora::MusicBackend {
public:
    // One loaded effect, sample or tune. Effects have a format and data but no path, samples just
    // a path, and tunes a path and their bytes.
    struct Sound {
        std::string path;
        lumora::WaveFormat format;
        std::vector<uint8_t> data;
    };
    // Stays in the map after it is stopped, with active cleared, so a test can still look at its
    // last volume.
    struct Playback {
        lumora::SoundHandle sound = 0;
        int volume = 0;
        bool loop = false;
        bool active = true;
    };

    // Set this to false before the device is opened to play a machine without sound.
    bool deviceAvailable = true;
    std::set<std::string> fontsAvailable = {"/usr/share/sounds/sf2/TimGM6mb.sf2"};
    // Successful opens minus closes; 0 means they balance, and a close without an open takes it
    // below zero.
    int holds = 0;
    // Each entry is a verb and its arguments separated by spaces, in call order. Tests compare
    // these strings, so a change of wording here breaks them.
    std::vector<std::string> calls;
    // Holds what has been created or loaded and not yet freed, so an empty map means that
    // everything was released.
    std::map<lumora::SoundHandle, Sound> sounds;
    std::map<lumora::PlaybackId, Playback> playbacks;
    std::string soundFont;
    bool musicPlaying = false;

    bool OpenDevice() override {
        // Logged before the check, so a refused attempt shows up too.
        calls.push_back("open");
        if (!deviceAvailable) return false;
        ++holds;
        return true;
    }
    void CloseDevice() override {
        calls.push_back("close");
        --holds;
    }

    lumora::SoundHandle CreateEffect(const lumora::WaveFormat& format, const uint8_t* data,
                                     uint32_t size) override {
        lumora::SoundHandle h = next_++;
        // The bytes are copied, so the caller may drop its buffer afterwards.
        sounds[h] = Sound{"", format, std::vector<uint8_t>(data, data + size)};
        calls.push_back("create " + std::to_string(h));
        return h;
    }
    bool PlayEffectChannel(int slot, lumora::SoundHandle sound, bool loop) override {
        // Gives "play 5 3" for sound 3 on channel 5, with " loop" at the end when looped. The
        // handle is not checked against sounds.
        calls.push_back("play " + std::to_string(slot) + " " + std::to_string(sound) +
                        (loop ? " loop" : ""));
        return true;
    }
    void StopEffectChannel(int slot) override { calls.push_back("stop " + std::to_string(slot)); }
    void FreeEffect(lumora::SoundHandle sound) override { Free(sound); }

    lumora::SoundHandle LoadSample(const std::string& path) override {
        calls.push_back("load " + path);
        // Existence is enough here, as the content is never read. A failed load returns 0 and uses
        // up no handle.
        if (!std::filesystem::exists(path)) return 0;
        lumora::SoundHandle h = next_++;
        sounds[h] = Sound{path, {}, {}};
        return h;
    }
    lumora::PlaybackId StartPlayback(lumora::SoundHandle sound, int volume, bool loop) override {
        lumora::PlaybackId id = nextPlayback_++;
        playbacks[id] = Playback{sound, volume, loop, true};
        calls.push_back("start " + std::to_string(sound) + " " + std::to_string(volume));
        return id;
    }
    bool IsPlaybackActive(lumora::PlaybackId p) override {
        auto it = playbacks.find(p);
        // Uses find, since operator[] would add an entry for an unknown id.
        return it != playbacks.end() && it->second.active;
    }
    void SetPlaybackVolume(lumora::PlaybackId p, int volume) override {
        // An unknown id throws here, before anything is logged.
        playbacks.at(p).volume = volume;
        calls.push_back("volume " + std::to_string(p) + " " + std::to_string(volume));
    }
    void StopPlayback(lumora::PlaybackId p) override {
        // An unknown or already stopped id changes nothing, but the call is still recorded.
        if (playbacks.count(p)) playbacks[p].active = false;
        calls.push_back("halt " + std::to_string(p));
    }
    void FreeSample(lumora::SoundHandle sound) override { Free(sound); }

    bool SetSoundFont(const std::string& path) override {
        calls.push_back("font " + path);
        // A refused font leaves the earlier soundFont in place.
        if (!fontsAvailable.count(path)) return false;
        soundFont = path;
        return true;
    }
    lumora::SoundHandle LoadMusic(const std::string& path, std::vector<uint8_t> bytes) override {
        calls.push_back("loadmusic " + path);
        if (bytes.empty()) return 0;
        lumora::SoundHandle h = next_++;
        sounds[h] = Sound{path, {}, std::move(bytes)};
        return h;
    }
    bool PlayMusic(lumora::SoundHandle tune, int timesInAll) override {
        // Logs the path in place of the handle, and throws if the tune was never loaded or is
        // already freed.
        calls.push_back("playmusic " + sounds.at(tune).path + " " + std::to_string(timesInAll));
        // Stays true until HaltMusic or the test itself clears it; a tune does not run out, and
        // freeing it changes nothing here.
        musicPlaying = true;
        return true;
    }
    void HaltMusic() override {
        calls.push_back("haltmusic");
        musicPlaying = false;
    }
    bool IsMusicPlaying() override { return musicPlaying; }
    void FreeMusic(lumora::SoundHandle tune) override { Free(tune); }

    // Playbacks of a sound that still sound.
    int ActivePlaybacks(lumora::SoundHandle sound) const {
        int n = 0;
        for (const auto& [id, p] : playbacks) n += p.sound == sound && p.active;
        return n;
    }
    // Calls that start with prefix.
    std::vector<std::string> CallsStarting(const std::string& prefix) const {
        std::vector<std::string> out;
        // Matches at position 0 only. The prefix "play" also catches "playmusic" entries, while
        // "play " with its space does not.
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

private:
    // Shared by all three kinds of sound. Freeing a handle twice is harmless to the map but leaves
    // two "free" entries in calls.
    void Free(lumora::SoundHandle h) {
        calls.push_back("free " + std::to_string(h));
        sounds.erase(h);
    }
    // Effects, samples and tunes draw from this one counter, so no two share a handle. It starts
    // at 1 because 0 stands for a failed load.
    lumora::SoundHandle next_ = 1;
    lumora::PlaybackId nextPlayback_ = 1;
};

}  // namespace lumoratest
