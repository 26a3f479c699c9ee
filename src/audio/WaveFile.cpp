#include "audio/WaveFile.h"

#include <cstring>
#include <fstream>
#include <iterator>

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

bool ParseWave(const uint8_t* bytes, std::size_t size, WaveClip& clip) {
    clip = WaveClip{};
    if (bytes == nullptr || size < 12) return false;
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
    uint32_t riffSize = U32(bytes + 4);
    if (riffSize < 4 || riffSize > size - 8) return false;
    const std::size_t end = 8 + static_cast<std::size_t>(riffSize);

    bool broken = false;
    Chunk fmt;
    if (!FindChunk(bytes, 12, end, "fmt ", fmt, broken) || fmt.size < 16) return false;
    const uint8_t* f = bytes + fmt.body;
    WaveFormat format;
    format.formatTag = U16(f);
    format.channels = U16(f + 2);
    format.samplesPerSec = U32(f + 4);
    format.avgBytesPerSec = U32(f + 8);
    format.blockAlign = U16(f + 12);
    format.bitsPerSample = U16(f + 14);
    format.extraSize = fmt.size >= 18 ? U16(f + 16) : 0;

    // The sample data comes after the format.
    std::size_t afterFmt = fmt.body + fmt.size + (fmt.size & 1u);
    Chunk data;
    if (afterFmt >= end || !FindChunk(bytes, afterFmt, end, "data", data, broken)) return false;
    if (data.size == 0) return false;

    clip.format = format;
    clip.dataSize = data.size;
    clip.data.assign(bytes + data.body, bytes + data.body + data.size);
    clip.loaded = true;
    return true;
}

bool ReadWaveFile(const std::string& path, WaveClip& clip) {
    clip = WaveClip{};
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    return ParseWave(bytes.data(), bytes.size(), clip);
}

bool IsPlayablePcm(const WaveFormat& format) {
    if (format.formatTag != 1) return false;
    if (format.channels != 1 && format.channels != 2) return false;
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return false;
    if (format.samplesPerSec < 1000 || format.samplesPerSec > 192000) return false;
    return format.blockAlign == format.channels * (format.bitsPerSample / 8);
}

}  // namespace lumora
