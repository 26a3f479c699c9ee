// The game's reader of WAV files: a RIFF form of type "WAVE" holding a "fmt " chunk and,
// after it, a "data" chunk. A RIFF size that claims more than the file holds is forgiven
// as long as the chunks themselves fit; a truncated chunk, or a chunk size that claims more
// bytes than its container (or the file) holds, is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioBackend.h"

namespace lumora {

// One effect sound in memory.
struct WaveClip {
    uint32_t dataSize = 0;      // bytes of sample data
    bool loaded = false;
    std::vector<uint8_t> data;  // the "data" chunk's bytes
    WaveFormat format;          // from the "fmt " chunk
};

// Reads WAV bytes into clip. False (clip cleared) when the bytes are no valid WAV: no
// "RIFF"/"WAVE" header, a "fmt " chunk shorter than 16 bytes, no "data" chunk after it, an
// empty "data" chunk, or any chunk size that runs past its container or the end.
bool ParseWave(const uint8_t* bytes, std::size_t size, WaveClip& clip);

// The same checks, and out receives the file rebuilt from its "fmt " chunk (as it is) and
// its "data" chunk with true sizes and nothing else: bytes a mixer can read without
// trusting a single size of the original. False (out empty) when ParseWave refuses them.
bool RepackWave(const uint8_t* bytes, std::size_t size, std::vector<uint8_t>& out);

// The largest sound files read: far above what the game ships (its tunes are under 25 KB,
// its sounds under 200 KB), and small enough that reading one cannot exhaust the memory.
constexpr std::size_t kMaxTuneFileBytes = 4u << 20;
constexpr std::size_t kMaxSoundFileBytes = 16u << 20;

enum class SoundFileRead {
    Read,
    Unreadable,  // missing, no regular file (a directory, a pipe, a device), a read error
    TooLarge,    // more than the bound, found from the file's size before reading
};

// Reads a whole sound file at a real path into memory, at most maxBytes of it, with one
// read; the file is closed again whatever happens, and a pipe or device is never waited
// on. fileSize receives the file's size when it is a regular file. bytes is empty unless
// the file was read.
SoundFileRead ReadSoundFile(const std::string& path, std::size_t maxBytes,
                            std::vector<uint8_t>& bytes, uint64_t& fileSize);

// The same, true when read.
bool ReadSoundBytes(const std::string& path, std::vector<uint8_t>& bytes,
                    std::size_t maxBytes = kMaxSoundFileBytes);

// Reads the WAV file at a real path (not a game name). False when it cannot be read, is
// larger than kMaxSoundFileBytes or is no valid WAV.
bool ReadWaveFile(const std::string& path, WaveClip& clip);

// True when the format is plain integer PCM the mixer can play: tag 1, one or two
// channels, 8 or 16 bits, a rate of 1000..192000 Hz and a block size that fits them.
bool IsPlayablePcm(const WaveFormat& format);

}  // namespace lumora
