// The game's reader of WAV files: a RIFF form of type "WAVE" holding a "fmt " chunk and,
// after it, a "data" chunk. Files with truncated chunks or chunk sizes that claim more
// bytes than their container holds are refused.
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

// Reads the WAV file at a real path (not a game name). False when it cannot be read or
// is no valid WAV.
bool ReadWaveFile(const std::string& path, WaveClip& clip);

// True when the format is plain integer PCM the mixer can play: tag 1, one or two
// channels, 8 or 16 bits, a rate of 1000..192000 Hz and a block size that fits them.
bool IsPlayablePcm(const WaveFormat& format);

}  // namespace lumora
