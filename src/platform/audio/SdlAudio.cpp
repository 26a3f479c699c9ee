#include "platform/audio/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "audio/Midi.h"
#include "audio/WaveFile.h"
#include "files/Log.h"

namespace lumora {

namespace {

constexpr int kFirstSampleChannel = SdlAudioBackend::kEffectChannels;

// A 0..100 volume on the mixer's 0..128 scale.
int MixerVolume(int volume) {
    return (std::clamp(volume, 0, 100) * MIX_MAX_VOLUME + 50) / 100;
}

// FluidSynth's messages, from whichever thread it writes them on (the mixer's, the loading
// thread), wait here until the main thread writes them to the game's log, where identical
// lines fold. At most kMaxWaiting wait; more are counted and said to be left out.
class SynthMessages {
public:
    static constexpr std::size_t kMaxWaiting = 64;

    void Add(const char* prefix, const char* message) {
        std::lock_guard<std::mutex> lock(lock_);
        if (lines_.size() >= kMaxWaiting) {
            ++leftOut_;
            return;
        }
        try {
            lines_.push_back(std::string(prefix) + (message != nullptr ? message : ""));
        } catch (const std::bad_alloc&) {
            ++leftOut_;
        }
    }
    void WriteToLog() {
        std::vector<std::string> lines;
        unsigned long leftOut = 0;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (lines_.empty() && leftOut_ == 0) return;
            lines.swap(lines_);
            leftOut = leftOut_;
            leftOut_ = 0;
        }
        for (const std::string& line : lines) WriteLog(line.c_str());
        if (leftOut > 0)
            WriteLog("WARNING: music synthesizer: more messages than the log takes; the rest were left out");
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
    unsigned long leftOut_ = 0;
};

SynthMessages& Messages() {
    static SynthMessages messages;
    return messages;
}

void LogFluidMessage(int level, const char* message, void*) {
    Messages().Add(level == FLUID_INFO ? "music synthesizer: " : "WARNING: music synthesizer: ", message);
}

// FluidSynth writes to standard error unless told otherwise, once for the whole process.
void RouteFluidMessages() {
    static std::once_flag routed;
    std::call_once(routed, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO})
            fluid_set_log_function(level, &LogFluidMessage, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}


}  // namespace

SdlAudioBackend::~SdlAudioBackend() {
    if (holds_ > 0) ShutDown();
    if (fontLoader_.joinable()) fontLoader_.join();
}

bool SdlAudioBackend::OpenDevice() {
    if (holds_ > 0) {
        ++holds_;
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kEffectChannels + kSampleChannels);
    // Samples find their channel themselves; keep the effect channels out of any
    // channel search of the mixer.
    Mix_ReserveChannels(kEffectChannels + kSampleChannels);
    holds_ = 1;
    return true;
}

void SdlAudioBackend::CloseDevice() {
    if (holds_ == 0) return;
    if (--holds_ == 0) ShutDown();
}

void SdlAudioBackend::ShutDown() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    StopSynth();
    LogSynthMessages();
    for (auto& [handle, chunk] : chunks_) Mix_FreeChunk(chunk);
    tunes_.clear();
    chunks_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    holds_ = 0;
}

SoundHandle SdlAudioBackend::Keep(Mix_Chunk* chunk) {
    if (chunk == nullptr) return 0;
    SoundHandle h = nextHandle_++;
    chunks_[h] = chunk;
    return h;
}

Mix_Chunk* SdlAudioBackend::ChunkOf(SoundHandle sound) const {
    auto it = chunks_.find(sound);
    return it == chunks_.end() ? nullptr : it->second;
}

void SdlAudioBackend::FreeChunk(SoundHandle sound) {
    auto it = chunks_.find(sound);
    if (it == chunks_.end()) return;
    Mix_FreeChunk(it->second);  // halts every channel still playing it
    chunks_.erase(it);
}

// --- effects ------------------------------------------------------------------------

SoundHandle SdlAudioBackend::CreateEffect(const WaveFormat& format, const uint8_t* data,
                                          uint32_t size) {
    if (holds_ == 0 || data == nullptr || format.blockAlign == 0) return 0;
    int rate = 0, channels = 0;
    Uint16 deviceFormat = 0;
    if (Mix_QuerySpec(&rate, &deviceFormat, &channels) == 0) return 0;
    const SDL_AudioFormat sourceFormat = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    // Whole sample frames only.
    const uint32_t bytes = size - size % format.blockAlign;
    if (bytes == 0) return 0;

    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, sourceFormat, static_cast<Uint8>(format.channels),
                          static_cast<int>(format.samplesPerSec), deviceFormat,
                          static_cast<Uint8>(channels), rate) < 0)
        return 0;
    cvt.len = static_cast<int>(bytes);
    cvt.buf = static_cast<Uint8*>(SDL_malloc(static_cast<size_t>(bytes) * cvt.len_mult));
    if (cvt.buf == nullptr) return 0;
    std::memcpy(cvt.buf, data, bytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        SDL_free(cvt.buf);
        return 0;
    }
    auto* chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
    if (chunk == nullptr) {
        SDL_free(cvt.buf);
        return 0;
    }
    chunk->allocated = 1;  // the mixer frees abuf with the chunk
    chunk->abuf = cvt.buf;
    chunk->alen = static_cast<Uint32>(cvt.needed ? cvt.len_cvt : cvt.len);
    chunk->volume = MIX_MAX_VOLUME;
    return Keep(chunk);
}

bool SdlAudioBackend::PlayEffectChannel(int slot, SoundHandle sound, bool loop) {
    Mix_Chunk* chunk = ChunkOf(sound);
    if (holds_ == 0 || chunk == nullptr || slot < 1 || slot > kEffectChannels) return false;
    const int channel = slot - 1;
    Mix_HaltChannel(channel);
    Mix_Volume(channel, MIX_MAX_VOLUME);
    return Mix_PlayChannel(channel, chunk, loop ? -1 : 0) == channel;
}

void SdlAudioBackend::StopEffectChannel(int slot) {
    if (holds_ == 0 || slot < 1 || slot > kEffectChannels) return;
    Mix_HaltChannel(slot - 1);
}

void SdlAudioBackend::FreeEffect(SoundHandle sound) { FreeChunk(sound); }

// --- samples ------------------------------------------------------------------------

SoundHandle SdlAudioBackend::LoadSample(const std::string& path) {
    if (holds_ == 0) return 0;
    // The file is read into memory and closed before the mixer sees it, so no load, good
    // or bad, can keep a file open. A WAV goes through the game's own checked reader and
    // reaches the mixer rebuilt with true chunk sizes; other kinds (OGG) go as they are.
    // A file larger than kMaxSoundFileBytes is not read at all.
    try {
        std::vector<uint8_t> bytes;
        if (!ReadSoundBytes(path, bytes, kMaxSoundFileBytes) || bytes.empty()) return 0;
        std::vector<uint8_t> wave;
        const bool isRiff = bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0;
        if (isRiff && !RepackWave(bytes.data(), bytes.size(), wave)) return 0;
        const std::vector<uint8_t>& data = isRiff ? wave : bytes;
        if (data.size() > static_cast<std::size_t>(INT32_MAX)) return 0;
        SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
        if (rw == nullptr) return 0;
        // The mixer decodes into memory of its own. It is not trusted to free the source: on
        // some damaged files it forgets to, so the source is always freed here.
        Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 0);
        SDL_RWclose(rw);
        return Keep(chunk);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

PlaybackId SdlAudioBackend::StartPlayback(SoundHandle sound, int volume, bool loop) {
    Mix_Chunk* chunk = ChunkOf(sound);
    if (holds_ == 0 || chunk == nullptr) return 0;
    for (int i = 0; i < kSampleChannels; ++i) {
        const int channel = kFirstSampleChannel + i;
        if (Mix_Playing(channel)) continue;
        Mix_Volume(channel, MixerVolume(volume));
        if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) != channel) return 0;
        const uint32_t generation = ++generations_[static_cast<size_t>(i)];
        return (static_cast<PlaybackId>(generation) << 16) | static_cast<PlaybackId>(channel);
    }
    return 0;
}

int SdlAudioBackend::ChannelOf(PlaybackId playback) const {
    const int channel = static_cast<int>(playback & 0xFFFF);
    const uint32_t generation = static_cast<uint32_t>(playback >> 16);
    const int i = channel - kFirstSampleChannel;
    if (holds_ == 0 || i < 0 || i >= kSampleChannels || generation == 0 ||
        generations_[static_cast<size_t>(i)] != generation)
        return -1;
    return channel;
}

bool SdlAudioBackend::IsPlaybackActive(PlaybackId playback) {
    const int channel = ChannelOf(playback);
    return channel >= 0 && Mix_Playing(channel) != 0;
}

void SdlAudioBackend::SetPlaybackVolume(PlaybackId playback, int volume) {
    const int channel = ChannelOf(playback);
    if (channel >= 0) Mix_Volume(channel, MixerVolume(volume));
}

void SdlAudioBackend::StopPlayback(PlaybackId playback) {
    const int channel = ChannelOf(playback);
    if (channel >= 0) Mix_HaltChannel(channel);
}

void SdlAudioBackend::FreeSample(SoundHandle sound) { FreeChunk(sound); }

// --- music --------------------------------------------------------------------------

// The music: one FluidSynth synthesizer with the soundfont loaded once, fed to the mixer as
// its music stream. A tune is a player on that synthesizer, made when the tune starts.

void SdlAudioBackend::RenderMusic(void* self, Uint8* stream, int len) {
    auto* audio = static_cast<SdlAudioBackend*>(self);
    std::lock_guard<std::mutex> lock(audio->musicLock_);
    // The stream holds silence; the channels are mixed on top of the music afterwards.
    if (audio->synth_ == nullptr || audio->player_ == nullptr) return;
    if (audio->renderGate_) audio->renderGate_();
    const int frames = len / 4;  // 16-bit stereo
    auto* samples = reinterpret_cast<int16_t*>(stream);
    fluid_synth_write_s16(audio->synth_, frames, samples, 0, 2, samples, 1, 2);
    audio->sounding_ = fluid_player_get_status(audio->player_) == FLUID_PLAYER_PLAYING;
}

void SdlAudioBackend::SetRenderGate(std::function<void()> gate) {
    std::lock_guard<std::mutex> lock(musicLock_);
    renderGate_ = std::move(gate);
}

void SdlAudioBackend::LogSynthMessages() { Messages().WriteToLog(); }

void SdlAudioBackend::SetWaitingTune(SoundHandle tune, const std::vector<uint8_t>* bytes, int timesInAll) {
    waitingTune_ = bytes != nullptr ? tune : 0;
    waitingBytes_ = waitingTune_ != 0 ? bytes : nullptr;
    waitingTimes_ = timesInAll;
    waiting_ = waitingTune_ != 0;
}

bool SdlAudioBackend::StartSynth() {
    if (synth_ != nullptr) return true;
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_S16SYS || channels != 2)
        return false;
    RouteFluidMessages();
    settings_ = new_fluid_settings();
    if (settings_ == nullptr) return false;
    // The soundfont is read on the loading thread while this thread may silence the synth.
    fluid_settings_setint(settings_, "synth.threadsafe-api", 1);
    fluid_settings_setnum(settings_, "synth.sample-rate", rate);
    fluid_settings_setnum(settings_, "synth.gain", kMusicGain);
    synth_ = new_fluid_synth(settings_);
    if (synth_ == nullptr) {
        delete_fluid_settings(settings_);
        settings_ = nullptr;
        return false;
    }
    Mix_HookMusic(&SdlAudioBackend::RenderMusic, this);
    return true;
}

void SdlAudioBackend::StopSynth() {
    if (synth_ == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(musicLock_);
        SetWaitingTune(0, nullptr, 0);  // the tune that waited does not begin now
    }
    if (fontLoader_.joinable()) fontLoader_.join();  // it reads into the synth: it ends first
    Mix_HookMusic(nullptr, nullptr);  // waits for a running callback to finish
    std::lock_guard<std::mutex> lock(musicLock_);
    if (player_ != nullptr) {
        fluid_player_stop(player_);
        delete_fluid_player(player_);
        player_ = nullptr;
    }
    sounding_ = false;
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
    synth_ = nullptr;
    settings_ = nullptr;
    fontId_ = -1;
}

bool SdlAudioBackend::SetSoundFont(const std::string& path) {
    std::error_code ec;
    RouteFluidMessages();
    LogSynthMessages();
    if (holds_ == 0 || path.empty() || !std::filesystem::is_regular_file(path, ec) ||
        !fluid_is_soundfont(path.c_str()))
        return false;
    if (!StartSynth()) return false;
    if (fontLoader_.joinable()) fontLoader_.join();  // one soundfont read at a time
    fontLoading_ = true;
    fontLoader_ = std::thread([this, path, synth = synth_, gate = fontGate_] {
        if (gate) gate();
        int id = fluid_synth_sfload(synth, path.c_str(), 1);
        // A soundfont that looked right but cannot be read: the installed one instead, as
        // for a setting that names no soundfont at all.
        if (id == FLUID_FAILED) {
            const bool fallBack = path != kDefaultSoundFont && fluid_is_soundfont(kDefaultSoundFont);
            const std::string line = "WARNING: SoundFont '" + path + "' cannot be read; " +
                                     (fallBack ? "the installed one is read instead" : "the music stays silent");
            Messages().Add("", line.c_str());
            if (fallBack) id = fluid_synth_sfload(synth, kDefaultSoundFont, 1);
        }
        std::lock_guard<std::mutex> lock(musicLock_);
        fontLoading_ = false;
        if (id != FLUID_FAILED) {
            if (fontId_ >= 0) fluid_synth_sfunload(synth, fontId_, 1);
            fontId_ = id;
        }
        // The tune that waited begins now; without a soundfont it stays silent.
        if (waitingTune_ != 0 && fontId_ >= 0)
            StartPlayer(waitingTune_, *waitingBytes_, waitingTimes_);
        SetWaitingTune(0, nullptr, 0);
    });
    return true;
}

bool SdlAudioBackend::IsSoundFontReading() { return fontLoading_; }

SoundHandle SdlAudioBackend::LoadMusic(const std::string&, std::vector<uint8_t> bytes) {
    LogSynthMessages();
    if (holds_ == 0 || bytes.empty()) return 0;
    // Only the file's bytes are kept; the player is made when the tune is about to play.
    try {
        SoundHandle h = nextHandle_++;
        tunes_[h] = std::move(bytes);
        return h;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void SdlAudioBackend::DropPlayer() {
    // Called with musicLock_ held.
    if (player_ != nullptr) {
        fluid_player_stop(player_);
        delete_fluid_player(player_);
        player_ = nullptr;
    }
    if (synth_ != nullptr) fluid_synth_all_sounds_off(synth_, -1);
    playerTune_ = 0;
    sounding_ = false;
}

bool SdlAudioBackend::PlayMusic(SoundHandle tune, int timesInAll) {
    LogSynthMessages();
    auto it = tunes_.find(tune);
    if (holds_ == 0 || it == tunes_.end() || synth_ == nullptr) return false;
    std::lock_guard<std::mutex> lock(musicLock_);
    SetWaitingTune(0, nullptr, 0);
    if (fontLoading_) {
        // The soundfont is still being read: the tune begins once it is there.
        DropPlayer();
        SetWaitingTune(tune, &it->second, timesInAll);  // the map's elements stay where they are
        return true;
    }
    if (fontId_ < 0) return false;
    return StartPlayer(tune, it->second, timesInAll);
}

bool SdlAudioBackend::StartPlayer(SoundHandle tune, const std::vector<uint8_t>& bytes,
                                  int timesInAll) {
    // Called with musicLock_ held.
    DropPlayer();
    fluid_synth_system_reset(synth_);  // programs and controllers of the tune before go
    player_ = new_fluid_player(synth_);
    if (player_ == nullptr) return false;
    if (fluid_player_add_mem(player_, bytes.data(), bytes.size()) != FLUID_OK) {
        delete_fluid_player(player_);
        player_ = nullptr;
        return false;
    }
    fluid_player_set_loop(player_, timesInAll < 0 ? -1 : std::max(timesInAll, 1));
    if (fluid_player_play(player_) != FLUID_OK) {
        DropPlayer();
        return false;
    }
    playerTune_ = tune;
    sounding_ = true;
    return true;
}

void SdlAudioBackend::HaltMusic() {
    LogSynthMessages();
    if (holds_ == 0) return;
    std::lock_guard<std::mutex> lock(musicLock_);
    SetWaitingTune(0, nullptr, 0);
    DropPlayer();
}

// Asked every frame: answered from the flags, never waiting for a block being rendered.
bool SdlAudioBackend::IsMusicPlaying() {
    LogSynthMessages();
    if (holds_ == 0) return false;
    return waiting_ || sounding_;
}

bool SdlAudioBackend::IsMusicWaiting() { return waiting_; }

void SdlAudioBackend::FreeMusic(SoundHandle tune) {
    auto it = tunes_.find(tune);
    if (it == tunes_.end()) return;
    {
        std::lock_guard<std::mutex> lock(musicLock_);
        if (waitingTune_ == tune) SetWaitingTune(0, nullptr, 0);
        if (playerTune_ == tune) DropPlayer();
    }
    tunes_.erase(it);
}

}  // namespace lumora
