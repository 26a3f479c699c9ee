// The SDL2_mixer back end on SDL's disk driver, which writes the mixed output to a file in
// real time, and on a driver that does not exist (a machine without a sound card).
#include "platform/audio/SdlAudio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <thread>

#include "AudioTestKit.h"
#include "audio/Effects.h"
#include "audio/Midi.h"
#include "audio/SampleManager.h"

using namespace lumora;
using namespace audiotest;
using namespace std::chrono_literals;

namespace {

class SdlAudioTest : public GameFolderTest {
protected:
    // Points SDL's disk driver at a fresh recording in the game folder.
    void RecordTo(const std::string& name) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", PathOf(name).c_str(), 1);
    }
    // 16-bit samples of a recording louder than the threshold.
    int LoudSamples(const std::string& name, int threshold = 500) const {
        const std::string raw = Get(name);
        int loud = 0;
        for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
            const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(raw[i]) |
                                                   (static_cast<uint8_t>(raw[i + 1]) << 8));
            loud += v > threshold || v < -threshold;
        }
        return loud;
    }
};

}  // namespace

TEST_F(SdlAudioTest, EffectsAndMenuSamplesReachTheOutput) {
    Put("Sound/action.wav", SquareWave(22050, 22050 / 5));  // a fifth of a second
    Put("click.wav", SquareWave(11025, 11025 / 5));
    struct Case {
        const char* what;
        std::function<bool(COggManager&)> play;
        bool heard;
    } cases[] = {
        {"effect 1", [](COggManager&) { return PlayEffect(SfxAction); }, true},
        {"menu sample",
         [](COggManager& m) {
             m.SetEffectsVolume(1.0f);
             return m.PlaySample(m.FindOrLoadSample("click.wav"), false, 1.0f);
         },
         true},
        {"effect 0", [](COggManager&) { return !PlayEffect(0); }, false},
        {"nothing", [](COggManager&) { return true; }, false},
    };
    int run = 0;
    for (const Case& c : cases) {
        const std::string out = "out" + std::to_string(run++) + ".raw";
        RecordTo(out);
        SdlAudioBackend audio;
        COggManager manager;
        ASSERT_TRUE(manager.InitSampleManager(audio));
        ASSERT_EQ(InitEffects(audio), 0) << c.what;
        EXPECT_EQ(audio.DeviceHolds(), 2);
        ASSERT_TRUE(LoadEffect(kEffectFiles[0]));
        EXPECT_TRUE(c.play(manager)) << c.what;
        std::this_thread::sleep_for(500ms);
        FreeEffects();
        manager.FreeMusicManager();
        EXPECT_EQ(audio.DeviceHolds(), 0);
        const int loud = LoudSamples(out);
        EXPECT_GT(Get(out).size(), 44100u / 10) << c.what;  // the device really ran
        if (c.heard)
            EXPECT_GT(loud, 1000) << c.what;
        else
            EXPECT_EQ(loud, 0) << c.what;
    }
}

TEST_F(SdlAudioTest, MidiTunePlaysAndEnds) {
    Put("Sound/music_1.mid", OneNoteMidi(64, 96));  // half a second of one note
    RecordTo("music.raw");
    SdlAudioBackend audio;
    CMidi midi;
    ASSERT_TRUE(midi.InitMidi(audio));
    ASSERT_TRUE(midi.AddTune("Sound\\music_1.mid"));
    EXPECT_FALSE(midi.AddTune("Sound\\music_2.mid"));
    EXPECT_FALSE(midi.PlayTune("Sound\\MUSIC_1.mid", 0));

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(midi.PlayTune("Sound\\music_1.mid", 0));
    EXPECT_TRUE(midi.IsMusicPlaying());
    while (midi.IsMusicPlaying() && std::chrono::steady_clock::now() - start < 15s)
        std::this_thread::sleep_for(20ms);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(midi.IsMusicPlaying());
    EXPECT_GT(seconds, 0.4);   // not before the note was played out
    EXPECT_LT(seconds, 10.0);  // the last note plus the player's ring-out
    RecordProperty("tune_end_seconds", std::to_string(seconds));
    midi.CloseMidi();
    EXPECT_EQ(audio.DeviceHolds(), 0);
    EXPECT_GT(LoudSamples("music.raw"), 1000);
}

// Two string-section notes at velocity 70 held for two seconds (96 ticks a quarter): as
// loud as the busiest passages of the game's tunes.
static std::string LoudStringsMidi() {
    std::string track("\x00\xC0\x30", 3);                     // program 48, strings
    track += std::string("\x00\x90\x30\x46\x00\x90\x3C\x46", 8);  // notes on
    track += std::string("\x83\x00\x80\x30\x40\x00\x80\x3C\x40", 9);  // 384 ticks later, off
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string s("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk", 18);
    for (int shift : {24, 16, 8, 0}) s.push_back(static_cast<char>(track.size() >> shift));
    return s + track;
}

TEST_F(SdlAudioTest, LoudTuneStaysBelowFullScale) {
    Put("Sound/music_1.mid", LoudStringsMidi());
    RecordTo("chord.raw");
    SdlAudioBackend audio;
    CMidi midi;
    ASSERT_TRUE(midi.InitMidi(audio));
    ASSERT_TRUE(midi.AddTune("Sound\\music_1.mid"));
    ASSERT_TRUE(midi.PlayTune("Sound\\music_1.mid", 0));
    std::this_thread::sleep_for(2500ms);
    midi.CloseMidi();
    EXPECT_GT(LoudSamples("chord.raw"), 10000);        // heard
    EXPECT_EQ(LoudSamples("chord.raw", 32766), 0);     // and never clipped
}

TEST_F(SdlAudioTest, NoSoundDeviceRunsSilent) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Put("Sound/action.wav", SquareWave(22050, 2205));
    Put("Sound/music_1.mid", OneNoteMidi());
    Put("click.wav", SquareWave(22050, 2205));
    SdlAudioBackend audio;
    COggManager manager;
    CMidi midi;
    EXPECT_TRUE(manager.InitSampleManager(audio));
    EXPECT_EQ(InitEffects(audio), 1);
    EXPECT_FALSE(midi.InitMidi(audio));
    EXPECT_EQ(audio.DeviceHolds(), 0);
    EXPECT_FALSE(LoadEffect(kEffectFiles[0]));
    EXPECT_FALSE(PlayEffect(SfxAction));
    EXPECT_EQ(manager.FindOrLoadSample("click.wav"), -1);
    EXPECT_FALSE(midi.AddTune("Sound\\music_1.mid"));
    EXPECT_FALSE(midi.PlayNextTune(true, [](int lo, int) { return lo; }));
    EXPECT_FALSE(midi.IsMusicPlaying());
    midi.CloseMidi();
    FreeEffects();
    manager.FreeMusicManager();
}

namespace {

int OpenDescriptors() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) n += e.path().filename() != "";
    return n;
}

}  // namespace

// The menu retries a failed sound on every hover. However often it does, a damaged file costs
// no descriptor: the game keeps its room to save settings and scores.
// Disabled until sounds reach the mixer from memory, read by the game's own checked reader:
// SDL_mixer 2.6 keeps the file open for short files starting like Ogg or FLAC (one
// descriptor a hover, 1000 after 1000 hovers, measured here). Enable it with that change.
TEST_F(SdlAudioTest, DISABLED_AThousandHoversOverABrokenSoundLeaveNoDescriptorOpen) {
    RecordTo("hover.raw");
    // Short files of 0 to 11 bytes, some starting like other sound formats.
    const std::string shortFiles[] = {"OggS", std::string("OggS\0\0\0\0", 8), "fLaC", std::string("fLaC\0\0\0", 7),
                                      "RIFF", std::string("RIFF\0\0\0\0WAV", 11), ""};
    for (const std::string& bytes : shortFiles) {
        Put("Sound/menu_over.wav", bytes);
        SdlAudioBackend audio;
        COggManager manager;
        ASSERT_TRUE(manager.InitSampleManager(audio));
        manager.SetEffectsVolume(1.0f);
        // One hover first, so whatever the device opens once is counted before.
        manager.PlaySample(manager.FindOrLoadSample("Sound\\menu_over.wav"), false, 1.0f);
        const int before = OpenDescriptors();
        for (int hover = 0; hover < 1000; ++hover)
            EXPECT_FALSE(manager.PlaySample(manager.FindOrLoadSample("Sound\\menu_over.wav"), false, 1.0f));
        EXPECT_EQ(OpenDescriptors(), before) << bytes.size() << " bytes";
        manager.FreeMusicManager();
    }
}
