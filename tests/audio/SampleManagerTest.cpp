/*
 * Checks COggManager against a recording back end: loading by name, the volume of samples and
 * streams, the limits on entries, playbacks and events, and the sound events script.
 * InitSampleManager reads config.ini and sound.ini, so a test puts these files in place before
 * calling it. An entry's index is its place in Entries(), counted from 0 in the order of loading,
 * and PlaySample takes that index. The results are read from the recorded playbacks, with their
 * volume, loop and active state, and from the log.
 */
#include "files/Log.h"
#include "audio/SampleManager.h"

#include <gtest/gtest.h>

#include "AudioTestKit.h"

using namespace lumora;
using namespace lumoratest;

namespace {

class SampleManagerTest : public GameFolderTest {
protected:
    void TearDown() override {
        // This is a second call in tests that free the manager themselves, so freeing twice has to
        // work.
        manager_.FreeMusicManager();
        GameFolderTest::TearDown();
    }
    // The same wave is written under whatever name is asked for, so tune.ogg holds it as well.
    void PutSound(const std::string& name) { Put(name, SquareWave(22050, 100)); }
    // The volume of the latest playback; -1 (and a failure) when nothing was started.
    int VolumeOfLastStart() const {
        if (audio_.playbacks.empty()) {
            ADD_FAILURE() << "no playback was started";
            return -1;
        }
        // Relies on ids rising with each start, so that the last entry in id order is the latest
        // playback.
        return audio_.playbacks.rbegin()->second.volume;
    }

    RecordingAudio audio_;
    COggManager manager_;
};

}  // namespace

// The volume is effects volume times factor times 100, cut to a whole number and kept within 0 to
// 100: 0.75 * 0.5 * 100 = 37.5 gives 37. A volume set later replaces the configured one and is not
// multiplied with it, so 1.0 over 0.5 gives 100.
TEST_F(SampleManagerTest, VolumeRule) {
    PutSound("click.wav");
    struct Case {
        const char* config;  // config.ini text, "" for none
        float setEffects;    // < 0: not set
        float factor;
        int volume;
    } cases[] = {
        {"", -1, 1.0f, 75},                                 // the default effects volume
        {"[OPTIONS]\nSfxVolume=0.5\n", -1, 1.0f, 50},        // the configured one
        {"[OPTIONS]\nSfxVolume=0.5\n", 1.0f, 1.0f, 100},     // sound switched on
        {"[OPTIONS]\nSfxVolume=0.5\n", 0.0f, 1.0f, 0},       // sound switched off
        {"", -1, 0.5f, 37},                                  // 37.5 truncated
        {"[OPTIONS]\nSfxVolume=0.33\n", -1, 1.0f, 33},
        {"[OPTIONS]\nSfxVolume=3\n", -1, 1.0f, 100},          // the scale ends at 100
        {"[OPTIONS]\nSfxVolume=1e39\n", -1, 1.0f, 100},       // infinite as a float
        {"[OPTIONS]\nSfxVolume=-0.5\n", -1, 1.0f, 0},
    };
    for (const Case& c : cases) {
        Put("config.ini", c.config);
        ASSERT_TRUE(manager_.InitSampleManager(audio_));
        if (c.setEffects >= 0) manager_.SetEffectsVolume(c.setEffects);
        const int index = manager_.FindOrLoadSample("click.wav");
        ASSERT_EQ(index, 0);
        ASSERT_TRUE(manager_.PlaySample(index, false, c.factor));
        EXPECT_EQ(VolumeOfLastStart(), c.volume) << c.config << " " << c.factor;
        // Drops the entries as well, which is why the next case finds its sample at index 0 again.
        manager_.FreeMusicManager();
    }
}

TEST_F(SampleManagerTest, VolumesFromConfig) {
    EXPECT_TRUE(manager_.InitSampleManager(audio_));
    EXPECT_FLOAT_EQ(manager_.MusicVolume(), 0.8f);
    EXPECT_FLOAT_EQ(manager_.EffectsVolume(), 0.75f);
    manager_.FreeMusicManager();
    // Section and key are matched ignoring case, and blanks around the equals sign are dropped.
    Put("config.ini", "[options]\nmusicvolume = 0.25\nSFXVOLUME=0.6\n");
    EXPECT_TRUE(manager_.InitSampleManager(audio_));
    EXPECT_FLOAT_EQ(manager_.MusicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(manager_.EffectsVolume(), 0.6f);
}

TEST_F(SampleManagerTest, SameNameLoadsOnceAndNamesAreCaseSensitive) {
    PutSound("Sound/over.wav");
    ASSERT_TRUE(manager_.InitSampleManager(audio_));
    const int first = manager_.FindOrLoadSample("Sound\\over.wav");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(manager_.FindOrLoadSample("Sound\\over.wav"), first);
    EXPECT_EQ(audio_.CallsStarting("load ").size(), 1u);
    EXPECT_EQ(LogCount("Loading sound: 'Sound\\over.wav' ... OK"), 1);
    // Another spelling is another entry (the file itself is found ignoring case).
    EXPECT_EQ(manager_.FindOrLoadSample("sound\\OVER.wav"), 1);
    ASSERT_EQ(manager_.Entries().size(), 2u);
    EXPECT_EQ(manager_.Entries()[1].name, "sound\\OVER.wav");
    EXPECT_FLOAT_EQ(manager_.Entries()[1].volume, 1.0f);
}

TEST_F(SampleManagerTest, MissingFileIsLoggedEachTimeAndStoresNothing) {
    ASSERT_TRUE(manager_.InitSampleManager(audio_));
    EXPECT_EQ(manager_.FindOrLoadSample("nothere.wav"), -1);
    EXPECT_EQ(manager_.FindOrLoadSample("nothere.wav"), -1);
    FlushLogRepeats();  // the second failure, within the same second, is written as a count
    // The first failure and its repeat line both contain this text, which gives 2; the longer text
    // below matches the repeat line alone.
    EXPECT_EQ(LogCount("Loading sound: 'nothere.wav' ... FAILED"), 2);
    EXPECT_EQ(LogCount("Loading sound: 'nothere.wav' ... FAILED (repeated 1 more times)"), 1);
    EXPECT_TRUE(manager_.Entries().empty());
    // With no entries every index is out of range, 0 included.
    for (int index : {-1, 0, 1}) EXPECT_FALSE(manager_.PlaySample(index, false, 1.0f));
    EXPECT_TRUE(audio_.CallsStarting("start").empty());
}

TEST_F(SampleManagerTest, AtMostFivePlaybacksOfOneSample) {
    PutSound("a.wav");
    PutSound("b.wav");
    ASSERT_TRUE(manager_.InitSampleManager(audio_));
    const int a = manager_.FindOrLoadSample("a.wav");
    const int b = manager_.FindOrLoadSample("b.wav");
    const SoundHandle soundA = manager_.Entries()[static_cast<size_t>(a)].sound;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(manager_.PlaySample(a, false, 1.0f)) << i;
    // The sixth start is refused, not traded for an older playback, so the five go on.
    EXPECT_FALSE(manager_.PlaySample(a, false, 1.0f));
    EXPECT_EQ(audio_.ActivePlaybacks(soundA), 5);
    EXPECT_TRUE(manager_.PlaySample(b, false, 1.0f));  // another sample is not limited by it
    // One playback ends: there is room for one more.
    for (auto& [id, p] : audio_.playbacks)
        if (p.sound == soundA) {
            // Ends one playback on the back end's side. The manager is not told and has to notice
            // the free place at the next PlaySample.
            p.active = false;
            break;
        }
    EXPECT_TRUE(manager_.PlaySample(a, false, 1.0f));
    EXPECT_FALSE(manager_.PlaySample(a, false, 1.0f));
    EXPECT_EQ(audio_.ActivePlaybacks(soundA), 5);

    manager_.StopAllSamples();
    EXPECT_EQ(audio_.ActivePlaybacks(soundA), 0);
    EXPECT_TRUE(manager_.PlaySample(a, false, 1.0f));
}

TEST_F(SampleManagerTest, StreamsFollowTheMusicVolume) {
    PutSound("tune.ogg");
    PutSound("click.wav");
    ASSERT_TRUE(manager_.InitSampleManager(audio_));
    // Loaded first so that the stream is entry 0, which the PlaySample calls below rely on.
    ASSERT_TRUE(manager_.LoadMusicFile("tune.ogg", 1));
    const int click = manager_.FindOrLoadSample("click.wav");
    ASSERT_TRUE(manager_.PlaySample(0, true, 0.1f));  // the factor is for samples only
    ASSERT_FALSE(audio_.playbacks.empty());
    const PlaybackId stream = audio_.playbacks.rbegin()->first;
    // This is the default music volume 0.8 times 100; with the factor 0.1 applied it would be 8.
    EXPECT_EQ(audio_.playbacks[stream].volume, 80);
    EXPECT_TRUE(audio_.playbacks[stream].loop);
    ASSERT_TRUE(manager_.PlaySample(click, false, 1.0f));
    ASSERT_FALSE(audio_.playbacks.empty());
    const PlaybackId sample = audio_.playbacks.rbegin()->first;

    manager_.SetMusicVolume(0.5f);
    EXPECT_EQ(audio_.playbacks[stream].volume, 50);
    EXPECT_EQ(audio_.playbacks[sample].volume, 75);  // samples keep theirs
    // A plain play of a stream that still sounds keeps it going; a looping play restarts it.
    ASSERT_TRUE(manager_.PlaySample(0, false, 1.0f));
    EXPECT_TRUE(audio_.playbacks[stream].active);
    ASSERT_TRUE(manager_.PlaySample(0, true, 1.0f));
    // The looping play ended the old playback and started a new one, which takes the music volume
    // of that moment, 0.5.
    EXPECT_FALSE(audio_.playbacks[stream].active);
    EXPECT_EQ(audio_.playbacks.rbegin()->second.volume, 50);
}

// LoadMusicFile makes a new entry at each call, even for a name already held, so one small file
// can fill the table.
TEST_F(SampleManagerTest, HundredEntriesAtMost) {
    PutSound("s.wav");
    ASSERT_TRUE(manager_.InitSampleManager(audio_));
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(manager_.LoadMusicFile("s.wav", 0)) << i;
    EXPECT_FALSE(manager_.LoadMusicFile("s.wav", 0));
    // FindOrLoadSample meets the same limit. No other.wav was put in the folder, yet this call
    // logs the second warning about too many files, so the limit comes before the search for the
    // file.
    EXPECT_EQ(manager_.FindOrLoadSample("other.wav"), -1);
    FlushLogRepeats();  // the second warning, within the same second, is written as a count
    EXPECT_EQ(LogCount("WARNING: COggManager::LoadMusicFile(): too many sound files"), 2);
    EXPECT_EQ(LogCount("WARNING: COggManager::LoadMusicFile(): too many sound files (repeated 1 more times)"), 1);
    EXPECT_EQ(manager_.Entries().size(), 100u);
}

TEST_F(SampleManagerTest, SoundEventsScript) {
    // Files are taken from file0 upwards until a number is missing, so Click does not get c.wav.
    // Ten is the most an event holds, so All ends with file9.
    Put("sound.ini",
        "[Click]\nvolume=0.5\nfile0=a.wav\nfile2=c.wav\n"    // no file1: one file
        "[hover]\nfile0=x.wav\nfile1= 'y.wav' \n"            // default volume, quotes dropped
        "[Empty]\n"
        "[All]\nfile0=0\nfile1=1\nfile2=2\nfile3=3\nfile4=4\nfile5=5\nfile6=6\nfile7=7\n"
        "file8=8\nfile9=9\nfile10=10\n"
        "[Junk]\nvolume=loud\n"
        "[Hex]\nvolume=0x10\n[NotANumber]\nvolume=nan\n[Tail]\nvolume=.25db\n");
    ASSERT_TRUE(manager_.InitSampleManager(audio_));
    const auto& events = manager_.Events();
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].name, "Click");
    EXPECT_FLOAT_EQ(events[0].volume, 0.5f);
    EXPECT_EQ(events[0].files, std::vector<std::string>{"a.wav"});
    EXPECT_EQ(events[1].name, "hover");
    EXPECT_FLOAT_EQ(events[1].volume, 1.0f);
    EXPECT_EQ(events[1].files, (std::vector<std::string>{"x.wav", "y.wav"}));
    EXPECT_TRUE(events[2].files.empty());
    EXPECT_EQ(events[3].files.size(), 10u);
    EXPECT_EQ(events[3].files.back(), "9");
    // Only a leading decimal number counts, as in every INI file of the game.
    EXPECT_FLOAT_EQ(events[4].volume, 0.0f);
    EXPECT_FLOAT_EQ(events[5].volume, 0.0f);
    // A parser that accepted nan would let it in here, and a volume computed from it would be no
    // number either.
    EXPECT_FLOAT_EQ(events[6].volume, 0.0f);
    EXPECT_FLOAT_EQ(events[7].volume, 0.25f);
    EXPECT_EQ(LogCount("Loading sound events script: 8 events parsed"), 1);
    EXPECT_TRUE(audio_.CallsStarting("load").empty());  // events only name files
}

TEST_F(SampleManagerTest, SoundEventsScriptLimits) {
    // No script: no events, and the count line says so.
    ASSERT_TRUE(manager_.InitSampleManager(audio_));
    EXPECT_TRUE(manager_.Events().empty());
    EXPECT_EQ(LogCount("Loading sound events script: 0 events parsed"), 1);

    std::string script;
    for (int i = 0; i < 120; ++i) script += "[event" + std::to_string(i) + "]\nfile0=f.wav\n";
    Put("many.ini", script);
    // The first 100 sections in file order are kept and the other 20 dropped; the log gives the
    // number kept, not the number found.
    manager_.LoadSoundEvents("many.ini");
    ASSERT_EQ(manager_.Events().size(), 100u);
    EXPECT_EQ(manager_.Events().front().name, "event0");
    EXPECT_EQ(manager_.Events().back().name, "event99");
    EXPECT_EQ(LogCount("Loading sound events script: 100 events parsed"), 1);
}

TEST_F(SampleManagerTest, NoSoundDeviceRunsSilent) {
    PutSound("click.wav");
    audio_.deviceAvailable = false;
    // InitSampleManager succeeds without a device, so the caller can carry on in silence, whereas
    // InitMidi of CMidi returns false in that case.
    EXPECT_TRUE(manager_.InitSampleManager(audio_));
    EXPECT_EQ(LogCount("BASS: Can't initialize device"), 1);
    // From here each call must stay away from the back end, even freeing, which still writes its
    // log line.
    audio_.calls.clear();
    EXPECT_EQ(manager_.FindOrLoadSample("click.wav"), -1);
    EXPECT_FALSE(manager_.PlaySample(0, false, 1.0f));
    manager_.SetMusicVolume(0.3f);
    manager_.StopAllSamples();
    manager_.FreeMusicManager();
    EXPECT_TRUE(audio_.calls.empty());
    EXPECT_EQ(LogCount("COggManager::FreeMusicManager()"), 1);
}

TEST_F(SampleManagerTest, FreeStopsAndReleasesEverything) {
    PutSound("a.wav");
    PutSound("b.wav");
    ASSERT_TRUE(manager_.InitSampleManager(audio_));
    // One sound plays in a loop and the other is merely loaded: the first must be stopped and both
    // released.
    manager_.PlaySample(manager_.FindOrLoadSample("a.wav"), true, 1.0f);
    manager_.FindOrLoadSample("b.wav");
    manager_.FreeMusicManager();
    EXPECT_TRUE(audio_.sounds.empty());
    for (const auto& [id, p] : audio_.playbacks) EXPECT_FALSE(p.active);
    EXPECT_EQ(audio_.holds, 0);
    EXPECT_EQ(LogCount("COggManager::FreeMusicManager()"), 1);
    EXPECT_TRUE(manager_.Entries().empty());
}

TEST_F(SampleManagerTest, MenusPlayThroughTheMenuSoundsDoor) {
    PutSound("click.wav");
    ASSERT_TRUE(manager_.InitSampleManager(audio_));
    // The calls go through the MenuSounds reference, whose PlaySample is given no loop flag; the
    // playback must have the default effects volume and not loop.
    MenuSounds& menus = manager_;
    const int index = menus.FindOrLoadSample("click.wav");
    ASSERT_EQ(index, 0);
    menus.PlaySample(index, 1.0f);
    ASSERT_EQ(audio_.playbacks.size(), 1u);
    EXPECT_EQ(audio_.playbacks.begin()->second.volume, 75);
    EXPECT_FALSE(audio_.playbacks.begin()->second.loop);
}
