#include "audio/MidiFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumora {

namespace {

uint32_t Be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

struct Tempo {
    uint64_t tick;
    uint32_t microsPerQuarter;
};

class TrackReader {
public:
    TrackReader(const uint8_t* p, std::size_t n) : p_(p), n_(n) {}

    bool AtEnd() const { return pos_ >= n_; }

    // A variable-length number of at most four bytes.
    bool Number(uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos_ >= n_) return false;
            const uint8_t b = p_[pos_++];
            v = (v << 7) | (b & 0x7Fu);
            if ((b & 0x80u) == 0) return true;
        }
        return false;
    }
    bool Byte(uint8_t& b) {
        if (pos_ >= n_) return false;
        b = p_[pos_++];
        return true;
    }
    bool Skip(std::size_t count) {
        if (count > n_ - pos_) return false;
        pos_ += count;
        return true;
    }
    const uint8_t* Here() const { return p_ + pos_; }

private:
    const uint8_t* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
};

// Reads one track: its end tick, and its tempo changes added to tempos.
bool ReadTrack(const uint8_t* p, std::size_t n, uint64_t& endTick, std::vector<Tempo>& tempos) {
    TrackReader r(p, n);
    uint64_t tick = 0;
    uint8_t running = 0;
    while (!r.AtEnd()) {
        uint32_t delta = 0;
        if (!r.Number(delta)) return false;
        tick += delta;
        uint8_t status = 0;
        if (!r.Byte(status)) return false;
        if (status < 0x80) {
            // A data byte: the status of the event before goes on.
            if (running == 0) return false;
            if (!r.Skip((running & 0xF0) == 0xC0 || (running & 0xF0) == 0xD0 ? 0 : 1)) return false;
            continue;
        }
        if (status < 0xF0) {
            running = status;
            if (!r.Skip((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2)) return false;
            continue;
        }
        running = 0;  // system messages cancel the running status
        if (status == 0xF0 || status == 0xF7) {
            uint32_t length = 0;
            if (!r.Number(length) || !r.Skip(length)) return false;
            continue;
        }
        if (status != 0xFF) return false;  // no other system message belongs in a file
        uint8_t type = 0;
        uint32_t length = 0;
        if (!r.Byte(type) || !r.Number(length)) return false;
        const uint8_t* data = r.Here();
        if (!r.Skip(length)) return false;
        if (type == 0x51 && length == 3) {
            const uint32_t micros = (static_cast<uint32_t>(data[0]) << 16) | (data[1] << 8) | data[2];
            if (micros > 0) tempos.push_back(Tempo{tick, micros});
        } else if (type == 0x2F) {
            break;  // end of track: whatever follows is not played
        }
    }
    endTick = tick;
    return true;
}

}  // namespace

bool MidiLengthSeconds(const uint8_t* bytes, std::size_t size, double& seconds) {
    seconds = 0;
    if (bytes == nullptr || size < 14 || std::memcmp(bytes, "MThd", 4) != 0) return false;
    const uint32_t headerSize = Be32(bytes + 4);
    if (headerSize < 6 || headerSize > size - 8) return false;
    const uint16_t format = static_cast<uint16_t>((bytes[8] << 8) | bytes[9]);
    const uint16_t division = static_cast<uint16_t>((bytes[12] << 8) | bytes[13]);
    if (format > 2 || division == 0) return false;

    std::vector<Tempo> tempos;
    uint64_t endTick = 0, sequentialTicks = 0;
    int tracks = 0;
    for (std::size_t pos = 8 + headerSize; pos < size;) {
        if (size - pos < 8) break;  // trailing bytes too short for a chunk are ignored
        const uint32_t length = Be32(bytes + pos + 4);
        const std::size_t body = pos + 8;
        if (length > size - body) return false;
        if (std::memcmp(bytes + pos, "MTrk", 4) == 0) {
            uint64_t trackEnd = 0;
            // Format 2 plays its tracks one after another; the others all at once.
            std::vector<Tempo> trackTempos;
            if (!ReadTrack(bytes + body, length, trackEnd, trackTempos)) return false;
            for (Tempo t : trackTempos) {
                if (format == 2) t.tick += sequentialTicks;
                tempos.push_back(t);
            }
            if (format == 2) sequentialTicks += trackEnd;
            endTick = std::max(endTick, format == 2 ? sequentialTicks : trackEnd);
            ++tracks;
        }
        pos = body + length;
    }
    if (tracks == 0) return false;

    if (division & 0x8000u) {
        // SMPTE: frames a second (29 stands for 29.97) times ticks a frame.
        const int fps = -static_cast<int8_t>(division >> 8);
        const int perFrame = division & 0xFF;
        if (fps <= 0 || perFrame == 0) return false;
        const double rate = (fps == 29 ? 29.97 : fps) * perFrame;
        seconds = static_cast<double>(endTick) / rate;
        return true;
    }
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
    double micros = 0;
    uint64_t at = 0;
    uint32_t current = 500000;  // 120 beats a minute
    for (const Tempo& t : tempos) {
        if (t.tick >= endTick) break;
        micros += static_cast<double>(t.tick - at) * current / division;
        at = t.tick;
        current = t.microsPerQuarter;
    }
    micros += static_cast<double>(endTick - at) * current / division;
    seconds = micros / 1e6;
    return true;
}

}  // namespace lumora
