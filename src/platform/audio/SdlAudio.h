// The game's sound back end on SDL2_mixer: effect channels, menu samples and MIDI music
// over one shared sound device. The music is one FluidSynth synthesizer, with the soundfont
// loaded once, that plays whichever tune was started last; tunes are held as their files'
// bytes until they play. The soundfont is read on a thread of its own, so the game's start
// does not wait for it: a tune started meanwhile begins once it is ready. One object serves
// all three sound systems; it must outlive them.
// With no sound device (no sound card, Mix_OpenAudio failing) OpenDevice answers false and
// the game runs silent.
// The main thread never waits for the synthesizer's work: whether music plays is kept in
// flags it reads without the rendering lock, and the tunes the synthesizer could not keep
// up with are refused before they reach it (audio/MidiFile.h). FluidSynth's messages go to
// the game's log, written by the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "audio/AudioBackend.h"

struct Mix_Chunk;
typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;

namespace lumora {

class SdlAudioBackend final : public EffectBackend, public SampleBackend, public MusicBackend {
public:
    // Mixer channels: one per effect number 1..100, then a pool for menu samples.
    static constexpr int kEffectChannels = 100;
    static constexpr int kSampleChannels = 32;
    // The device is opened at this rate, 16-bit stereo.
    static constexpr int kRate = 44100;
    // The synthesizer's gain for the tunes (FluidSynth's own default is 0.2). At this level
    // the game's tunes have a median level of about -31 dB of full scale, 4 dB under the
    // effect sounds, and their loudest peaks leave room for every effect sounding at once.
    static constexpr double kMusicGain = 0.245;

    SdlAudioBackend() = default;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;
    ~SdlAudioBackend() override;

    bool OpenDevice() override;
    void CloseDevice() override;

    SoundHandle CreateEffect(const WaveFormat& format, const uint8_t* data, uint32_t size) override;
    bool PlayEffectChannel(int slot, SoundHandle sound, bool loop) override;
    void StopEffectChannel(int slot) override;
    void FreeEffect(SoundHandle sound) override;

    SoundHandle LoadSample(const std::string& path) override;
    PlaybackId StartPlayback(SoundHandle sound, int volume, bool loop) override;
    bool IsPlaybackActive(PlaybackId playback) override;
    void SetPlaybackVolume(PlaybackId playback, int volume) override;
    void StopPlayback(PlaybackId playback) override;
    void FreeSample(SoundHandle sound) override;

    // False when the file is missing or is no soundfont by its header. Otherwise the
    // soundfont is read on a loading thread and the call returns at once; should the
    // reading fail, the music stays silent.
    bool SetSoundFont(const std::string& path) override;
    SoundHandle LoadMusic(const std::string& path, std::vector<uint8_t> bytes) override;
    bool PlayMusic(SoundHandle tune, int timesInAll) override;
    void HaltMusic() override;
    bool IsMusicPlaying() override;
    bool IsMusicWaiting() override;
    void FreeMusic(SoundHandle tune) override;

    // True while the loading thread is still reading the soundfont.
    bool IsSoundFontReading();

    // Writes the synthesizer's messages that came in since the last call to the game's log
    // (each entry point of the music does this; tests call it to see them at once).
    void LogSynthMessages();

    // For tests: runs on the loading thread before the soundfont is read, so that a test
    // can hold the reading back (a slow disk).
    void SetSoundFontGate(std::function<void()> gate) { fontGate_ = std::move(gate); }

    // For tests: runs on the mixer's thread, with the rendering lock held, before each block
    // of a playing tune is rendered (a synthesizer slow to render).
    void SetRenderGate(std::function<void()> gate);

    // How many holds on the device are open (0 = closed).
    int DeviceHolds() const { return holds_; }

private:
    SoundHandle Keep(Mix_Chunk* chunk);
    Mix_Chunk* ChunkOf(SoundHandle sound) const;
    void FreeChunk(SoundHandle sound);
    // The sample channel of a playback that is still its own, else -1.
    int ChannelOf(PlaybackId playback) const;
    void ShutDown();
    // The synthesizer, made with the first soundfont and fed to the mixer's music stream.
    bool StartSynth();
    void StopSynth();
    // Stops and frees the player of the tune that played last, silencing its notes.
    void DropPlayer();
    // Makes a player for the tune's bytes and starts it; false when it cannot be played.
    bool StartPlayer(SoundHandle tune, const std::vector<uint8_t>& bytes, int timesInAll);
    // The tune that waits for the soundfont (0: none). Called with musicLock_ held.
    void SetWaitingTune(SoundHandle tune, const std::vector<uint8_t>* bytes, int timesInAll);
    static void RenderMusic(void* self, uint8_t* stream, int len);

    int holds_ = 0;
    SoundHandle nextHandle_ = 1;
    std::unordered_map<SoundHandle, Mix_Chunk*> chunks_;
    // Tunes are kept as their files' bytes; only the tune playing has a player.
    std::unordered_map<SoundHandle, std::vector<uint8_t>> tunes_;
    // The mixer's thread renders the synthesizer and the loading thread may start the tune
    // that waited; the lock guards the player, the soundfont's id and the waiting tune.
    // The main thread's every-frame questions read the flags below instead, which are
    // written with the lock held.
    std::mutex musicLock_;
    std::atomic<bool> sounding_{false};  // the player plays (its track has not ended)
    std::atomic<bool> waiting_{false};   // a tune waits for the soundfont
    std::function<void()> renderGate_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    int fontId_ = -1;
    SoundHandle playerTune_ = 0;
    // The loading thread reads the soundfont into the synthesizer (FluidSynth's calls are
    // safe from any thread), then, under the lock, takes it in and starts the waiting tune.
    std::thread fontLoader_;
    std::function<void()> fontGate_;
    std::atomic<bool> fontLoading_{false};
    // The tune started while the soundfont loads, its bytes (an element of tunes_, which
    // stays in place while the map grows) and how many times it plays.
    SoundHandle waitingTune_ = 0;
    const std::vector<uint8_t>* waitingBytes_ = nullptr;
    int waitingTimes_ = 0;
    // Per sample channel: how many playbacks it has started, the generation of a PlaybackId.
    std::vector<uint32_t> generations_ = std::vector<uint32_t>(kSampleChannels, 0);
};

}  // namespace lumora
