// The game's sound back end on SDL2_mixer: effect channels, menu samples and MIDI music
// over one shared sound device. The music is one FluidSynth synthesizer, with the soundfont
// loaded once, that plays whichever tune was started last; tunes are held as their files'
// bytes until they play. One object serves
// all three sound systems; it must outlive them.
// With no sound device (no sound card, Mix_OpenAudio failing) OpenDevice answers false and
// the game runs silent.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "audio/AudioBackend.h"

#include <mutex>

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

    bool SetSoundFont(const std::string& path) override;
    SoundHandle LoadMusic(const std::string& path) override;
    bool PlayMusic(SoundHandle tune, int timesInAll) override;
    void HaltMusic() override;
    bool IsMusicPlaying() override;
    void FreeMusic(SoundHandle tune) override;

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
    static void RenderMusic(void* self, uint8_t* stream, int len);

    int holds_ = 0;
    SoundHandle nextHandle_ = 1;
    std::unordered_map<SoundHandle, Mix_Chunk*> chunks_;
    // Tunes are kept as their files' bytes; only the tune playing has a player.
    std::unordered_map<SoundHandle, std::vector<uint8_t>> tunes_;
    // The mixer's thread renders the synthesizer; the lock keeps the player steady meanwhile.
    std::mutex musicLock_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
    int fontId_ = -1;
    SoundHandle playerTune_ = 0;
    // Per sample channel: how many playbacks it has started, the generation of a PlaybackId.
    std::vector<uint32_t> generations_ = std::vector<uint32_t>(kSampleChannels, 0);
};

}  // namespace lumora
