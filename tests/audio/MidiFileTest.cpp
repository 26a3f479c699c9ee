/*
 * Checks MidiLengthSeconds, ReadMidiTune and DescribeMidiVerdict against MIDI files put together
 * in memory. Small builders stack on each other: Number and Be encode integers, Ev puts a delta
 * time before an event, Key and Chord make notes, and Track and Smf wrap events in chunks with
 * their length and count fields. Each test walks a table of cases, so a new case is a new row.
 * Delta times count from the event before in the same track, so an inserted event with a delta
 * time moves everything after it.
 */
#include "audio/MidiFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lumora::MidiLengthSeconds;
using lumora::MidiTuneInfo;
using lumora::MidiVerdict;

// Encodes a delta time as MIDI's variable-length number: seven bits a byte, highest group first,
// bit 7 set on each byte but the last. The lowest group is stored first and the others are
// inserted before it, so 192 becomes 81 40, and 0 still gives one byte, 00.
std::string Number(uint32_t v) {
    std::string s(1, static_cast<char>(v & 0x7F));
    while ((v >>= 7) != 0) s.insert(s.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    return s;
}
// Highest byte first, as MIDI headers need on a machine of either byte order: Be(1000000, 3) gives
// 0F 42 40.
std::string Be(uint32_t v, int bytes) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}
// Track events: a delta time and the event's bytes.
std::string Ev(uint32_t delta, const std::string& bytes) { return Number(delta) + bytes; }
std::string Tempo(uint32_t delta, uint32_t microsPerQuarter) {
    return Ev(delta, std::string("\xFF\x51\x03", 3) + Be(microsPerQuarter, 3));
}
std::string NoteOn(uint32_t delta) { return Ev(delta, std::string("\x90\x3C\x64", 3)); }
std::string NoteOff(uint32_t delta) { return Ev(delta, std::string("\x80\x3C\x40", 3)); }
// The explicit length 3 keeps the final zero byte; from the bare literal the string would stop
// before it and the event would lack its length field.
std::string End(uint32_t delta) { return Ev(delta, std::string("\xFF\x2F\x00", 3)); }
// A note of key k (0..2047: channel k / 128, key k % 128) struck or released.
std::string Key(uint32_t delta, int on, int k) {
    const char status = static_cast<char>((on ? 0x90 : 0x80) | ((k / 128) & 15));
    return Ev(delta, std::string(1, status) + static_cast<char>(k % 128) + static_cast<char>(on ? 100 : 0));
}
// n notes struck at one tick (after delta), then released all at once after hold ticks.
std::string Chord(uint32_t delta, int n, uint32_t hold, int firstKey = 0) {
    std::string s;
    // Just the first strike and the first release carry a time; the rest follow at delta 0 and
    // share its tick. With hold 0 all 2 * n events fall on one tick.
    for (int i = 0; i < n; ++i) s += Key(i == 0 ? delta : 0, 1, firstKey + i);
    for (int i = 0; i < n; ++i) s += Key(i == 0 ? hold : 0, 0, firstKey + i);
    return s;
}
std::string Track(const std::string& events) { return "MTrk" + Be(static_cast<uint32_t>(events.size()), 4) + events; }
// The header takes 14 bytes. Its track count comes from the vector, so a header that disagrees
// with its tracks has to be put together by hand, as one case below does.
std::string Smf(uint16_t format, uint16_t division, const std::vector<std::string>& tracks) {
    std::string s = "MThd" + Be(6, 4) + Be(format, 2) + Be(static_cast<uint32_t>(tracks.size()), 2) + Be(division, 2);
    for (const auto& t : tracks) s += Track(t);
    return s;
}

// Time adds up stretch by stretch, each at the tempo in force there. With tempo changes in two
// tracks the merged map is 96 ticks each at 500000, 1000000 and 250000 microseconds a quarter,
// which makes 0.5 + 1.0 + 0.25 seconds.
TEST(MidiLength, FollowsTheTempoMapToTheLastEndOfTrack) {
    const struct {
        const char* what;
        std::string bytes;
        // The SMPTE case depends on no tempo: 25 frames of 40 ticks make 1000 ticks a second, so
        // 1500 ticks last 1.5 seconds. The high byte of its division is the negated frame rate,
        // hence 0x100 - 25.
        double seconds;
    } cases[] = {
        {"one quarter at the default 120 a minute", Smf(0, 96, {NoteOn(0) + NoteOff(96) + End(0)}), 0.5},
        {"end of track after a rest", Smf(0, 96, {NoteOn(0) + NoteOff(96) + End(192)}), 1.5},
        {"tempo 60 a minute", Smf(0, 480, {Tempo(0, 1000000) + NoteOn(0) + NoteOff(960) + End(0)}), 2.0},
        {"tempo change half way", Smf(0, 100, {NoteOn(0) + Tempo(100, 250000) + NoteOff(200) + End(0)}), 1.0},
        // Tempo in the first track of a format 1 file governs the longer second track.
        {"tempo track and a longer music track",
         Smf(1, 96, {Tempo(0, 1000000) + Tempo(96, 250000) + End(0), NoteOn(0) + NoteOff(384) + End(0)}),
         1.0 + 3 * 0.25},
        {"the longest track counts", Smf(1, 96, {End(960), NoteOn(0) + NoteOff(96) + End(0)}), 5.0},
        {"running status and a sysex",
         Smf(0, 96, {Ev(0, std::string("\x90\x3C\x64", 3)) + Ev(48, std::string("\x3C\x00", 2)) +
                     Ev(0, std::string("\xC0\x05", 2)) + Ev(48, std::string("\x06", 1)) +
                     Ev(0, std::string("\xF0\x03\x7E\x7F\xF7", 5)) + End(96)}),
         1.0},
        {"a track without end of track ends at its last event", Smf(0, 96, {NoteOn(0) + NoteOff(192)}), 1.0},
        {"events after end of track are not played", Smf(0, 96, {End(96) + NoteOn(960) + NoteOff(960)}), 0.5},
        {"a tempo change at the very end changes nothing",
         Smf(1, 96, {End(96), Tempo(192, 100000) + End(0)}), 1.0},
        {"tempo changes of several tracks in the order of their times",
         Smf(1, 96, {Tempo(192, 250000) + End(0), Tempo(96, 1000000) + End(192)}), 0.5 + 1.0 + 0.25},
        {"format 2 plays its tracks one after another",
         Smf(2, 96, {NoteOn(0) + NoteOff(96) + End(0), Tempo(0, 1000000) + NoteOn(0) + NoteOff(96) + End(0)}),
         0.5 + 1.0},
        {"SMPTE 25 frames of 40 ticks", Smf(0, static_cast<uint16_t>((0x100 - 25) << 8 | 40),
                                            {NoteOn(0) + NoteOff(1000) + End(500)}),
         1.5},
        {"an unknown chunk is passed over",
         "MThd" + Be(6, 4) + Be(0, 2) + Be(1, 2) + Be(96, 2) + "XFIH" + Be(3, 4) + "abc" + Track(End(96)), 0.5},
    };
    for (const auto& c : cases) {
        double seconds = -1;
        ASSERT_TRUE(MidiLengthSeconds(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), seconds))
            << c.what;
        EXPECT_NEAR(seconds, c.seconds, 1e-9) << c.what;
    }
}

TEST(MidiLength, RefusesWhatIsNoStandardMidiFile) {
    // These are 34 bytes: 14 of header, 8 of track header and 12 of events. A cut at 12 therefore
    // ends inside the header, and dropping the last byte leaves 11 event bytes where the track
    // claims 12.
    const std::string good = Smf(0, 96, {NoteOn(0) + NoteOff(96) + End(0)});
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"a WAV", "RIFF\x04\0\0\0WAVE" + good},
        {"header cut", good.substr(0, 12)},
        {"no track", Smf(0, 96, {})},
        {"track longer than the file", good.substr(0, good.size() - 1)},
        {"event cut inside the track", Smf(0, 96, {std::string("\x00\x90\x3C", 3)})},
        {"data without a status", Smf(0, 96, {std::string("\x00\x3C\x64", 3) + End(0)})},
        {"running status after a meta event", Smf(0, 96, {NoteOn(0) + Tempo(0, 500000) + Ev(0, std::string("\x3C\x00", 2)) + End(0)})},
        {"delta time of five bytes", Smf(0, 96, {std::string("\x81\x81\x81\x81\x01\xFF\x2F\x00", 8)})},
        {"division 0", Smf(0, 0, {End(96)})},
        {"format 3", Smf(3, 96, {End(96)})},
    };
    for (const auto& c : cases) {
        double seconds = -1;
        EXPECT_FALSE(MidiLengthSeconds(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), seconds))
            << c.what;
    }
}

MidiVerdict Verdict(const std::string& bytes, MidiTuneInfo& info) {
    return lumora::ReadMidiTune(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), info);
}

// Truncated means that the bytes run out, at the end of the file or of a track; Damaged means that
// they are there but make no event. A header counting zero tracks gives NoTrack even when a track
// follows.
TEST(MidiTune, EachKindOfBrokenFileHasItsOwnReason) {
    const std::string good = Smf(0, 96, {NoteOn(0) + NoteOff(96) + End(0)});
    const struct {
        const char* what;
        std::string bytes;
        MidiVerdict verdict;
        const char* reason;
    } cases[] = {
        {"garbage", "This is no tune at all, only words.", MidiVerdict::NotMidi, "no standard MIDI file"},
        {"a header that runs past the end", good.substr(0, 11), MidiVerdict::Truncated, "truncated"},
        {"cut inside a track", good.substr(0, good.size() - 2), MidiVerdict::Truncated, "truncated"},
        {"an event cut at its track's end", Smf(0, 96, {std::string("\x00\x90\x3C", 3)}), MidiVerdict::Truncated,
         "truncated"},
        {"a track ending after a delta time", Smf(0, 96, {NoteOn(0) + std::string(1, '\0')}), MidiVerdict::Truncated,
         "truncated"},
        {"data without a status", Smf(0, 96, {std::string("\x00\x3C\x64", 3) + End(0)}), MidiVerdict::Damaged,
         "damaged track data"},
        {"zero tracks", Smf(0, 96, {}), MidiVerdict::NoTrack, "no track"},
        {"a header counting zero tracks before a track",
         "MThd" + Be(6, 4) + Be(0, 2) + Be(0, 2) + Be(96, 2) + Track(NoteOn(0) + NoteOff(96) + End(0)),
         MidiVerdict::NoTrack, "no track"},
        {"a good tune", good, MidiVerdict::Playable, ""},
    };
    for (const auto& c : cases) {
        MidiTuneInfo info;
        const MidiVerdict verdict = Verdict(c.bytes, info);
        EXPECT_EQ(verdict, c.verdict) << c.what;
        EXPECT_EQ(lumora::DescribeMidiVerdict(verdict, info), c.reason) << c.what;
    }
}

// What the synthesizer holds: 200,000 events in all, 256 events within 10 ms, 128 notes
// sounding at once, each counted over all tracks together, along the tempo map.
TEST(MidiTune, IsRefusedWhenItAsksMoreThanTheSynthesizerHolds) {
    // 480 ticks a quarter at 120 a minute: a tick is 1.04 ms, so 10 ticks are 10.4 ms.
    std::string manyEvents, tooManyEvents;
    // 99,999 pairs are 199,998 events. End of track events count towards the total, so one in each
    // of two tracks makes exactly 200,000, still playable. Steps of 10 ticks and a single key keep
    // the other two limits out of play.
    for (int i = 0; i < 99999; ++i) manyEvents += Key(10, 1, 0) + Key(10, 0, 0);
    tooManyEvents = manyEvents + Key(10, 1, 0) + Key(10, 0, 0);
    // Notes struck one by one, 20 ms apart, and held: never dense.
    auto held = [](int n, int firstKey = 0, const std::string& extra = "") {
        std::string s;
        for (int i = 0; i < n; ++i) s += Key(20, 1, firstKey + i);
        s += extra;
        for (int i = 0; i < n; ++i) s += Key(i == 0 ? 20 : 0, 0, firstKey + i);
        return s;
    };
    const std::string fast = Tempo(0, 125000);  // four times 120 a minute: a tick is 0.26 ms
    // End of track events do not count towards density: 128 notes struck and released are 256
    // events and stay playable with an End at the same tick. The 2,000 notes break the note limit
    // as well, yet TooDense is the verdict expected.
    const struct {
        const char* what;
        // Density is measured in time, not ticks: chords ten ticks apart are 10.4 ms apart at the
        // default tempo and pass, but 2.6 ms apart at the fast one, where their 400 events share a
        // window.
        std::string bytes;
        MidiVerdict verdict;
        // In the case of two tracks of 65 notes, the first track strikes its 65th note at tick
        // 1300, just when the second releases 64 of its own. The expected 130 needs that strike
        // counted before those releases.
        const char* reason;
    } cases[] = {
        {"2,000 notes struck and released at one tick", Smf(0, 480, {Chord(0, 2000, 0) + End(0)}), MidiVerdict::TooDense,
         "4000 events within 10 ms, more than 256"},
        {"256 events at one tick", Smf(0, 480, {Chord(0, 128, 0) + End(0)}), MidiVerdict::Playable, ""},
        {"257 events at one tick", Smf(0, 480, {Chord(0, 128, 0) + Key(0, 1, 200) + End(0)}), MidiVerdict::TooDense,
         "257 events within 10 ms, more than 256"},
        {"200 events and 200 more 10.4 ms later", Smf(0, 480, {Chord(0, 100, 0) + Chord(10, 100, 0) + End(0)}),
         MidiVerdict::Playable, ""},
        {"200 events and 200 more 9.4 ms later", Smf(0, 480, {Chord(0, 100, 0) + Chord(9, 100, 0) + End(0)}),
         MidiVerdict::TooDense, "400 events within 10 ms, more than 256"},
        {"10 ticks apart at a fast tempo", Smf(0, 480, {fast + Chord(0, 100, 0) + Chord(10, 100, 0) + End(0)}),
         MidiVerdict::TooDense, "400 events within 10 ms, more than 256"},
        {"two tracks of 150 events at one tick", Smf(1, 480, {Chord(0, 75, 0) + End(0), Chord(0, 75, 0, 300) + End(0)}),
         MidiVerdict::TooDense, "300 events within 10 ms, more than 256"},
        {"128 notes held", Smf(0, 480, {held(128) + End(0)}), MidiVerdict::Playable, ""},
        {"129 notes held", Smf(0, 480, {held(129) + End(0)}), MidiVerdict::TooManyNotes,
         "129 notes at once, more than 128"},
        {"a key struck again while it sounds is one note", Smf(0, 480, {held(128, 0, Key(20, 1, 5)) + End(0)}),
         MidiVerdict::Playable, ""},
        {"two tracks of 65 notes held", Smf(1, 480, {held(65) + End(0), Key(0, 1, 1000) + held(64, 500) + End(0)}),
         MidiVerdict::TooManyNotes, "130 notes at once, more than 128"},
        {"200,000 events", Smf(0, 480, {manyEvents + End(0), End(0)}), MidiVerdict::Playable, ""},
        {"200,001 events", Smf(0, 480, {manyEvents + End(0), Key(0, 1, 0) + End(0)}), MidiVerdict::TooManyEvents,
         "more than 200000 events"},
        {"200,001 events in one track", Smf(0, 480, {tooManyEvents + End(0)}), MidiVerdict::TooManyEvents,
         "more than 200000 events"},
    };
    for (const auto& c : cases) {
        MidiTuneInfo info;
        const MidiVerdict verdict = Verdict(c.bytes, info);
        EXPECT_EQ(verdict, c.verdict) << c.what;
        EXPECT_EQ(lumora::DescribeMidiVerdict(verdict, info), c.reason) << c.what;
    }
}

}  // namespace
