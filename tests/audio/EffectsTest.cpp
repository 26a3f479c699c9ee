/*
 * Checks how CEffects numbers, plays, stops and frees sound effects, using real WAV files in a
 * scratch game folder and a recorder in place of the mixer. A test writes its files, calls
 * InitEffects with the recorder, loads the files and then compares the recorded calls with what it
 * expects. Effect numbers start at 1 and follow the order of the load attempts, while handles come
 * from the recorder. As the two differ in meaning, tests tell sounds apart by sample rate, which
 * leads from a played handle back to its file.
 */
#include "audio/Effects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AudioTestKit.h"

using namespace lumora;
using namespace lumoratest;

namespace {

class EffectsTest : public GameFolderTest {
protected:
    // The effects are released first, while the recorder they were given still exists, and the
    // base class cleans up after that.
    void TearDown() override {
        effects_.FreeEffects();
        GameFolderTest::TearDown();
    }
    // Lays out the seven effect files, file i at rate 8000 + i so each is recognisable,
    // leaving out the one named missing.
    void PutEffectFiles(const char* missing = nullptr) {
        for (int i = 0; i < kEffectFileCount; ++i) {
            // Compared as a std::string because two char pointers would compare addresses, not
            // text.
            if (missing != nullptr && std::string(kEffectFiles[i]) == missing) continue;
            Put(SlashedGamePath(kEffectFiles[i]), SquareWave(8000 + static_cast<uint32_t>(i), 400));
        }
    }
    // The rate of the sound the back end got for a handle.
    uint32_t RateOf(SoundHandle h) const { return audio_.sounds.at(h).format.samplesPerSec; }
    // The handle played by the last "play" call.
    SoundHandle LastPlayed() const {
        const auto plays = audio_.CallsStarting("play ");
        EXPECT_FALSE(plays.empty());
        // EXPECT_FALSE does not leave the function, so this return keeps back() off an empty
        // vector.
        if (plays.empty()) return 0;
        const std::string& c = plays.back();
        // The handle is the last word: "play 5 3" gives 3. A looped play ends in "loop", on which
        // stoul throws, so use this after unlooped plays.
        return static_cast<SoundHandle>(std::stoul(c.substr(c.rfind(' ') + 1)));
    }
    // Declared before effects_ and therefore destroyed after it, so the recorder outlives the
    // table that uses it.
    RecordingAudio audio_;
    CEffects effects_;
};

}  // namespace

TEST_F(EffectsTest, LoadsTheSevenFilesInTheirOrder) {
    const char* expected[] = {"Sound\\action.wav", "Sound\\fill.wav",     "Sound\\fall.wav",
                              "Sound\\gameover.wav", "Sound\\bonus.wav", "Sound\\getbonus.wav",
                              "Sound\\level.wav"};
    // Pins the names and their order as literals, since the loading below takes them from
    // kEffectFiles itself and would not notice a swap.
    for (int i = 0; i < kEffectFileCount; ++i) EXPECT_STREQ(kEffectFiles[i], expected[i]);

    PutEffectFiles();
    ASSERT_EQ(effects_.InitEffects(audio_), 0);
    for (const char* f : kEffectFiles) EXPECT_TRUE(effects_.LoadEffect(f)) << f;
    for (int n = EffectGameStart; n <= EffectLevelUp; ++n) {
        ASSERT_TRUE(effects_.PlayEffect(n)) << n;
        // Seven characters cover "play ", one digit and a space, which is enough for numbers up to
        // 9.
        EXPECT_EQ(audio_.calls.back().substr(0, 7), "play " + std::to_string(n) + " ");
        // Numbers start at 1 and files at 0: number 3 must play file 2, whose rate is 8002.
        EXPECT_EQ(RateOf(LastPlayed()), 8000u + static_cast<uint32_t>(n - 1)) << n;
    }
}

TEST_F(EffectsTest, MissingFileKeepsItsNumberAndStaysSilent) {
    PutEffectFiles("Sound\\fall.wav");
    ASSERT_EQ(effects_.InitEffects(audio_), 0);
    // Results are ignored because the third load is meant to fail; what counts is that it still
    // uses up number 3.
    for (const char* f : kEffectFiles) effects_.LoadEffect(f);
    EXPECT_EQ(effects_.EffectCount(), 7);

    audio_.calls.clear();
    EXPECT_FALSE(effects_.PlayEffect(EffectLanded));
    EXPECT_FALSE(effects_.StopEffect(EffectLanded));
    EXPECT_TRUE(audio_.calls.empty());  // a silent number does nothing at all
    // The sounds after the gap have not moved up: number 4 still plays file 3, at rate 8003.
    for (int n = EffectGameOver; n <= EffectLevelUp; ++n) {
        ASSERT_TRUE(effects_.PlayEffect(n));
        EXPECT_EQ(RateOf(LastPlayed()), 8000u + static_cast<uint32_t>(n - 1)) << n;
    }
}

TEST_F(EffectsTest, BadFilesTakeANumberToo) {
    // The headers take 46 bytes, so 14 of the announced 200 bytes of samples are left.
    Put("Sound/broken.wav", SquareWave(8000, 100).substr(0, 60));  // cut short
    // Well formed, but format tag 3 means floating-point samples, which the loader is expected to
    // refuse.
    Put("Sound/float.wav", Riff(Chunk("fmt ", FmtBody(3, 1, 8000, 32)) + Chunk("data", "abcd")));
    Put("Sound/good.wav", SquareWave(11025, 100));
    ASSERT_EQ(effects_.InitEffects(audio_), 0);
    EXPECT_FALSE(effects_.LoadEffect("Sound\\broken.wav"));
    EXPECT_FALSE(effects_.LoadEffect("Sound\\float.wav"));
    EXPECT_TRUE(effects_.LoadEffect("Sound\\good.wav"));
    // The bad files are turned down before the back end hears of them, yet they hold numbers 1 and
    // 2, so the good one is number 3.
    EXPECT_EQ(audio_.CallsStarting("create").size(), 1u);
    EXPECT_FALSE(effects_.PlayEffect(1));
    EXPECT_FALSE(effects_.PlayEffect(2));
    EXPECT_TRUE(effects_.PlayEffect(3));
    EXPECT_EQ(RateOf(LastPlayed()), 11025u);
}

// A sound named outside the game folder is not read, however good the file there is.
TEST_F(EffectsTest, SoundsOutsideTheGameFolderAreRefused) {
    Put("Sound/good.wav", SquareWave(11025, 100));
    // Sits beside the game folder and carries the folder's name, so that "..\" plus the file name
    // reaches it.
    const std::filesystem::path outside = std::filesystem::path(dir_).parent_path() / (std::filesystem::path(dir_).filename().string() + "-outside.wav");
    {
        // The unnamed stream closes at the end of this statement, so the file is fully written
        // before the loads below.
        std::ofstream(outside, std::ios::binary) << SquareWave(8000, 100);
    }
    ASSERT_EQ(effects_.InitEffects(audio_), 0);
    // Tries both ways out, a relative climb and an absolute path. The file is a valid WAV, so its
    // content can't be the reason for the refusal.
    EXPECT_FALSE(effects_.LoadEffect(("..\\" + outside.filename().string()).c_str()));
    EXPECT_FALSE(effects_.LoadEffect(outside.string().c_str()));
    // A path with ".." that ends up inside the folder is still accepted.
    EXPECT_TRUE(effects_.LoadEffect("Sound\\..\\Sound\\good.wav"));
    EXPECT_EQ(audio_.CallsStarting("create").size(), 1u);
    EXPECT_NE(Get("applog.htm").find("is outside the game folder and is not opened"), std::string::npos);
    // Removed by hand because it lies outside the game folder.
    std::filesystem::remove(outside);
}

TEST_F(EffectsTest, ReplayRestartsOnItsOwnChannelWhileOthersMix) {
    PutEffectFiles();
    ASSERT_EQ(effects_.InitEffects(audio_), 0);
    for (const char* f : kEffectFiles) effects_.LoadEffect(f);
    // Drops the open and create entries so that the whole list can be compared below.
    audio_.calls.clear();
    ASSERT_TRUE(effects_.PlayEffect(EffectBonusShown));
    ASSERT_TRUE(effects_.PlayEffect(EffectBonusShown));
    ASSERT_TRUE(effects_.PlayEffect(EffectRemoved));
    const auto plays = audio_.CallsStarting("play");
    // An ASSERT, because plays[0] to plays[2] are indexed next.
    ASSERT_EQ(plays.size(), 3u);
    // Each play first silences its own channel only: sound 5 is cut and started again,
    // sound 2 starts beside it without touching channel 5.
    const std::vector<std::string> expected = {"stop 5", plays[0], "stop 5", plays[1],
                                               "stop 2", plays[2]};
    EXPECT_EQ(audio_.calls, expected);
    // Equal strings mean the same channel and the same handle: the replay reuses the loaded sound.
    EXPECT_EQ(plays[0], plays[1]);
    EXPECT_EQ(plays[0].substr(0, 7), "play 5 ");
    EXPECT_EQ(plays[2].substr(0, 7), "play 2 ");

    // A second argument of 1 asks for looping, which the recorder shows as a final "loop".
    EXPECT_TRUE(effects_.PlayEffect(EffectLevelUp, 1));
    EXPECT_EQ(audio_.calls.back().substr(audio_.calls.back().size() - 4), "loop");
    EXPECT_TRUE(effects_.StopEffect(EffectLevelUp));
    EXPECT_EQ(audio_.calls.back(), "stop 7");
}

TEST_F(EffectsTest, NumbersOutsideTheLoadedOnesDoNothing) {
    PutEffectFiles();
    ASSERT_EQ(effects_.InitEffects(audio_), 0);
    for (const char* f : kEffectFiles) effects_.LoadEffect(f);
    audio_.calls.clear();
    // Covers zero and below, the first number after the seven loaded, the highest number the table
    // can give out, and one beyond that.
    for (int n : {0, -1, 8, 100, 101}) {
        EXPECT_FALSE(effects_.PlayEffect(n)) << n;
        EXPECT_FALSE(effects_.StopEffect(n)) << n;
    }
    EXPECT_TRUE(audio_.calls.empty());
}

TEST_F(EffectsTest, HundredAttemptsAtMost) {
    ASSERT_EQ(effects_.InitEffects(audio_), 0);
    Put("Sound/good.wav", SquareWave(8000, 100));
    // With kMaxEffects at 100, these 99 failed loads use up numbers 1 to 99 and leave one for the
    // good file.
    for (int i = 0; i < kMaxEffects - 1; ++i) effects_.LoadEffect("Sound\\missing.wav");
    EXPECT_TRUE(effects_.LoadEffect("Sound\\good.wav"));  // number 100
    EXPECT_EQ(effects_.EffectCount(), 100);
    // The same file loaded a moment ago, so it is the full table that refuses it, and the count
    // stays at 100.
    EXPECT_FALSE(effects_.LoadEffect("Sound\\good.wav"));
    EXPECT_EQ(effects_.EffectCount(), 100);
    EXPECT_TRUE(effects_.PlayEffect(100));
    EXPECT_EQ(audio_.calls.back().substr(0, 9), "play 100 ");
}

TEST_F(EffectsTest, NoSoundDeviceMeansSilenceAndNoCalls) {
    PutEffectFiles();
    audio_.deviceAvailable = false;
    EXPECT_EQ(effects_.InitEffects(audio_), 1);
    // Clears the failed "open", so that any later entry would come from the calls below.
    audio_.calls.clear();
    // The files are all there; the loads fail for want of a device.
    for (const char* f : kEffectFiles) EXPECT_FALSE(effects_.LoadEffect(f));
    EXPECT_FALSE(effects_.PlayEffect(1));
    EXPECT_FALSE(effects_.StopEffect(1));
    // With no device opened there is nothing to close, so holds must not drop below zero.
    effects_.FreeEffects();
    EXPECT_TRUE(audio_.calls.empty());
}

TEST_F(EffectsTest, FreeReleasesEverySoundAndTheDevice) {
    PutEffectFiles("Sound\\bonus.wav");
    ASSERT_EQ(effects_.InitEffects(audio_), 0);
    for (const char* f : kEffectFiles) effects_.LoadEffect(f);
    // Six, because the missing file took a number but never became a sound in the back end.
    EXPECT_EQ(audio_.sounds.size(), 6u);
    EXPECT_EQ(audio_.holds, 1);
    effects_.FreeEffects();
    EXPECT_TRUE(audio_.sounds.empty());
    EXPECT_EQ(audio_.holds, 0);
    audio_.calls.clear();
    // Number 1 was loaded before the release, so this shows that its handle is no longer used.
    EXPECT_FALSE(effects_.PlayEffect(1));
    EXPECT_TRUE(audio_.calls.empty());
    // A new start begins numbering afresh.
    ASSERT_EQ(effects_.InitEffects(audio_), 0);
    EXPECT_EQ(effects_.EffectCount(), 0);
}

// Each table numbers and plays its own sounds.
TEST_F(EffectsTest, EachTableKeepsItsOwnSounds) {
    PutEffectFiles();
    // Declared before the table that uses it, so it is destroyed after it.
    RecordingAudio otherAudio;
    CEffects other;
    ASSERT_EQ(effects_.InitEffects(audio_), 0);
    ASSERT_EQ(other.InitEffects(otherAudio), 0);
    for (const char* f : kEffectFiles) effects_.LoadEffect(f);
    EXPECT_EQ(effects_.EffectCount(), 7);
    EXPECT_EQ(other.EffectCount(), 0);
    // Number 1 is loaded in effects_ but not here, so a table shared between the two objects would
    // make this play.
    EXPECT_FALSE(other.PlayEffect(EffectGameStart));
    EXPECT_TRUE(effects_.PlayEffect(EffectGameStart));
    EXPECT_TRUE(otherAudio.CallsStarting("play ").empty());
}
