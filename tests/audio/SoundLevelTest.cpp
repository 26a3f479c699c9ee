// The balance of the game's shipped sounds at the default volumes: the tunes rendered by the
// synthesizer the game plays them with (same soundfont, same gain, to each track's end),
// the effects and menu sounds as the mixer plays them. No sound, alone or with all others
// at once, reaches full scale, and the effects sit a few dB above the music.
#include <gtest/gtest.h>

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/Effects.h"
#include "audio/Midi.h"
#include "audio/MidiFile.h"
#include "audio/WaveFile.h"
#include "platform/audio/SdlAudio.h"

using namespace lumora;

namespace {

const std::string kSound = std::string(LUMORA_TEST_GAME_DIR) + "/Sound/";
constexpr int kRate = SdlAudioBackend::kRate;

double Db(double level) { return 20 * std::log10(level); }

// Samples in -1..1, channels interleaved as they come.
std::vector<float> Samples(const int16_t* s, std::size_t count) {
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = s[i] / 32768.0f;
    return out;
}

double Peak(const std::vector<float>& x) {
    double p = 0;
    for (float v : x) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

// RMS over all channels of each 400 ms stretch (windows of silence left out).
std::vector<double> WindowLevels(const std::vector<float>& x, int channels) {
    const std::size_t window = std::min(x.size(), static_cast<std::size_t>(kRate * 0.4) * channels);
    std::vector<double> levels;
    for (std::size_t start = 0; window && start + window <= x.size(); start += window / 8) {
        double sum = 0;
        for (std::size_t i = start; i < start + window; ++i) sum += static_cast<double>(x[i]) * x[i];
        const double rms = std::sqrt(sum / window);
        if (rms > 1e-4) levels.push_back(rms);
    }
    return levels;
}

std::vector<float> Effect(const std::string& file) {
    WaveClip clip;
    EXPECT_TRUE(ReadWaveFile(kSound + file, clip)) << file;
    EXPECT_EQ(clip.format.samplesPerSec, static_cast<uint32_t>(kRate)) << file;
    EXPECT_EQ(clip.format.bitsPerSample, 16) << file;
    EXPECT_EQ(clip.format.channels, 1) << file << ": the mixer plays it alike on both sides";
    return Samples(reinterpret_cast<const int16_t*>(clip.data.data()), clip.dataSize / 2);
}

// A tune as the game's synthesizer plays it, from its start to its track's end.
std::vector<float> RenderTune(const std::string& file) {
    std::vector<uint8_t> bytes;
    double seconds = 0;
    EXPECT_TRUE(ReadSoundBytes(kSound + file, bytes)) << file;
    EXPECT_TRUE(MidiLengthSeconds(bytes.data(), bytes.size(), seconds)) << file;
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kRate);
    fluid_settings_setnum(settings, "synth.gain", SdlAudioBackend::kMusicGain);
    fluid_synth_t* synth = new_fluid_synth(settings);
    EXPECT_NE(fluid_synth_sfload(synth, kDefaultSoundFont, 1), FLUID_FAILED);
    fluid_player_t* player = new_fluid_player(synth);
    fluid_player_add_mem(player, bytes.data(), bytes.size());
    fluid_player_play(player);
    const std::size_t frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<int16_t> pcm(frames * 2);
    for (std::size_t done = 0; done < frames;) {
        const int block = static_cast<int>(std::min<std::size_t>(1024, frames - done));
        fluid_synth_write_s16(synth, block, pcm.data() + done * 2, 0, 2, pcm.data() + done * 2, 1, 2);
        done += static_cast<std::size_t>(block);
    }
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return Samples(pcm.data(), frames * 2);
}

TEST(SoundLevels, EffectsSitAFewDbAboveTheMusicAndNothingReachesFullScale) {
    // The music: median level of each tune and the loudest peak of any.
    std::vector<double> medians;
    double tunePeak = 0;
    for (const char* name : kTuneFiles) {
        const std::string file = std::string(name).substr(6);  // "Sound\" left out
        const std::vector<float> tune = RenderTune(file);
        std::vector<double> levels = WindowLevels(tune, 2);
        ASSERT_FALSE(levels.empty()) << file;
        std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
        medians.push_back(levels[levels.size() / 2]);
        tunePeak = std::max(tunePeak, Peak(tune));
        RecordProperty(file + "_median_db", std::to_string(Db(medians.back())));
        RecordProperty(file + "_peak_db", std::to_string(Db(Peak(tune))));
    }
    std::sort(medians.begin(), medians.end());
    const double music = medians[medians.size() / 2];
    EXPECT_LT(Db(medians.back()) - Db(medians.front()), 3.0) << "the five tunes play about equally loud";

    // The effects, at full channel volume, each as loud as the others, a few dB above it.
    std::vector<float> together;
    for (const char* name : kEffectFiles) {
        const std::string file = std::string(name).substr(6);
        const std::vector<float> fx = Effect(file);
        const std::vector<double> levels = WindowLevels(fx, 1);
        ASSERT_FALSE(levels.empty()) << file;
        const double above = Db(*std::max_element(levels.begin(), levels.end())) - Db(music);
        EXPECT_GE(above, 2.0) << file << " is drowned by the music";
        EXPECT_LE(above, 6.0) << file << " is far louder than the music";
        RecordProperty(file + "_above_music_db", std::to_string(above));
        // Started together (effects of one frame start on the same sample).
        if (together.size() < fx.size()) together.resize(fx.size(), 0.0f);
        for (std::size_t i = 0; i < fx.size(); ++i) together[i] += fx[i];
    }
    // A menu sound at the default effects volume of 0.75 over it, at any moment.
    double menuPeak = 0;
    for (const char* file : {"menu_over.wav", "menu_click.wav", "menu_refuse.wav"}) {
        const std::vector<float> menu = Effect(file);
        menuPeak = std::max(menuPeak, 0.75 * Peak(menu));
        const std::vector<double> levels = WindowLevels(menu, 1);
        ASSERT_FALSE(levels.empty()) << file;
        const double above = Db(0.75 * *std::max_element(levels.begin(), levels.end())) - Db(music);
        EXPECT_GE(above, 0.0) << file;
        EXPECT_LE(above, 6.0) << file;
    }
    const double worst = Peak(together) + menuPeak + tunePeak;
    RecordProperty("music_median_db", std::to_string(Db(music)));
    RecordProperty("worst_peak_db", std::to_string(Db(worst)));
    EXPECT_LT(worst, 0.95) << "every sound at once: effects " << Peak(together) << ", menu " << menuPeak
                           << ", tune " << tunePeak;
}

}  // namespace
