// The real sound systems behind AppSound: SDL2_mixer through the audio room's effect module,
// sample manager and MIDI player.
#include <memory>

#include "app/AppSound.h"
#include "audio/Effects.h"
#include "audio/Midi.h"
#include "audio/SampleManager.h"
#include "game/Random.h"
#include "platform/audio/SdlAudio.h"

namespace lumora {

namespace {

class SystemSound final : public AppSound {
public:
    explicit SystemSound(CMidi& midi) : midi_(midi) {}

    void InitSampleManager() override { samples_.InitSampleManager(backend_); }
    void SetEffectsVolume(float volume) override { samples_.SetEffectsVolume(volume); }
    void SetMusicVolume(float volume) override { samples_.SetMusicVolume(volume); }
    void FreeSampleManager() override { samples_.FreeMusicManager(); }
    MenuSounds& Menus() override { return samples_; }

    void InitEffects() override { effects_.InitEffects(backend_); }
    void LoadEffect(const char* file) override { effects_.LoadEffect(file); }
    void PlayEffect(int effect) override { effects_.PlayEffect(effect, 0); }
    void FreeEffects() override { effects_.FreeEffects(); }

    void InitMidi() override { midi_.InitMidi(backend_); }
    void AddTune(const char* file) override { midi_.AddTune(file); }
    void StopMusic() override { midi_.StopMusic(); }
    bool IsMusicPlaying() override { return midi_.IsMusicPlaying(); }
    void PlayNextTune(bool musicOn, RandomSource& random) override {
        midi_.PlayNextTune(musicOn, [&random](int lo, int hi) { return random.Int(lo, hi); });
    }
    void ClearPlaylist() override { midi_.ClearPlaylist(); }
    void CloseMidi() override { midi_.CloseMidi(); }

private:
    // Declared first: the mixer outlives the sample manager and the effect table that play
    // through it.
    SdlAudioBackend backend_;
    COggManager samples_;
    CEffects effects_;  // the game's effect table
    CMidi& midi_;
};

}  // namespace

std::unique_ptr<AppSound> MakeSystemSound(CMidi& midi) {
    return std::make_unique<SystemSound>(midi);
}

}  // namespace lumora
