/*
 * Drives CMidi with tune files in a game folder and a recording back end, checking which calls
 * reach the player, which tune the playlist picks and what the log says. The fixture writes the
 * files, opens the player and adds the tunes, in that order; the tests then read the recorded
 * calls and the state of audio_. Time comes from a clock the test can set and chance from a
 * function it passes in, so playback need not be waited for and picks can be foretold.
 */
#include "audio/Midi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "AudioTestKit.h"

using namespace lumora;
using namespace lumoratest;

namespace {

class MidiTest : public GameFolderTest {
protected:
    void TearDown() override {
        // Closes before the base class tears down, while audio_ is still there to take the calls.
        midi_.CloseMidi();
        GameFolderTest::TearDown();
    }
    // Lays out the five tunes, leaving out the one with index missing.
    void PutTunes(int missing = -1) {
        for (int i = 0; i < kTuneCount; ++i)
            if (i != missing) Put(SlashedGamePath(kTuneFiles[i]), OneNoteMidi());
    }
    void StartWithTunes(int missing = -1) {
        // The files must exist before AddTune reads them. Its result is not checked below, because
        // a tune left out on purpose is refused.
        PutTunes(missing);
        ASSERT_TRUE(midi_.InitMidi(audio_));
        for (const char* f : kTuneFiles) midi_.AddTune(f);
    }
    // The tune index the last "playmusic" call played, -1 when none.
    int LastPlayedTune() const {
        const auto plays = audio_.CallsStarting("playmusic ");
        if (plays.empty()) return -1;
        const std::string& c = plays.back();
        const std::size_t at = c.find("music_");
        // The digit after "music_" counts from 1, so music_3.mid gives 2. This works for single
        // digits, enough for the five tunes.
        return c[at + 6] - '1';
    }

    RecordingAudio audio_;
    // Declared after audio_, so it is destroyed first and its back end outlives it.
    CMidi midi_;
};

}  // namespace

TEST_F(MidiTest, PlayTuneNeedsTheExactNameAndRepeatsAfterTheFirstPlay) {
    double now = 100;
    midi_.SetClock([&now] { return now; });
    StartWithTunes();
    ASSERT_EQ(midi_.TuneCount(), 5u);
    audio_.calls.clear();
    EXPECT_FALSE(midi_.PlayTune("sound\\music_1.mid", 1));
    EXPECT_FALSE(midi_.PlayTune("Sound\\MUSIC_1.MID", 1));
    EXPECT_FALSE(midi_.PlayTune("Sound/music_1.mid", 1));
    EXPECT_TRUE(audio_.calls.empty());

    // One note of 96 ticks at 96 a quarter and 120 a minute: each play lasts half a second,
    // and each repeat is started when the play before reaches its track's end.
    const std::string play = "playmusic " + PathOf("Sound/music_2.mid") + " 1";
    struct Case {
        int repeat, playsInAll;
    } cases[] = {{0, 1}, {1, 2}, {3, 4}};
    for (const Case& c : cases) {
        audio_.calls.clear();
        ASSERT_TRUE(midi_.PlayTune("Sound\\music_2.mid", c.repeat));
        // Polling drives the repeats: they start inside IsMusicPlaying once the clock passes the
        // end of a play. The bound of 1000 polls stops a tune that would not end; four plays need
        // about 200.
        int polls = 0;
        while (midi_.IsMusicPlaying() && polls++ < 1000) now += 0.01;
        EXPECT_EQ(audio_.CallsStarting("playmusic"), std::vector<std::string>(c.playsInAll, play))
            << c.repeat;
        // The end of a play is noticed up to one poll late, so the allowance grows with the number
        // of plays: four may take 2 seconds, give or take 0.044.
        EXPECT_NEAR(polls * 0.01, 0.5 * c.playsInAll, 0.011 * c.playsInAll) << c.repeat;
        EXPECT_FALSE(audio_.musicPlaying) << "the ring-out is silenced when the tune is over";
    }
    // For ever: still playing after a hundred plays' time.
    ASSERT_TRUE(midi_.PlayTune("Sound\\music_2.mid", -1));
    for (int i = 0; i < 5000; ++i, now += 0.01) ASSERT_TRUE(midi_.IsMusicPlaying());
    midi_.StopMusic();
    EXPECT_FALSE(midi_.IsMusicPlaying());
    // A tune the player stopped by itself is over, whatever its length says.
    ASSERT_TRUE(midi_.PlayTune("Sound\\music_2.mid", 0));
    // The clock stands still here, so it is the back end's flag that ends the tune.
    audio_.musicPlaying = false;
    EXPECT_FALSE(midi_.IsMusicPlaying());
}

TEST_F(MidiTest, EveryFivePicksPlayEachTuneOnce) {
    // Whatever the random source answers, each cycle of five picks is a permutation.
    std::mt19937 engine(7);
    // The bounds handed to a source are inclusive. The last source answers beyond them, and the
    // cycle must still hold.
    struct Source {
        const char* what;
        RandomIntFn random;
    } sources[] = {
        {"first", [](int lo, int) { return lo; }},
        {"last", [](int, int hi) { return hi; }},
        {"random", [&engine](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }},
        {"out of range", [](int, int hi) { return hi + 3; }},
    };
    StartWithTunes();
    for (const Source& s : sources) {
        // Resets the play counts, so for each source the counts checked below equal cycle + 1.
        midi_.ClearPlaylist();
        for (int cycle = 0; cycle < 3; ++cycle) {
            std::vector<int> seen;
            for (int pick = 0; pick < 5; ++pick) {
                ASSERT_TRUE(midi_.PlayNextTune(true, s.random)) << s.what;
                EXPECT_EQ(LastPlayedTune(), midi_.CurrentTune()) << s.what;
                seen.push_back(midi_.CurrentTune());
            }
            std::sort(seen.begin(), seen.end());
            EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4})) << s.what << " cycle " << cycle;
            for (int count : midi_.TunePlayCounts()) EXPECT_EQ(count, cycle + 1) << s.what;
        }
    }
}

// The number drawn is a place in the list of candidates, not a tune: the second pick draws 1 from
// {0, 2, 3, 4} and gets tune 2. A single candidate still costs a draw, hence the final {0, 0}.
TEST_F(MidiTest, PicksAmongTheLeastPlayedInRisingOrder) {
    StartWithTunes();
    std::vector<std::pair<int, int>> asked;
    // Always the second candidate.
    RandomIntFn second = [&asked](int lo, int hi) {
        asked.emplace_back(lo, hi);
        return std::min(1, hi);
    };
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        midi_.PlayNextTune(true, second);
        order.push_back(midi_.CurrentTune());
    }
    // Candidates: {0..4} -> 1; {0,2,3,4} -> 2; {0,3,4} -> 3; {0,4} -> 4; {0} -> 0.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}));
    // Every play of the playlist starts after a stop.
    EXPECT_EQ(audio_.CallsStarting("playmusic").size(), 5u);
    EXPECT_EQ(audio_.CallsStarting("haltmusic").size(), 5u);
}

// A tune that can't start still counts as picked. Otherwise it would stay the least played, end up
// as the sole candidate of every later pick, and no music would start again.
TEST_F(MidiTest, MissingTuneIsCountedAndTheOthersComeNext) {
    StartWithTunes(2);  // Sound\music_3.mid is missing
    EXPECT_EQ(midi_.TuneCount(), 4u);
    RandomIntFn first = [](int lo, int) { return lo; };
    std::vector<int> played;
    for (int pick = 0; pick < 10; ++pick) {
        const std::size_t before = audio_.CallsStarting("playmusic").size();
        const bool started = midi_.PlayNextTune(true, first);
        const bool called = audio_.CallsStarting("playmusic").size() > before;
        EXPECT_EQ(started, midi_.CurrentTune() != 2);
        EXPECT_EQ(called, started);
        if (started) played.push_back(LastPlayedTune());
    }
    EXPECT_EQ(played, (std::vector<int>{0, 1, 3, 4, 0, 1, 3, 4}));
    for (int count : midi_.TunePlayCounts()) EXPECT_EQ(count, 2);
}

TEST_F(MidiTest, MusicOffDoesNothing) {
    StartWithTunes();
    audio_.calls.clear();
    int draws = 0;
    EXPECT_FALSE(midi_.PlayNextTune(false, [&draws](int lo, int) { return ++draws, lo; }));
    EXPECT_TRUE(audio_.calls.empty());
    EXPECT_EQ(draws, 0);
    for (int count : midi_.TunePlayCounts()) EXPECT_EQ(count, 0);
}

TEST_F(MidiTest, SoundFontFromTheSettingOrTheInstalledOne) {
    const std::string installed = kDefaultSoundFont;
    struct Case {
        const char* config;
        std::set<std::string> available;
        bool ready;
        std::string font;
    } cases[] = {
        {"", {installed}, true, installed},
        {"[OPTIONS]\nSoundFont=/opt/fonts/big.sf2\n", {installed, "/opt/fonts/big.sf2"}, true,
         "/opt/fonts/big.sf2"},
        {"[OPTIONS]\nSoundFont=fonts\\mine.sf2\n", {installed, PathOf("fonts/mine.sf2")}, true,
         PathOf("fonts/mine.sf2")},
        {"[OPTIONS]\nSoundFont=/nowhere.sf2\n", {installed}, true, installed},
        {"", {}, false, ""},
    };
    for (const Case& c : cases) {
        RecordingAudio audio;
        audio.fontsAvailable = c.available;
        // Written even when empty, so the setting of the case before is gone.
        Put("config.ini", c.config);
        CMidi midi;
        EXPECT_EQ(midi.InitMidi(audio), c.ready) << c.config;
        EXPECT_EQ(audio.soundFont, c.font) << c.config;
        // A successful InitMidi takes one hold on the device, which CloseMidi gives back; a failed
        // one must leave none behind.
        EXPECT_EQ(audio.holds, c.ready ? 1 : 0) << c.config;
        midi.CloseMidi();
        EXPECT_EQ(audio.holds, 0);
    }
}

TEST_F(MidiTest, WithoutAPlayerEverythingIsQuiet) {
    PutTunes();
    audio_.deviceAvailable = false;
    EXPECT_FALSE(midi_.InitMidi(audio_));
    // InitMidi may have left calls behind; from here on nothing may reach the back end, CloseMidi
    // included.
    audio_.calls.clear();
    for (const char* f : kTuneFiles) EXPECT_FALSE(midi_.AddTune(f));
    EXPECT_FALSE(midi_.PlayTune(kTuneFiles[0], 1));
    EXPECT_FALSE(midi_.PlayNextTune(true, [](int lo, int) { return lo; }));
    EXPECT_FALSE(midi_.IsMusicPlaying());
    midi_.StopMusic();
    midi_.CloseMidi();
    EXPECT_TRUE(audio_.calls.empty());
}

TEST_F(MidiTest, CloseFreesEveryTuneAndTheDevice) {
    StartWithTunes(4);
    EXPECT_EQ(audio_.sounds.size(), 4u);
    midi_.PlayTune(kTuneFiles[0], 1);
    midi_.CloseMidi();
    EXPECT_TRUE(audio_.sounds.empty());
    EXPECT_FALSE(audio_.musicPlaying);
    EXPECT_EQ(audio_.holds, 0);
    EXPECT_EQ(midi_.TuneCount(), 0u);
    // The file is still on disk, so it is the closed player that refuses it.
    EXPECT_FALSE(midi_.AddTune(kTuneFiles[0]));
}

// Every tune that is not added says why in the log; an added tune reaches the back end as
// the bytes read for the check, so the file is read once.
TEST_F(MidiTest, ARefusedTuneIsLoggedWithItsReason) {
    ASSERT_TRUE(midi_.InitMidi(audio_));
    const std::string good = OneNoteMidi();
    std::string dense = good.substr(0, 14) + "MTrk";
    {
        std::string events;
        // Each event is delta 0, a strike on channel 0, a key and a velocity. The 300 strikes
        // share 128 keys, so the note limit is not passed and density alone refuses the tune.
        for (int i = 0; i < 300; ++i) events += std::string("\x00\x90", 2) + static_cast<char>(i % 128) + '\x64';
        events += std::string("\x00\xFF\x2F\x00", 4);
        // The track length, highest byte first: 300 * 4 + 4 = 1204, or 00 00 04 B4.
        for (int shift : {24, 16, 8, 0}) dense.push_back(static_cast<char>(events.size() >> shift));
        dense += events;
    }
    // A good tune, then an unknown chunk said to hold 1 GB: 4 KB on disk.
    const uint64_t sparseSize = good.size() + 8 + (uint64_t{1} << 30);
    // Bytes 10 and 11 of the header hold the track count; the zero tracks case replaces them and
    // keeps the division that follows.
    const struct {
        const char* what;
        std::string bytes;  // "" for no file
        std::string reason;
    } cases[] = {
        {"garbage", "MIDI? No, a shopping list.", "no standard MIDI file"},
        {"truncated", good.substr(0, good.size() - 3), "truncated"},
        {"zero tracks", good.substr(0, 10) + std::string(2, '\0') + good.substr(12, 2), "no track"},
        {"300 notes at one tick", dense, "300 events within 10 ms, more than 256"},
        {"a 1 GB chunk", good + "XHUG" + std::string("\x40\x00\x00\x00", 4),
         std::to_string(sparseSize) + " bytes, more than 4194304"},
        {"missing", "", "cannot be read"},
    };
    for (const auto& c : cases) {
        const std::string file = SlashedGamePath(kTuneFiles[0]);
        // The missing case writes nothing, so the file of the case before must be gone.
        std::filesystem::remove(PathOf(file));
        if (!c.bytes.empty()) Put(file, c.bytes);
        // Stretches the file to the length its last chunk claims, so it is refused for its size
        // and not as cut short.
        if (std::string(c.what) == "a 1 GB chunk") std::filesystem::resize_file(PathOf(file), sparseSize);
        audio_.calls.clear();
        EXPECT_FALSE(midi_.AddTune(kTuneFiles[0])) << c.what;
        EXPECT_TRUE(audio_.CallsStarting("loadmusic").empty()) << c.what;
        const std::string line = std::string("Loading tune: '") + kTuneFiles[0] + "' ... FAILED (" + c.reason + ")";
        EXPECT_EQ(LogCount(line), 1) << c.what << ": " << Get("applog.htm");
    }
    EXPECT_EQ(midi_.TuneCount(), 0u);

    // Uses another name than the one refused above, so the count of 0 below shows that a tune
    // added with success leaves no such line.
    Put(SlashedGamePath(kTuneFiles[1]), good);
    ASSERT_TRUE(midi_.AddTune(kTuneFiles[1]));
    ASSERT_EQ(audio_.sounds.size(), 1u);
    EXPECT_EQ(audio_.sounds.begin()->second.data, std::vector<uint8_t>(good.begin(), good.end()));
    EXPECT_EQ(LogCount(std::string("Loading tune: '") + kTuneFiles[1]), 0);
}

// A SoundFont= that names no readable soundfont is logged, and the installed one plays.
TEST_F(MidiTest, ARefusedSoundFontSettingIsLogged) {
    audio_.fontsAvailable = {kDefaultSoundFont};
    Put("config.ini", "[OPTIONS]\nSoundFont=fonts\\broken.sf2\n");
    ASSERT_TRUE(midi_.InitMidi(audio_));
    EXPECT_EQ(audio_.soundFont, kDefaultSoundFont);
    // The setting is logged as written, backslash included, and not as the path it leads to.
    EXPECT_EQ(LogCount("WARNING: SoundFont 'fonts\\broken.sf2' is no soundfont that can be read; the installed "
                       "one is tried instead"),
              1);
}
