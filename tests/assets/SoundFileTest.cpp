// Every sound reads with the game's own WAV reader as playable PCM, short, audible and
// without clipping.
#include <gtest/gtest.h>

#include <cstdlib>

#include "AssetsTestKit.h"
#include "audio/WaveFile.h"

using namespace lumoratest;
using namespace lumora;

namespace {

struct Expect {
    const char* file;
    double minSeconds, maxSeconds;
};

TEST(Sounds, EveryWavReadsAsShortCleanPcm) {
    auto effect = [](SoundEffect n) { return kEffectFiles[n - 1]; };
    const Expect sounds[] = {
        {effect(EffectGameStart), 0.3, 2.0},     {effect(EffectRemoved), 0.3, 2.0},
        {effect(EffectLanded), 0.05, 0.6},       {effect(EffectGameOver), 0.8, 3.0},
        {effect(EffectBonusShown), 0.2, 1.5},    {effect(EffectBonusCaptured), 0.2, 1.5},
        {effect(EffectLevelUp), 0.4, 2.0},       {"Sound\\menu_over.wav", 0.02, 0.3},
        {"Sound\\menu_click.wav", 0.05, 0.5},   {kMenuRefuseSound, 0.1, 0.5},
    };
    EXPECT_EQ(FilesUnder(kGameDir + "/Sound", ".wav").size(), std::size(sounds));
    for (const Expect& s : sounds) {
        WaveClip clip;
        ASSERT_TRUE(ReadWaveFile(PathOf(s.file), clip)) << s.file;
        ASSERT_TRUE(IsPlayablePcm(clip.format)) << s.file;
        ASSERT_EQ(clip.format.bitsPerSample, 16) << s.file;
        const double seconds = static_cast<double>(clip.dataSize) / clip.format.blockAlign / clip.format.samplesPerSec;
        EXPECT_GE(seconds, s.minSeconds) << s.file;
        EXPECT_LE(seconds, s.maxSeconds) << s.file;
        int peak = 0;
        for (size_t i = 0; i + 1 < clip.data.size(); i += 2)
            peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(clip.data[i] | (clip.data[i + 1] << 8)))));
        // Effects sit a few dB above the quiet background music (its median about -31 dB of
        // full scale), so their peaks lie around -15 dB.
        EXPECT_GT(peak, 3000) << s.file << " is nearly silent";
        EXPECT_LT(peak, 32000) << s.file << " clips";
    }
}

}  // namespace
