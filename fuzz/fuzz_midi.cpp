// The MIDI reader: the input as a tune in memory, then as a tune file of the game folder
// that the music player adds, starts and stops (through a back end that keeps the bytes,
// no synthesizer). The player must take exactly the tunes the reader finds playable, and
// a playable tune keeps to the synthesizer's bounds.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "FuzzGameFolder.h"
#include "audio/Midi.h"
#include "audio/MidiFile.h"

namespace {

class KeepingMusic final : public lumora::MusicBackend {
public:
    bool OpenDevice() override { return true; }
    void CloseDevice() override {}
    bool SetSoundFont(const std::string&) override { return true; }
    lumora::SoundHandle LoadMusic(const std::string&, std::vector<uint8_t> bytes) override {
        tunes_[next_] = std::move(bytes);
        return next_++;
    }
    bool PlayMusic(lumora::SoundHandle tune, int) override { return playing_ = tunes_.count(tune) > 0; }
    void HaltMusic() override { playing_ = false; }
    bool IsMusicPlaying() override { return playing_; }
    void FreeMusic(lumora::SoundHandle tune) override { tunes_.erase(tune); }

private:
    std::map<lumora::SoundHandle, std::vector<uint8_t>> tunes_;
    lumora::SoundHandle next_ = 1;
    bool playing_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lumora::MidiTuneInfo info;
    const lumora::MidiVerdict verdict = lumora::ReadMidiTune(data, size, info);
    const bool playable = verdict == lumora::MidiVerdict::Playable;
    if (lumora::DescribeMidiVerdict(verdict, info).empty() != playable) std::abort();
    if (playable && (!std::isfinite(info.seconds) || info.seconds < 0 || info.events > lumora::kMaxTuneEvents ||
                     info.eventsAtOnce > lumora::kMaxEventsAtOnce || info.notesAtOnce > lumora::kMaxNotesAtOnce))
        std::abort();

    fuzzgame::Folder& game = fuzzgame::Game();
    std::filesystem::create_directory(game.PathOf("Sound"));
    game.Put("Sound/music_1.mid", data, size);
    KeepingMusic music;
    lumora::CMidi midi;
    double now = 0;
    midi.SetClock([&now] { return now; });
    if (!midi.InitMidi(music)) std::abort();
    if (midi.AddTune(lumora::kTuneFiles[0]) != playable) std::abort();
    if (playable) {
        if (midi.TuneSeconds(lumora::kTuneFiles[0]) != info.seconds) std::abort();
        midi.PlayTune(lumora::kTuneFiles[0], 1);
        now += 1e9;
        midi.IsMusicPlaying();
    }
    midi.CloseMidi();
    return 0;
}
