// The tunes are standard MIDI files of one to two minutes, each with melody, harmony, bass
// and drums, on different instruments and tempi.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "AssetsTestKit.h"
#include "audio/MidiFile.h"

using namespace lumoratest;

namespace {

// What Parse gathers from one file. valid turns true only at the very end, so after an early
// return the other fields may hold just part of the tune.
struct Tune {
    bool valid = false;
    int format = -1, tracks = 0, ppq = 0;
    // The MIDI default of 120 beats a minute, which holds until a tempo event replaces it.
    uint32_t usPerBeat = 500000;
    uint32_t lastTick = 0;
    std::map<int, int> notesPerChannel;
    std::map<int, int> programs;  // channel -> program
    int unbalanced = 0;           // note-ons without their note-off
};

// Reads n bytes, highest first, as MIDI files store numbers: 01 E0 gives 1 * 256 + 224 = 480. The
// caller makes sure that i + n stays within d.
uint32_t Be(const std::vector<uint8_t>& d, size_t i, int n) {
    uint32_t v = 0;
    for (int k = 0; k < n; ++k) v = (v << 8) | d[i + k];
    return v;
}

Tune Parse(const std::vector<uint8_t>& d) {
    Tune t;
    if (d.size() < 14 || std::string(d.begin(), d.begin() + 4) != "MThd" || Be(d, 4, 4) != 6) return t;
    t.format = static_cast<int>(Be(d, 8, 2));
    t.ppq = static_cast<int>(Be(d, 12, 2));
    size_t i = 14;
    // Shared by all tracks, so a note may start in one and end in another.
    std::map<std::pair<int, int>, int> open;
    while (i + 8 <= d.size()) {
        if (std::string(d.begin() + i, d.begin() + i + 4) != "MTrk") return t;
        const size_t len = Be(d, i + 4, 4), end = i + 8 + len;
        if (end > d.size()) return t;
        ++t.tracks;
        size_t p = i + 8;
        // Tracks play side by side, so each counts from 0 and the longest sets lastTick.
        uint32_t tick = 0;
        uint8_t status = 0;
        bool ended = false;
        // Takes seven bits from each byte and goes on while the top bit is set: 81 48 gives 1 *
        // 128 + 72 = 200.
        auto varlen = [&]() {
            uint32_t v = 0;
            while (p < end) {
                uint8_t b = d[p++];
                v = (v << 7) | (b & 0x7F);
                if (!(b & 0x80)) break;
            }
            return v;
        };
        while (p < end && !ended) {
            tick += varlen();
            // A byte with its top bit clear is already data: the previous status still applies,
            // MIDI's running status, and p stays on that byte.
            if (d[p] & 0x80) status = d[p++];
            if (status == 0xFF) {
                const uint8_t type = d[p++];
                const uint32_t n = varlen();
                if (type == 0x51 && n == 3) t.usPerBeat = Be(d, p, 3);
                if (type == 0x2F) ended = true;
                p += n;
            } else if ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) {
                if ((status & 0xF0) == 0xC0) t.programs[status & 0x0F] = d[p];
                p += 1;
            } else {
                const int ch = status & 0x0F, key = d[p], vel = d[p + 1];
                // A note-on with velocity 0 counts as a note-off, as MIDI defines it.
                if ((status & 0xF0) == 0x90 && vel > 0) {
                    ++t.notesPerChannel[ch];
                    ++open[{ch, key}];
                } else if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90) {
                    --open[{ch, key}];
                }
                p += 2;
            }
        }
        if (!ended) return t;
        t.lastTick = std::max(t.lastTick, tick);
        i = end;
    }
    // Counts pairs of channel and key, not notes: a surplus of note-ons or of note-offs on one key
    // adds 1.
    for (const auto& [k, n] : open) t.unbalanced += n != 0;
    // Leftover bytes too few for a chunk header end the loop with i short of the size, which
    // leaves the tune invalid.
    t.valid = i == d.size();
    return t;
}

TEST(Tunes, AreCompleteMidiFilesOfOneToTwoMinutes) {
    std::set<int> leads, tempi;
    for (const char* f : lumora::kTuneFiles) {
        const Tune t = Parse(ReadBytes(PathOf(f)));
        ASSERT_TRUE(t.valid) << f;
        EXPECT_EQ(t.format, 1) << f;
        EXPECT_EQ(t.tracks, 6) << f;
        EXPECT_EQ(t.unbalanced, 0) << f;
        // Ticks over ppq are beats: 76800 / 480 = 160 beats of 500000 us last 80 s. The cast keeps
        // fractions of a beat.
        const double seconds = static_cast<double>(t.lastTick) / t.ppq * t.usPerBeat / 1e6;
        EXPECT_GE(seconds, 60.0) << f;
        EXPECT_LE(seconds, 120.0) << f;
        // Melody, harmony, bass and a broken-chord part on channels 0..3, drums on 9.
        for (int ch : {0, 1, 2, 3, 9}) EXPECT_GT(t.notesPerChannel.count(ch) ? t.notesPerChannel.at(ch) : 0, 16) << f << " channel " << ch;
        for (int ch : {0, 1, 2, 3}) EXPECT_TRUE(t.programs.count(ch)) << f << " channel " << ch;
        if (t.programs.count(0)) leads.insert(t.programs.at(0));
        tempi.insert(static_cast<int>(t.usPerBeat));
    }
    EXPECT_EQ(leads.size(), 5u) << "each tune has its own lead instrument";
    EXPECT_EQ(tempi.size(), 5u) << "each tune has its own tempo";
}

// The synthesizer holds 200,000 events, 256 events within 10 ms and 128 notes at once;
// the game's tunes keep to a quarter of each, so the player's refusal never meets them.
TEST(Tunes, AskTheSynthesizerForAQuarterOfWhatItHolds) {
    for (const char* f : lumora::kTuneFiles) {
        const std::vector<uint8_t> bytes = ReadBytes(PathOf(f));
        lumora::MidiTuneInfo info;
        EXPECT_EQ(lumora::ReadMidiTune(bytes.data(), bytes.size(), info), lumora::MidiVerdict::Playable) << f;
        EXPECT_LE(info.events, 50000u) << f;
        EXPECT_LE(info.eventsAtOnce, 64u) << f;
        EXPECT_LE(info.notesAtOnce, 32u) << f;
        // Without a lower bound, a reader that counted nothing would pass the limits above.
        EXPECT_GT(info.notesAtOnce, 1u) << f << ": the reader found no chords";
        EXPECT_LE(bytes.size(), std::size_t{1} << 20) << f << ": a quarter of the 4 MB a tune may have";
    }
}

}  // namespace
