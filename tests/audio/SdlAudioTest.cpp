// The SDL2_mixer back end on SDL's disk driver, which writes the mixed output to a file in
// real time, and on a driver that does not exist (a machine without a sound card).
#include "platform/audio/SdlAudio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "AudioTestKit.h"
#include "audio/Effects.h"
#include "audio/Midi.h"
#include "audio/SampleManager.h"

using namespace lumora;
using namespace lumoratest;
using namespace std::chrono_literals;

namespace {

class SdlAudioTest : public GameFolderTest {
protected:
    // Points SDL's disk driver at a fresh recording in the game folder.
    void RecordTo(const std::string& name) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", PathOf(name).c_str(), 1);
    }
    // The disk driver records 44,100 frames of two 16-bit samples each second of sound.
    static constexpr double kRecordedBytesPerSecond = 44100.0 * 2 * 2;
    // Seconds of sound in a recording so far.
    double RecordedSeconds(const std::string& name) const {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(PathOf(name), ec);
        return ec ? 0.0 : static_cast<double>(bytes) / kRecordedBytesPerSecond;
    }
    // Waits until the mixer has made that much more sound into the recording, however long a
    // busy machine takes to make it (at most half a minute).
    void WaitForMoreSound(const std::string& name, double seconds) const {
        const double until = RecordedSeconds(name) + seconds;
        for (auto t0 = std::chrono::steady_clock::now();
             RecordedSeconds(name) < until && std::chrono::steady_clock::now() - t0 < 30s;)
            std::this_thread::sleep_for(5ms);
        EXPECT_GE(RecordedSeconds(name), until) << name << ": the mixer made no sound for half a minute";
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
    Put(SlashedGamePath(kEffectFiles[0]), SquareWave(22050, 22050 / 5));  // a fifth of a second
    Put("click.wav", SquareWave(11025, 11025 / 5));
    struct Case {
        const char* what;
        std::function<bool(COggManager&, CEffects&)> play;
        bool heard;
    } cases[] = {
        {"effect 1", [](COggManager&, CEffects& e) { return e.PlayEffect(EffectGameStart); }, true},
        {"menu sample",
         [](COggManager& m, CEffects&) {
             m.SetEffectsVolume(1.0f);
             return m.PlaySample(m.FindOrLoadSample("click.wav"), false, 1.0f);
         },
         true},
        {"effect 0", [](COggManager&, CEffects& e) { return !e.PlayEffect(0); }, false},
        {"nothing", [](COggManager&, CEffects&) { return true; }, false},
    };
    int run = 0;
    for (const Case& c : cases) {
        const std::string out = "out" + std::to_string(run++) + ".raw";
        RecordTo(out);
        SdlAudioBackend audio;
        COggManager manager;
        CEffects effects;
        ASSERT_TRUE(manager.InitSampleManager(audio));
        ASSERT_EQ(effects.InitEffects(audio), 0) << c.what;
        EXPECT_EQ(audio.DeviceHolds(), 2);
        ASSERT_TRUE(effects.LoadEffect(kEffectFiles[0]));
        EXPECT_TRUE(c.play(manager, effects)) << c.what;
        WaitForMoreSound(out, 0.5);
        effects.FreeEffects();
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
    WaitForMoreSound("chord.raw", 2.5);
    midi.CloseMidi();
    EXPECT_GT(LoudSamples("chord.raw"), 10000);        // heard
    EXPECT_EQ(LoudSamples("chord.raw", 32766), 0);     // and never clipped
}

TEST_F(SdlAudioTest, NoSoundDeviceRunsSilent) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Put(SlashedGamePath(kEffectFiles[0]), SquareWave(22050, 2205));
    Put("Sound/music_1.mid", OneNoteMidi());
    Put("click.wav", SquareWave(22050, 2205));
    SdlAudioBackend audio;
    COggManager manager;
    CMidi midi;
    CEffects effects;
    EXPECT_TRUE(manager.InitSampleManager(audio));
    EXPECT_EQ(effects.InitEffects(audio), 1);
    EXPECT_FALSE(midi.InitMidi(audio));
    EXPECT_EQ(audio.DeviceHolds(), 0);
    EXPECT_FALSE(effects.LoadEffect(kEffectFiles[0]));
    EXPECT_FALSE(effects.PlayEffect(EffectGameStart));
    EXPECT_EQ(manager.FindOrLoadSample("click.wav"), -1);
    EXPECT_FALSE(midi.AddTune("Sound\\music_1.mid"));
    EXPECT_FALSE(midi.PlayNextTune(true, [](int lo, int) { return lo; }));
    EXPECT_FALSE(midi.IsMusicPlaying());
    midi.CloseMidi();
    effects.FreeEffects();
    manager.FreeMusicManager();
}

namespace {

int OpenDescriptors() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) n += !e.path().empty();
    return n;
}

std::string WithRiffSize(std::string bytes, uint32_t size) {
    std::string s;
    Put32(s, size);
    return bytes.replace(4, 4, s);
}

}  // namespace

// Menu sounds are read through the game's own WAV reader: files of a few bytes, which the
// mixer's own file loader left open, keep nothing open however often the menu asks for them,
// and a WAV whose RIFF size claims more than the file holds plays.
TEST_F(SdlAudioTest, MenuSoundLoadsKeepNoFileOpenAndForgiveALongRiffSize) {
    RecordTo("menu.raw");
    SdlAudioBackend audio;
    ASSERT_TRUE(audio.OpenDevice());
    const std::string wave = SquareWave(22050, 2205);
    const struct {
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"4 bytes", "RIFF", false},
        {"8 bytes", wave.substr(0, 8), false},
        {"11 bytes", wave.substr(0, 11), false},
        {"header only", wave.substr(0, 12), false},
        {"data chunk cut", wave.substr(0, wave.size() - 100), false},
        {"no such file", "", false},
        {"whole", wave, true},
        {"RIFF size past the end", WithRiffSize(wave, 0x7FFFFFF0u), true},
    };
    for (const auto& c : cases) {
        if (c.bytes.empty())
            std::filesystem::remove(PathOf("menu.wav"));
        else
            Put("menu.wav", c.bytes);
        const int before = OpenDescriptors();
        for (int i = 0; i < 20; ++i) {
            const SoundHandle h = audio.LoadSample(PathOf("menu.wav"));
            EXPECT_EQ(h != 0, c.loads) << c.what;
            if (h) {
                const PlaybackId p = audio.StartPlayback(h, 100, false);
                EXPECT_NE(p, 0u) << c.what;
                audio.StopPlayback(p);
                audio.FreeSample(h);
            }
        }
        EXPECT_EQ(OpenDescriptors(), before) << c.what;
    }
    audio.CloseDevice();
}

namespace {

// One organ note (it sounds at an even level to its end) held for ticks at 96 a quarter,
// the end of track right after it.
std::string OrganMidi(uint8_t note, uint32_t ticks) {
    std::string track("\x00\xC0\x10\x00\x90", 5);  // program 16 (organ), note on
    track.push_back(static_cast<char>(note));
    track.push_back(100);
    std::string delta(1, static_cast<char>(ticks & 0x7F));
    for (uint32_t v = ticks >> 7; v != 0; v >>= 7) delta.insert(delta.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    track += delta;
    track.push_back(static_cast<char>(0x80));
    track.push_back(static_cast<char>(note));
    track.push_back(64);
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string s("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk", 18);
    for (int shift : {24, 16, 8, 0}) s.push_back(static_cast<char>(track.size() >> shift));
    return s + track;
}

// Silences inside a recording (16-bit stereo at 44100 Hz): the longest stretch in which no
// sample passes the threshold, between the first and the last sample that does, and the
// time from that first to that last one.
struct Silence {
    double longestGap = 0;
    double sounding = 0;
};
Silence MeasureSilence(const std::string& raw, int threshold) {
    const std::size_t frames = raw.size() / 4;
    auto loud = [&](std::size_t f) {
        for (int c = 0; c < 2; ++c) {
            const std::size_t i = f * 4 + c * 2;
            const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8));
            if (v > threshold || v < -threshold) return true;
        }
        return false;
    };
    Silence s;
    long first = -1, last = -1, quietSince = -1;
    std::size_t longest = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        if (!loud(f)) {
            if (quietSince < 0) quietSince = static_cast<long>(f);
            continue;
        }
        if (first < 0) first = static_cast<long>(f);
        else if (quietSince >= 0) longest = std::max(longest, f - static_cast<std::size_t>(quietSince));
        quietSince = -1;
        last = static_cast<long>(f);
    }
    s.longestGap = longest / 44100.0;
    s.sounding = first < 0 ? 0 : (last - first) / 44100.0;
    return s;
}

}  // namespace

// Two tunes of the playlist, each played and repeated once, as the game's music keeper
// runs them: every play starts when the one before reaches its track's end, so the
// recording sounds for the four plays' length with no gap.
TEST_F(SdlAudioTest, NextTuneStartsWhenTheTrackEnds) {
    Put("Sound/music_1.mid", OrganMidi(60, 96));   // half a second each play
    Put("Sound/music_2.mid", OrganMidi(67, 144));  // three quarters of a second
    RecordTo("playlist.raw");
    SdlAudioBackend audio;
    CMidi midi;
    ASSERT_TRUE(midi.InitMidi(audio));
    for (const char* f : kTuneFiles) midi.AddTune(f);
    ASSERT_EQ(midi.TuneCount(), 2u);
    EXPECT_DOUBLE_EQ(midi.TuneSeconds(kTuneFiles[0]), 0.5);
    EXPECT_DOUBLE_EQ(midi.TuneSeconds(kTuneFiles[1]), 0.75);

    // The soundfont is read first, so the tunes' time is theirs alone.
    for (auto t0 = std::chrono::steady_clock::now();
         audio.IsSoundFontReading() && std::chrono::steady_clock::now() - t0 < 15s;)
        std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(audio.IsSoundFontReading());
    const auto lowest = [](int lo, int) { return lo; };  // tune 1, then tune 2
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(midi.PlayNextTune(true, lowest));
    EXPECT_FALSE(audio.IsMusicWaiting());
    int picks = 1;
    while (std::chrono::steady_clock::now() - start < 3500ms) {
        if (!midi.IsMusicPlaying()) {
            if (picks == 2) break;
            ASSERT_TRUE(midi.PlayNextTune(true, lowest));
            ++picks;
        }
        std::this_thread::sleep_for(2ms);
    }
    // On the wall clock. Timed in the sound recorded instead, the four plays came 0.22 s short
    // whenever the mixer was starved (seen under the sanitizers on a busy machine); why is
    // not known yet.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    midi.CloseMidi();
    EXPECT_EQ(picks, 2);
    EXPECT_NEAR(seconds, 2 * 0.5 + 2 * 0.75, 0.2);  // over at the tracks' ends, not later

    const Silence s = MeasureSilence(Get("playlist.raw"), 300);
    RecordProperty("longest_gap_ms", std::to_string(static_cast<int>(s.longestGap * 1000)));
    RecordProperty("sounding_ms", std::to_string(static_cast<int>(s.sounding * 1000)));
    EXPECT_LT(s.longestGap, 0.1);
    // The disk driver may fall behind the clock on a busy machine (a fifth, seen under the
    // sanitizers with the whole suite running), so the recording can be short; a tune left
    // out would make it a second or more short, one that lingered past its end longer.
    EXPECT_GT(s.sounding, 1.8);
    EXPECT_LT(s.sounding, 2.7);
}

// The shipped sounds through the real mixer at the default volumes: all seven effects
// started at once, a menu sound and the loudest tune stay below full scale.
TEST_F(SdlAudioTest, EverythingAtOnceStaysBelowFullScale) {
    const std::string shipped = std::string(LUMORA_TEST_GAME_DIR) + "/Sound/";
    for (const char* f : {"action.wav", "fill.wav", "fall.wav", "gameover.wav", "bonus.wav", "getbonus.wav",
                          "level.wav", "menu_click.wav", "music_4.mid"}) {
        std::ifstream in(shipped + f, std::ios::binary);
        ASSERT_TRUE(in) << f;
        Put(std::string("Sound/") + f, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    RecordTo("all.raw");
    SdlAudioBackend audio;
    COggManager manager;
    CMidi midi;
    CEffects effects;
    ASSERT_TRUE(manager.InitSampleManager(audio));  // effects volume 0.75 by default
    ASSERT_EQ(effects.InitEffects(audio), 0);
    for (const char* f : kEffectFiles) ASSERT_TRUE(effects.LoadEffect(f)) << f;
    ASSERT_TRUE(midi.InitMidi(audio));
    ASSERT_TRUE(midi.AddTune(kTuneFiles[3]));
    ASSERT_TRUE(midi.PlayTune(kTuneFiles[3], 0));
    WaitForMoreSound("all.raw", 0.3);
    for (int n = EffectGameStart; n <= EffectLevelUp; ++n) EXPECT_TRUE(effects.PlayEffect(n)) << n;
    EXPECT_TRUE(manager.PlaySample(manager.FindOrLoadSample("Sound\\menu_click.wav"), false, 1.0f));
    WaitForMoreSound("all.raw", 2.2);
    midi.CloseMidi();
    effects.FreeEffects();
    manager.FreeMusicManager();

    const std::string raw = Get("all.raw");
    int peak = 0;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
        peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(
                                  static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8)))));
    RecordProperty("peak_db", std::to_string(20 * std::log10(peak / 32768.0)));
    EXPECT_GT(peak, 8000) << "the effects were heard";
    EXPECT_LT(peak, 31000) << "the mix reaches full scale";
}

// The menu retries a failed sound on every hover. However often it does, a damaged file costs
// no descriptor: the game keeps its room to save settings and scores.
// SDL_mixer 2.6 keeps the file open for short files starting like Ogg or FLAC (one
// descriptor a hover, 1000 after 1000 hovers, when the mixer read such files itself).
TEST_F(SdlAudioTest, AThousandHoversOverABrokenSoundLeaveNoDescriptorOpen) {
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

// The soundfont is read on a thread of its own (held back here, as by a slow disk): the
// music's start returns before it is read, and a tune started meanwhile counts as playing,
// begins once the soundfont is there and is timed from then, so it is heard in full.
TEST_F(SdlAudioTest, TheSoundfontIsReadInTheBackground) {
    Put("Sound/music_1.mid", OneNoteMidi(64, 96));  // half a second of one note
    RecordTo("waiting.raw");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> read{false};
    SdlAudioBackend audio;
    audio.SetSoundFontGate([released, &read] {
        released.wait_for(30s);  // a start that waited for the reading ends the wait late
        read = true;
    });
    CMidi midi;
    ASSERT_TRUE(midi.InitMidi(audio));
    EXPECT_FALSE(read) << "the start waited for the soundfont";
    ASSERT_TRUE(midi.AddTune("Sound\\music_1.mid"));
    ASSERT_TRUE(midi.PlayTune("Sound\\music_1.mid", 0));
    // Held back for twice the tune's length: it waits, counted as playing, and is not over.
    for (auto t0 = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - t0 < 1s;) {
        EXPECT_TRUE(audio.IsMusicWaiting());
        EXPECT_TRUE(midi.IsMusicPlaying());
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_FALSE(read);
    const std::size_t before = Get("waiting.raw").size();
    EXPECT_EQ(LoudSamples("waiting.raw"), 0) << "nothing sounded before the soundfont came";

    release.set_value();
    const auto start = std::chrono::steady_clock::now();
    while (midi.IsMusicPlaying() && std::chrono::steady_clock::now() - start < 15s)
        std::this_thread::sleep_for(20ms);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(read);
    EXPECT_FALSE(audio.IsMusicWaiting());
    EXPECT_GT(seconds, 0.4) << "timed from when it began, not from when it was started";
    midi.CloseMidi();
    EXPECT_EQ(audio.DeviceHolds(), 0);
    EXPECT_GT(Get("waiting.raw").size(), before);
    EXPECT_GT(LoudSamples("waiting.raw"), 1000);
}

// A shutdown while the soundfont is still being read waits for the reading, leaves no
// thread behind and does not start the tune that waited; stopping the music first drops
// the waiting tune as well.
TEST_F(SdlAudioTest, ShutdownWhileTheSoundfontIsReadIsClean) {
    Put("Sound/music_1.mid", OneNoteMidi(64, 96));
    for (bool stopFirst : {false, true}) {
        RecordTo("shutdown.raw");
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        auto audio = std::make_unique<SdlAudioBackend>();
        audio->SetSoundFontGate([released] { released.wait_for(30s); });
        CMidi midi;
        ASSERT_TRUE(midi.InitMidi(*audio));
        ASSERT_TRUE(midi.AddTune("Sound\\music_1.mid"));
        ASSERT_TRUE(midi.PlayTune("Sound\\music_1.mid", -1));
        EXPECT_TRUE(midi.IsMusicPlaying());
        if (stopFirst) {
            midi.StopMusic();
            EXPECT_FALSE(midi.IsMusicPlaying());
            EXPECT_FALSE(audio->IsMusicWaiting());
        }
        std::thread later([&release] {
            std::this_thread::sleep_for(200ms);
            release.set_value();
        });
        midi.CloseMidi();  // the last hold: the device shuts down
        later.join();
        EXPECT_EQ(audio->DeviceHolds(), 0) << stopFirst;
        EXPECT_FALSE(audio->IsMusicPlaying()) << stopFirst;
        audio.reset();
        EXPECT_EQ(LoudSamples("shutdown.raw"), 0) << stopFirst;
    }
}

// A setting naming a file that is no soundfont falls back to the installed one, and the
// tune plays. A file that only looks like one (a soundfont's header, then nothing) cannot
// be read: the tune waits for it, then the installed soundfont plays it.
TEST_F(SdlAudioTest, ASoundfontThatCannotBeReadFallsBackToTheInstalledOne) {
    Put("Sound/music_1.mid", OneNoteMidi(64, 96));
    struct Case { const char* what; std::string file; std::string logged; bool synthSays; } cases[] = {
        {"not a soundfont", "just some text, no RIFF",
         "WARNING: SoundFont 'bad.sf2' is no soundfont that can be read; the installed one is tried instead", false},
        {"header only", std::string("RIFF\x04\x00\x00\x00sfbk", 12),
         "WARNING: SoundFont '" + PathOf("bad.sf2") + "' cannot be read; the installed one is read instead", true},
    };
    for (const Case& c : cases) {
        Put("bad.sf2", c.file);
        Put("config.ini", "[OPTIONS]\nSoundFont=bad.sf2\n");
        Put("applog.htm", "");
        RecordTo("bad.raw");
        testing::internal::CaptureStderr();
        SdlAudioBackend audio;
        CMidi midi;
        ASSERT_TRUE(midi.InitMidi(audio)) << c.what;
        ASSERT_TRUE(midi.AddTune("Sound\\music_1.mid"));
        midi.PlayTune("Sound\\music_1.mid", 0);
        const auto start = std::chrono::steady_clock::now();
        while (midi.IsMusicPlaying() && std::chrono::steady_clock::now() - start < 15s)
            std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(audio.IsMusicWaiting()) << c.what;
        WaitForMoreSound("bad.raw", 0.2);  // the last samples reach the recording
        midi.CloseMidi();
        EXPECT_GT(LoudSamples("bad.raw"), 1000) << c.what;
        EXPECT_EQ(audio.DeviceHolds(), 0);
        // The refusal is in the log, and so is what the synthesizer said, which does not go
        // to standard error.
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.find("fluidsynth"), std::string::npos) << c.what << ": " << errors;
        EXPECT_EQ(LogCount(c.logged), 1) << c.what << ": " << Get("applog.htm");
        if (c.synthSays) {
            EXPECT_GE(LogCount("WARNING: music synthesizer: "), 1) << c.what << ": " << Get("applog.htm");
        }
    }
}

// The game asks every frame whether music plays. The answer never waits for the
// synthesizer: here the mixer's thread is held inside the rendering of a block, with the
// rendering lock, until the question has been answered (or for 30 s, which fails the test).
TEST_F(SdlAudioTest, WhetherMusicPlaysIsAnsweredWhileABlockIsRendered) {
    Put("Sound/music_1.mid", OneNoteMidi(64, 960));  // five seconds
    RecordTo("gate.raw");
    SdlAudioBackend audio;
    CMidi midi;
    ASSERT_TRUE(midi.InitMidi(audio));
    ASSERT_TRUE(midi.AddTune("Sound\\music_1.mid"));
    std::promise<void> entered, answered, left;
    std::future<void> enteredSeen = entered.get_future(), leftSeen = left.get_future();
    std::shared_future<void> answeredSeen = answered.get_future().share();
    std::atomic<bool> armed{true}, answeredInTime{false};
    audio.SetRenderGate([&] {
        if (!armed.exchange(false)) return;
        entered.set_value();
        answeredInTime = answeredSeen.wait_for(30s) == std::future_status::ready;
        left.set_value();
    });
    ASSERT_TRUE(midi.PlayTune("Sound\\music_1.mid", 0));
    ASSERT_EQ(enteredSeen.wait_for(30s), std::future_status::ready) << "no block was rendered";
    const bool playing = audio.IsMusicPlaying(), waiting = audio.IsMusicWaiting();
    const bool tunePlaying = midi.IsMusicPlaying();
    answered.set_value();
    ASSERT_EQ(leftSeen.wait_for(60s), std::future_status::ready);
    EXPECT_TRUE(answeredInTime) << "the question waited for the rendering";
    EXPECT_TRUE(playing);
    EXPECT_TRUE(tunePlaying);
    EXPECT_FALSE(waiting);
    midi.StopMusic();
    EXPECT_FALSE(audio.IsMusicPlaying());
    midi.CloseMidi();
}
