#include "audio/MidiFile.h"

#include <algorithm>
#include <array>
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

// A channel or system-exclusive event, as the synthesizer will see it.
struct SynthEvent {
    uint64_t tick;
    uint8_t kind;     // kOther, kNoteOn or kNoteOff
    uint8_t channel;
    uint8_t key;
};
constexpr uint8_t kOther = 0, kNoteOn = 1, kNoteOff = 2;

class TrackReader {
public:
    TrackReader(const uint8_t* p, std::size_t n) : p_(p), n_(n) {}

    bool AtEnd() const { return pos_ >= n_; }

    // A variable-length number of at most four bytes.
    MidiVerdict Number(uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos_ >= n_) return MidiVerdict::Truncated;
            const uint8_t b = p_[pos_++];
            v = (v << 7) | (b & 0x7Fu);
            if ((b & 0x80u) == 0) return MidiVerdict::Playable;
        }
        return MidiVerdict::Damaged;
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

// Reads one track: its end tick; its tempo changes go to tempos and its channel and
// system-exclusive events to events (ticks from the track's start). Stops as soon as the
// tune has more events than the bound.
MidiVerdict ReadTrack(const uint8_t* p, std::size_t n, uint64_t& endTick, std::vector<Tempo>& tempos,
                      std::vector<SynthEvent>& events, uint32_t& eventCount) {
    constexpr MidiVerdict kCut = MidiVerdict::Truncated;
    TrackReader r(p, n);
    uint64_t tick = 0;
    uint8_t running = 0;
    while (!r.AtEnd()) {
        if (++eventCount > kMaxTuneEvents) return MidiVerdict::TooManyEvents;
        uint32_t delta = 0;
        if (MidiVerdict v = r.Number(delta); v != MidiVerdict::Playable) return v;
        tick += delta;
        uint8_t status = 0;
        if (!r.Byte(status)) return kCut;
        if (status < 0x80 || status < 0xF0) {
            // A data byte: the status of the event before goes on.
            const bool data = status < 0x80;
            if (data && running == 0) return MidiVerdict::Damaged;
            const uint8_t s = data ? running : status;
            running = s;
            const bool oneByte = (s & 0xF0) == 0xC0 || (s & 0xF0) == 0xD0;
            // The event's data bytes, the first one already read when it ran on.
            const uint8_t* at = r.Here() - (data ? 1 : 0);
            if (!r.Skip((oneByte ? 1u : 2u) - (data ? 1u : 0u))) return kCut;
            SynthEvent e{tick, kOther, static_cast<uint8_t>(s & 0x0F), static_cast<uint8_t>(at[0] & 0x7F)};
            if ((s & 0xF0) == 0x90) e.kind = at[1] != 0 ? kNoteOn : kNoteOff;
            if ((s & 0xF0) == 0x80) e.kind = kNoteOff;
            events.push_back(e);
            continue;
        }
        running = 0;  // system messages cancel the running status
        if (status == 0xF0 || status == 0xF7) {
            uint32_t length = 0;
            if (MidiVerdict v = r.Number(length); v != MidiVerdict::Playable) return v;
            if (!r.Skip(length)) return kCut;
            events.push_back(SynthEvent{tick, kOther, 0, 0});
            continue;
        }
        if (status != 0xFF) return MidiVerdict::Damaged;  // no other system message belongs in a file
        uint8_t type = 0;
        uint32_t length = 0;
        if (!r.Byte(type)) return kCut;
        if (MidiVerdict v = r.Number(length); v != MidiVerdict::Playable) return v;
        const uint8_t* data = r.Here();
        if (!r.Skip(length)) return kCut;
        if (type == 0x51 && length == 3) {
            const uint32_t micros = (static_cast<uint32_t>(data[0]) << 16) | (data[1] << 8) | data[2];
            if (micros > 0) tempos.push_back(Tempo{tick, micros});
        } else if (type == 0x2F) {
            break;  // end of track: whatever follows is not played
        }
    }
    endTick = tick;
    return MidiVerdict::Playable;
}

// Turns ticks into seconds along the tempo map (sorted by tick), for rising ticks.
class Timeline {
public:
    Timeline(const std::vector<Tempo>& tempos, uint16_t division) : tempos_(tempos), division_(division) {
        if (division & 0x8000u) {
            // SMPTE: frames a second (29 stands for 29.97) times ticks a frame.
            const int fps = -static_cast<int8_t>(division >> 8);
            const int perFrame = division & 0xFF;
            smpteRate_ = fps > 0 && perFrame > 0 ? (fps == 29 ? 29.97 : fps) * perFrame : 0;
        }
    }
    bool Valid() const { return (division_ & 0x8000u) == 0 || smpteRate_ > 0; }

    double Seconds(uint64_t tick) {
        if (division_ & 0x8000u) return static_cast<double>(tick) / smpteRate_;
        while (next_ < tempos_.size() && tempos_[next_].tick <= tick) {
            micros_ += static_cast<double>(tempos_[next_].tick - at_) * current_ / division_;
            at_ = tempos_[next_].tick;
            current_ = tempos_[next_].microsPerQuarter;
            ++next_;
        }
        return (micros_ + static_cast<double>(tick - at_) * current_ / division_) / 1e6;
    }

private:
    const std::vector<Tempo>& tempos_;
    uint16_t division_;
    double smpteRate_ = 0;
    std::size_t next_ = 0;
    double micros_ = 0;
    uint64_t at_ = 0;
    uint32_t current_ = 500000;  // 120 beats a minute
};

}  // namespace

MidiVerdict ReadMidiTune(const uint8_t* bytes, std::size_t size, MidiTuneInfo& info) {
    info = MidiTuneInfo{};
    if (bytes == nullptr || size < 8 || std::memcmp(bytes, "MThd", 4) != 0) return MidiVerdict::NotMidi;
    const uint32_t headerSize = Be32(bytes + 4);
    if (headerSize > size - 8 || size < 14) return MidiVerdict::Truncated;
    if (headerSize < 6) return MidiVerdict::NotMidi;
    const uint16_t format = static_cast<uint16_t>((bytes[8] << 8) | bytes[9]);
    const uint16_t trackCount = static_cast<uint16_t>((bytes[10] << 8) | bytes[11]);
    const uint16_t division = static_cast<uint16_t>((bytes[12] << 8) | bytes[13]);
    if (format > 2 || division == 0) return MidiVerdict::NotMidi;

    std::vector<Tempo> tempos;
    std::vector<SynthEvent> events;
    uint64_t endTick = 0, sequentialTicks = 0;
    int tracks = 0;
    for (std::size_t pos = 8 + headerSize; pos < size;) {
        if (size - pos < 8) break;  // trailing bytes too short for a chunk are ignored
        const uint32_t length = Be32(bytes + pos + 4);
        const std::size_t body = pos + 8;
        if (length > size - body) return MidiVerdict::Truncated;
        if (std::memcmp(bytes + pos, "MTrk", 4) == 0) {
            uint64_t trackEnd = 0;
            const std::size_t firstTempo = tempos.size(), firstEvent = events.size();
            const MidiVerdict v = ReadTrack(bytes + body, length, trackEnd, tempos, events, info.events);
            if (v != MidiVerdict::Playable) {
                if (v == MidiVerdict::TooManyEvents) info.events = kMaxTuneEvents + 1;
                return v;
            }
            // Format 2 plays its tracks one after another; the others all at once.
            if (format == 2) {
                for (std::size_t i = firstTempo; i < tempos.size(); ++i) tempos[i].tick += sequentialTicks;
                for (std::size_t i = firstEvent; i < events.size(); ++i) events[i].tick += sequentialTicks;
                sequentialTicks += trackEnd;
            }
            endTick = std::max(endTick, format == 2 ? sequentialTicks : trackEnd);
            ++tracks;
        }
        pos = body + length;
    }
    if (tracks == 0 || trackCount == 0) return MidiVerdict::NoTrack;

    // The tracks' events in the order the synthesizer gets them: by time, and at one time
    // track by track.
    std::stable_sort(tempos.begin(), tempos.end(), [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
    std::stable_sort(events.begin(), events.end(),
                     [](const SynthEvent& a, const SynthEvent& b) { return a.tick < b.tick; });
    Timeline timeline(tempos, division);
    if (!timeline.Valid()) return MidiVerdict::NotMidi;

    // The most events within one window, and the most notes sounding at once. Events past
    // the tune's end are never played.
    std::vector<double> times;
    times.reserve(events.size());
    std::array<bool, 16 * 128> sounding{};
    uint32_t notes = 0;
    std::size_t windowStart = 0;
    for (const SynthEvent& e : events) {
        if (e.tick > endTick) break;
        const double t = timeline.Seconds(e.tick);
        times.push_back(t);
        while (t - times[windowStart] >= kEventWindowSeconds) ++windowStart;
        info.eventsAtOnce = std::max(info.eventsAtOnce, static_cast<uint32_t>(times.size() - windowStart));
        bool& on = sounding[e.channel * 128u + e.key];
        if (e.kind == kNoteOn && !on) {
            on = true;
            info.notesAtOnce = std::max(info.notesAtOnce, ++notes);
        } else if (e.kind == kNoteOff && on) {
            on = false;
            --notes;
        }
    }
    info.seconds = timeline.Seconds(endTick);
    if (info.eventsAtOnce > kMaxEventsAtOnce) return MidiVerdict::TooDense;
    if (info.notesAtOnce > kMaxNotesAtOnce) return MidiVerdict::TooManyNotes;
    return MidiVerdict::Playable;
}

std::string DescribeMidiVerdict(MidiVerdict verdict, const MidiTuneInfo& info) {
    switch (verdict) {
        case MidiVerdict::Playable: return "";
        case MidiVerdict::NotMidi: return "no standard MIDI file";
        case MidiVerdict::Truncated: return "truncated";
        case MidiVerdict::Damaged: return "damaged track data";
        case MidiVerdict::NoTrack: return "no track";
        case MidiVerdict::TooManyEvents:
            return "more than " + std::to_string(kMaxTuneEvents) + " events";
        case MidiVerdict::TooDense:
            return std::to_string(info.eventsAtOnce) + " events within " +
                   std::to_string(static_cast<int>(kEventWindowSeconds * 1000 + 0.5)) + " ms, more than " +
                   std::to_string(kMaxEventsAtOnce);
        case MidiVerdict::TooManyNotes:
            return std::to_string(info.notesAtOnce) + " notes at once, more than " +
                   std::to_string(kMaxNotesAtOnce);
    }
    return "unreadable";
}

bool MidiLengthSeconds(const uint8_t* bytes, std::size_t size, double& seconds) {
    MidiTuneInfo info;
    const bool playable = ReadMidiTune(bytes, size, info) == MidiVerdict::Playable;
    seconds = playable ? info.seconds : 0;
    return playable;
}

}  // namespace lumora
