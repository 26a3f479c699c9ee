#include "audio/WaveFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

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
        {"RIFF size below its own type", good.substr(0, 4) + std::string("\x03\0\0\0", 4) + good.substr(8)},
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

// A RIFF size that claims more than the file holds, as some writers leave it: the file is
// read when its format and data chunks fit in it, and refused when the data chunk does not.
TEST(WaveFile, RiffSizeClaimingMoreThanTheFileIsForgivenWhenTheChunksFit) {
    const std::string good = Riff(Chunk("LIST", "abc") + Fmt16() + Data("abcd"));
    auto withRiffSize = [](std::string bytes, uint32_t size) {
        std::string s;
        Put32(s, size);
        return bytes.replace(4, 4, s);
    };
    const uint32_t truth = static_cast<uint32_t>(good.size() - 8);
    const struct {
        const char* what;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"true size", good, true},
        {"one byte more", withRiffSize(good, truth + 1), true},
        {"a thousand more", withRiffSize(good, truth + 1000), true},
        {"largest size", withRiffSize(good, 0xFFFFFFFFu), true},
        {"data chunk cut by the end of the file", withRiffSize(good, truth + 1000).substr(0, good.size() - 1), false},
        {"data chunk claiming past the end", withRiffSize(Riff(Fmt16() + Chunk("data", "ab").substr(0, 4) +
                                                                 std::string("\x10\0\0\0ab", 6)),
                                                          0xFFFFFFFFu),
         false},
        {"format chunk claiming past the end",
         withRiffSize(Riff(std::string("fmt \x40\0\0\0", 8) + FmtBody(1, 1, 22050, 16)), 0xFFFFFFFFu), false},
    };
    for (const auto& c : cases) {
        WaveClip clip;
        EXPECT_EQ(Parse(c.bytes, clip), c.accepted) << c.what;
        std::vector<uint8_t> repacked;
        EXPECT_EQ(RepackWave(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), repacked),
                  c.accepted)
            << c.what;
        if (!c.accepted) {
            EXPECT_TRUE(repacked.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(std::string(clip.data.begin(), clip.data.end()), "abcd") << c.what;
        // What the mixer gets: the format and the data, with true sizes.
        EXPECT_EQ(std::string(repacked.begin(), repacked.end()), Riff(Fmt16() + Data("abcd"))) << c.what;
    }
}

TEST(WaveFile, RepackedFileKeepsTheFormatChunkAndPadsOddChunks) {
    const std::string fmt = FmtBody(2, 1, 22050, 4) + std::string("\x02\0\xF4\x01\x07", 5);  // odd
    const std::string bytes = Riff(Chunk("fmt ", fmt) + Chunk("cue ", "xxxx") + Data("abc"));
    std::vector<uint8_t> out;
    ASSERT_TRUE(RepackWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), Riff(Chunk("fmt ", fmt) + Data("abc")));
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

namespace {

class SoundFileBounds : public GameFolderTest {
protected:
    // A WAV of size bytes in all: a 16-bit mono format, then a data chunk of zeros that
    // takes no disk space (a sparse file).
    void PutLongWave(const std::string& name, uint64_t size) {
        std::string head = "RIFF";
        Put32(head, static_cast<uint32_t>(size - 8));
        head += "WAVE" + Chunk("fmt ", FmtBody(1, 1, 22050, 16, false)) + "data";
        Put32(head, static_cast<uint32_t>(size - head.size() - 4));
        Put(name, head);
        std::filesystem::resize_file(PathOf(name), size);
    }
};

}  // namespace

// A sound is at most 16 MB; a larger one is refused from its size before anything of it is
// read, and whatever is no regular file is refused without waiting on it.
TEST_F(SoundFileBounds, TakesUpTo16MegabytesAndRefusesMoreFromTheSizeAlone) {
    constexpr uint64_t kBound = 16u << 20;
    PutLongWave("full.wav", kBound);
    PutLongWave("over.wav", kBound + 1);
    PutLongWave("huge.wav", uint64_t{512} << 20);
    std::filesystem::create_directory(PathOf("folder.wav"));
    ASSERT_EQ(mkfifo(PathOf("pipe.wav").c_str(), 0600), 0);
    const struct {
        const char* file;
        lumora::SoundFileRead read;
        uint64_t size;
    } cases[] = {
        {"full.wav", lumora::SoundFileRead::Read, kBound},
        {"over.wav", lumora::SoundFileRead::TooLarge, kBound + 1},
        {"huge.wav", lumora::SoundFileRead::TooLarge, uint64_t{512} << 20},
        {"folder.wav", lumora::SoundFileRead::Unreadable, 0},
        {"pipe.wav", lumora::SoundFileRead::Unreadable, 0},
        {"missing.wav", lumora::SoundFileRead::Unreadable, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        uint64_t size = 1;
        EXPECT_EQ(ReadSoundFile(PathOf(c.file), kMaxSoundFileBytes, bytes, size), c.read) << c.file;
        EXPECT_EQ(size, c.size) << c.file;
        EXPECT_EQ(bytes.size(), c.read == lumora::SoundFileRead::Read ? c.size : 0) << c.file;
        WaveClip clip;
        EXPECT_EQ(ReadWaveFile(PathOf(c.file), clip), c.read == lumora::SoundFileRead::Read) << c.file;
        EXPECT_EQ(clip.dataSize, c.read == lumora::SoundFileRead::Read ? kBound - 44 : 0) << c.file;
    }
}
