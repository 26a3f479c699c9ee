#include "audio/WaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace lumora {

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct Chunk {
    std::size_t body = 0;  // offset of the chunk's first data byte
    uint32_t size = 0;
};

// Looks for the chunk id among the chunks from pos up to end. Every chunk passed over must
// fit inside [pos, end): a size running past it means a truncated or lying file. Chunks
// are padded to an even length.
bool FindChunk(const uint8_t* bytes, std::size_t pos, std::size_t end, const char* id,
               Chunk& found, bool& broken) {
    while (pos < end && end - pos >= 8) {
        uint32_t size = U32(bytes + pos + 4);
        std::size_t body = pos + 8;
        if (size > end - body) {
            broken = true;
            return false;
        }
        if (std::memcmp(bytes + pos, id, 4) == 0) {
            found.body = body;
            found.size = size;
            return true;
        }
        std::size_t next = body + size + (size & 1u);
        if (next >= end) break;
        pos = next;
    }
    return false;
}

}  // namespace

namespace {

// Where the two chunks that make a sound lie in a WAV file's bytes.
struct WaveLayout {
    Chunk fmt;
    Chunk data;
};

// The RIFF size may claim more than the file holds (a common writer mistake, which the
// Windows multimedia functions forgive): the chunks are then looked for up to the file's
// end, and still each of them must fit.
bool Locate(const uint8_t* bytes, std::size_t size, WaveLayout& layout) {
    if (bytes == nullptr || size < 12) return false;
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
    uint32_t riffSize = U32(bytes + 4);
    if (riffSize < 4) return false;
    const std::size_t end = riffSize > size - 8 ? size : 8 + static_cast<std::size_t>(riffSize);

    bool broken = false;
    if (!FindChunk(bytes, 12, end, "fmt ", layout.fmt, broken) || layout.fmt.size < 16) return false;
    // The sample data comes after the format.
    std::size_t afterFmt = layout.fmt.body + layout.fmt.size + (layout.fmt.size & 1u);
    if (afterFmt >= end || !FindChunk(bytes, afterFmt, end, "data", layout.data, broken)) return false;
    return layout.data.size != 0;
}

void Append32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

bool ParseWave(const uint8_t* bytes, std::size_t size, WaveClip& clip) {
    clip = WaveClip{};
    WaveLayout layout;
    if (!Locate(bytes, size, layout)) return false;
    const uint8_t* f = bytes + layout.fmt.body;
    WaveFormat format;
    format.formatTag = U16(f);
    format.channels = U16(f + 2);
    format.samplesPerSec = U32(f + 4);
    format.avgBytesPerSec = U32(f + 8);
    format.blockAlign = U16(f + 12);
    format.bitsPerSample = U16(f + 14);
    format.extraSize = layout.fmt.size >= 18 ? U16(f + 16) : 0;

    clip.format = format;
    clip.dataSize = layout.data.size;
    clip.data.assign(bytes + layout.data.body, bytes + layout.data.body + layout.data.size);
    clip.loaded = true;
    return true;
}

bool RepackWave(const uint8_t* bytes, std::size_t size, std::vector<uint8_t>& out) {
    out.clear();
    WaveLayout layout;
    if (!Locate(bytes, size, layout)) return false;
    const uint32_t fmtPadded = layout.fmt.size + (layout.fmt.size & 1u);
    const uint32_t dataPadded = layout.data.size + (layout.data.size & 1u);
    out.reserve(12 + 8 + fmtPadded + 8 + dataPadded);
    const uint8_t riffHeader[] = {'R', 'I', 'F', 'F'};
    out.insert(out.end(), riffHeader, riffHeader + 4);
    Append32(out, 4 + 8 + fmtPadded + 8 + dataPadded);
    const char* ids = "WAVEfmt ";
    out.insert(out.end(), ids, ids + 8);
    Append32(out, layout.fmt.size);
    out.insert(out.end(), bytes + layout.fmt.body, bytes + layout.fmt.body + layout.fmt.size);
    if (layout.fmt.size & 1u) out.push_back(0);
    const char* dataId = "data";
    out.insert(out.end(), dataId, dataId + 4);
    Append32(out, layout.data.size);
    out.insert(out.end(), bytes + layout.data.body, bytes + layout.data.body + layout.data.size);
    if (layout.data.size & 1u) out.push_back(0);
    return true;
}

SoundFileRead ReadSoundFile(const std::string& path, std::size_t maxBytes,
                            std::vector<uint8_t>& bytes, uint64_t& fileSize) {
    bytes.clear();
    fileSize = 0;
    // Without O_NONBLOCK, opening a named pipe would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return SoundFileRead::Unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return SoundFileRead::Unreadable;
    }
    fileSize = static_cast<uint64_t>(st.st_size);
    if (fileSize > maxBytes) {
        ::close(fd);
        return SoundFileRead::TooLarge;
    }
    try {
        bytes.resize(static_cast<std::size_t>(fileSize));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        bytes = {};
        return SoundFileRead::Unreadable;
    }
    // At most the size found: a file that grows meanwhile is read as it was.
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            bytes = {};
            return SoundFileRead::Unreadable;
        }
        if (n == 0) break;  // it shrank
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return SoundFileRead::Read;
}

bool ReadSoundBytes(const std::string& path, std::vector<uint8_t>& bytes, std::size_t maxBytes) {
    uint64_t size = 0;
    return ReadSoundFile(path, maxBytes, bytes, size) == SoundFileRead::Read;
}

bool ReadWaveFile(const std::string& path, WaveClip& clip) {
    clip = WaveClip{};
    std::vector<uint8_t> bytes;
    if (!ReadSoundBytes(path, bytes)) return false;
    try {
        return ParseWave(bytes.data(), bytes.size(), clip);
    } catch (const std::bad_alloc&) {
        clip = WaveClip{};
        return false;
    }
}

bool IsPlayablePcm(const WaveFormat& format) {
    if (format.formatTag != 1) return false;
    if (format.channels != 1 && format.channels != 2) return false;
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return false;
    if (format.samplesPerSec < 1000 || format.samplesPerSec > 192000) return false;
    return format.blockAlign == format.channels * (format.bitsPerSample / 8);
}

}  // namespace lumora
