#include "audio/WaveFile.h"

#include <gtest/gtest.h>

#include "AudioTestKit.h"

using namespace lumora;
using namespace lumoratest;

namespace {

bool Parse(const std::string& bytes, WaveClip& clip) {
    return ParseWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), clip);
}

std::string Fmt16() { return Chunk("fmt ", FmtBody(1, 1, 22050, 16)); }
std::string Data(const std::string& bytes) { return Chunk("data", bytes); }

}  // namespace

TEST(WaveFile, ReadsFormatAndDataPastOtherChunksAndPadding) {
    // An odd-sized chunk before the format (padded to even), an 18-byte format.
    const std::string bytes = Riff(Chunk("LIST", "abc") + Chunk("fmt ", FmtBody(1, 2, 44100, 16)) +
                                   Chunk("fact", "1234") + Data("ABCDEFGH"));
    WaveClip clip;
    ASSERT_TRUE(Parse(bytes, clip));
    EXPECT_TRUE(clip.loaded);
    EXPECT_EQ(clip.format.formatTag, 1);
    EXPECT_EQ(clip.format.channels, 2);
    EXPECT_EQ(clip.format.samplesPerSec, 44100u);
    EXPECT_EQ(clip.format.avgBytesPerSec, 44100u * 4);
    EXPECT_EQ(clip.format.blockAlign, 4);
    EXPECT_EQ(clip.format.bitsPerSample, 16);
    EXPECT_EQ(clip.dataSize, 8u);
    EXPECT_EQ(std::string(clip.data.begin(), clip.data.end()), "ABCDEFGH");
}

TEST(WaveFile, SixteenByteFormatHasNoExtraSize) {
    // The format chunk without its size field; the next chunk's bytes must not be read as one.
    const std::string bytes = Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8, false)) + Data("\x7f\x80"));
    WaveClip clip;
    ASSERT_TRUE(Parse(bytes, clip));
    EXPECT_EQ(clip.format.extraSize, 0);
    EXPECT_EQ(clip.format.bitsPerSample, 8);
    EXPECT_EQ(clip.dataSize, 2u);
}

TEST(WaveFile, RefusesBrokenFiles) {
    const std::string good = Riff(Fmt16() + Data("abcd"));
    std::string riffTooLong = good;
    riffTooLong[4] = static_cast<char>(riffTooLong[4] + 1);  // claims one byte more than the file
    std::string dataLies = Riff(Fmt16() + Data("abcd"));
    dataLies[dataLies.size() - 8] = 5;  // data size 5, but only 4 bytes follow
    std::string fmtLies = Riff(Fmt16() + Data("abcd"));
    fmtLies[16] = 100;                  // format size runs past the container
    const std::string truncated = good.substr(0, good.size() - 2);
    std::string dataHeaderCut = Riff(Fmt16() + "data");
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not RIFF", "RIFX" + good.substr(4)},
        {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12)},
        {"RIFF size past the end", riffTooLong},
        {"file cut inside the data", truncated},
        {"data size lies", dataLies},
        {"format size lies", fmtLies},
        {"data chunk header cut", dataHeaderCut},
        {"format too short", Riff(Chunk("fmt ", FmtBody(1, 1, 8000, 8).substr(0, 14)) + Data("ab"))},
        {"no format", Riff(Data("abcd"))},
        {"no data", Riff(Fmt16())},
        {"data before format", Riff(Data("abcd") + Fmt16())},
        {"empty data", Riff(Fmt16() + Data(""))},
    };
    for (const Case& c : cases) {
        WaveClip clip;
        clip.loaded = true;
        EXPECT_FALSE(Parse(c.bytes, clip)) << c.what;
        EXPECT_FALSE(clip.loaded) << c.what;
        EXPECT_TRUE(clip.data.empty()) << c.what;
    }
    WaveClip clip;
    EXPECT_TRUE(Parse(good, clip));  // the base the cases were made from is valid
}

TEST(WaveFile, PlayablePcmFormats) {
    struct Case {
        uint16_t tag, channels;
        uint32_t rate;
        uint16_t bits;
        int blockDelta;
        bool playable;
    } cases[] = {
        {1, 1, 22050, 8, 0, true},  {1, 2, 44100, 16, 0, true}, {1, 1, 11025, 16, 0, true},
        {2, 1, 22050, 16, 0, false},  // compressed
        {3, 1, 44100, 32, 0, false},  // float
        {1, 3, 44100, 16, 0, false},  {1, 0, 44100, 16, 0, false},
        {1, 1, 44100, 24, 0, false},  {1, 1, 0, 16, 0, false},
        {1, 2, 44100, 16, 1, false},  // block size that does not fit
    };
    for (const Case& c : cases) {
        WaveFormat f;
        f.formatTag = c.tag;
        f.channels = c.channels;
        f.samplesPerSec = c.rate;
        f.bitsPerSample = c.bits;
        f.blockAlign = static_cast<uint16_t>(c.channels * c.bits / 8 + c.blockDelta);
        EXPECT_EQ(IsPlayablePcm(f), c.playable)
            << c.tag << " " << c.channels << " " << c.rate << " " << c.bits;
    }
}
