// The five tunes: standard MIDI files (format 1, 480 ticks a beat) composed by rule from a
// seeded generator. Each tune has its own tempo, key, chord progressions, General MIDI
// instruments and drum groove; the arrangement runs intro, themes, a break and an ending,
// with a melody built from phrases (chord tones on the beats, steps between them) that
// return, chords voiced close to the one before, a bass line, a broken-chord part and drums
// with fills at the section ends.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Assets.h"
#include "Output.h"

namespace assetgen {

namespace {

constexpr int kPpq = 480;
// Every tune is in 4/4 with this bar length of 1920 ticks, and a sixteenth is 120 ticks. The time
// signature written in Render has to agree with it.
constexpr int kBar = kPpq * 4;
constexpr int kStep = kPpq / 4;  // a sixteenth
// These are zero-based MIDI channel numbers, put into the low four bits of a status byte. General
// MIDI keeps channel 10, which is 9 here, for percussion.
enum Channel { kLead = 0, kPad = 1, kBass = 2, kArp = 3, kDrums = 9 };

// One message at an absolute tick. The bytes leave out the delta time, which TrackChunk works out
// once the events are sorted.
struct Event {
    int tick;
    int order;  // at one tick: note-offs (0) before controls (1) before note-ons (2)
    std::vector<uint8_t> bytes;
};

// Collects a part's events in whatever order the composer produces them. Note-offs are added right
// after their note-ons, so the list is not in time order until TrackChunk sorts it.
struct Track {
    std::string name;
    std::vector<Event> events;
    // A key outside 0 to 127 or a length of zero or less drops the note silently. Velocity is held
    // to at least 1 because a note-on with velocity 0 means note-off in MIDI.
    void Note(int ch, int tick, int len, int key, int vel) {
        if (key < 0 || key > 127 || len <= 0) return;
        vel = std::clamp(vel, 1, 127);
        events.push_back({tick, 2, {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(key), static_cast<uint8_t>(vel)}});
        events.push_back({tick + len, 0, {static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(key), 0}});
    }
    // Controller and value are cast without a range check, so callers must pass 0 to 127. Render
    // checks the scaled volume before it calls this.
    void Control(int ch, int tick, int cc, int value) {
        events.push_back({tick, 1, {static_cast<uint8_t>(0xB0 | ch), static_cast<uint8_t>(cc), static_cast<uint8_t>(value)}});
    }
    // A program change carries one data byte. Render adds it before the controls, and the stable
    // sort keeps it ahead of them at tick 0.
    void Program(int ch, int program) {
        events.push_back({0, 1, {static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(program)}});
    }
};

// MIDI variable-length number: seven bits a byte, high group first, with the top bit set on all
// but the last byte. The groups are gathered low end first and written out backwards. 480 is 3 *
// 128 + 96, so it becomes 83 60 in hex. Five bytes are enough for 32 bits.
void PutVarLen(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t buf[5];
    int n = 0;
    buf[n++] = v & 0x7F;
    while ((v >>= 7) != 0) buf[n++] = 0x80 | (v & 0x7F);
    while (n > 0) out.push_back(buf[--n]);
}

// Chunk lengths in a MIDI file are big-endian, whatever the byte order of the machine.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back((v >> s) & 0xFF);
}

// Turns a track into a finished MTrk chunk: meta and track events are merged, sorted and written
// with delta times. Every chunk gets the same endTick, so all tracks of a tune end together.
std::vector<uint8_t> TrackChunk(Track t, int endTick, const std::vector<Event>& meta) {
    std::vector<Event> ev = meta;
    ev.insert(ev.end(), t.events.begin(), t.events.end());
    // Note-offs go first at a shared tick, so a key struck again just as it ends is not cut off by
    // the older note's release. Being stable, the sort keeps the order of insertion for events
    // equal in both tick and order.
    std::stable_sort(ev.begin(), ev.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<uint8_t> body;
    // Track name.
    body.push_back(0);
    body.push_back(0xFF);
    body.push_back(0x03);
    PutVarLen(body, static_cast<uint32_t>(t.name.size()));
    body.insert(body.end(), t.name.begin(), t.name.end());
    int last = 0;
    for (const Event& e : ev) {
        // The sort makes each difference zero or more, which the unsigned cast relies on.
        PutVarLen(body, static_cast<uint32_t>(e.tick - last));
        last = e.tick;
        body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    // The end-of-track event waits until endTick. If the last event already lies beyond it, the
    // delta is 0 and the track ends there.
    PutVarLen(body, static_cast<uint32_t>(std::max(0, endTick - last)));
    body.push_back(0xFF);
    body.push_back(0x2F);
    body.push_back(0x00);
    std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
    // The length counts the body alone, without the tag and the length field, so the body has to
    // be complete first.
    Put32(chunk, static_cast<uint32_t>(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

// ---- Harmony ----------------------------------------------------------------------------

const std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};
const std::array<int, 7> kMinor = {0, 2, 3, 5, 7, 8, 10};
// The natural minor scale with its sixth raised from 8 to 9 semitones.
const std::array<int, 7> kDorian = {0, 2, 3, 5, 7, 9, 10};

struct Key {
    int tonic;  // MIDI note of the tonic near middle C
    std::array<int, 7> scale;
    // The pitch of scale degree d (any integer; 7 is the tonic an octave up).
    int Pitch(int d) const {
        // Rounds the octave down for negative degrees too, so that the scale index stays within 0
        // to 6. Degree -1 gives octave -1 and index 6: with tonic 57 in minor that is 57 - 12 + 10
        // = 55.
        int oct = d >= 0 ? d / 7 : -((-d + 6) / 7);
        return tonic + 12 * oct + scale[d - oct * 7];
    }
};

// Degrees of the chord on degree root: triad, with the seventh when asked.
std::vector<int> ChordDegrees(int root, bool seventh) {
    // Stacks every other scale degree, so the scale decides whether the chord is major or minor.
    // Degrees may pass 6, and Key::Pitch carries them into the next octave.
    std::vector<int> d = {root, root + 2, root + 4};
    if (seventh) d.push_back(root + 6);
    return d;
}

bool IsChordTone(int degree, int root, bool seventh) {
    // The second modulo lifts negative remainders into 0 to 6, so the octave of either degree does
    // not matter. Degree 2 over root 5 gives -3, then 4, which is the chord's fifth.
    int r = ((degree - root) % 7 + 7) % 7;
    return r == 0 || r == 2 || r == 4 || (seventh && r == 6);
}

// ---- Tune description -------------------------------------------------------------------

enum class Groove { FourOnFloor, Soft, Rock, Funk, Epic };
enum class BassStyle { Pulse, Walk, Drive, Funk, Long };

struct Section {
    // Compose starts a two-bar phrase on every even bar, so a section with a melody needs an even
    // number of bars, or its last phrase would run into the next section.
    int bars;
    int progression;  // which of the tune's progressions
    bool melody, drums, arp, fill;
    int melodyShift;  // degrees: the melody of a later theme may sit higher
};

// Tunes fills this by position, so fields must keep their order, or the initialisers must change
// with them.
struct TuneSpec {
    const char* name;
    int bpm;
    Key key;
    int leadProgram, padProgram, bassProgram, arpProgram;
    std::vector<std::vector<int>> progressions;  // chord roots (degrees), one per bar
    bool sevenths;
    Groove groove;
    BassStyle bass;
    // Must be above zero, since ArpBar advances its loop by this amount.
    int arpStep;      // in sixteenths
    int melodyLow, melodyHigh;  // degree range of the melody
    // Starts must ascend and stay below 32: Phrase treats the last pair as the closing note and
    // takes the second bar's chord from step 16 on. A tune with a melody needs at least one rhythm
    // to draw from.
    std::vector<std::vector<std::pair<int, int>>> rhythms;  // (start, length) in sixteenths over two bars
    int swing;        // ticks added to off-beat sixteenths
    std::vector<Section> form;
    uint64_t seed;
    // The tune's fader in dB: scales every channel's volume so the five tunes play about
    // equally loud (channel volume acts on the square of its value, 40 log10 of it in dB).
    double levelDb = 0;
};

// ---- Parts ------------------------------------------------------------------------------

struct Composer {
    // Held by reference, so the TuneSpec must outlive the composer.
    const TuneSpec& tune;
    // All parts draw from this one generator, so adding, removing or reordering a draw in one part
    // changes the random choices of everything composed after it.
    Rng rng;
    Track lead{"Melody"}, pad{"Harmony"}, bass{"Bass"}, arp{"Arpeggio"}, drums{"Drums"};
    // Start of the section being composed. Compose moves it on after each section and after the
    // ending, and Render then reads it as the length of the piece.
    int tick = 0;
    std::vector<int> lastVoicing;

    explicit Composer(const TuneSpec& s) : tune(s), rng(s.seed) {}

    // Only odd sixteenths are late. With a swing of 28, step 1 falls at tick 148 of the bar
    // instead of 120, while step 2 stays at 240.
    int Swing(int step) const { return (step % 2 == 1) ? tune.swing : 0; }
    // Varies the velocity evenly by up to spread either way: Vel(58, 6) gives 52 to 64.
    int Vel(int base, int spread) { return base + rng.Below(2 * spread + 1) - spread; }

    // Close voicing of the chord nearest the last one, around the pad's middle.
    std::vector<int> Voice(int root) {
        std::vector<int> pcs;
        // Reduced to pitch classes, since only the choice of inversion below decides the octave.
        for (int d : ChordDegrees(root, tune.sevenths)) pcs.push_back(tune.key.Pitch(d) % 12);
        std::vector<int> best;
        int bestCost = 1 << 30;
        // Tries each chord tone as the lowest note. Bases 52 to 62 hold every pitch class but 3,
        // and a chord has at least three different ones, so some inversion always fits.
        for (int inv = 0; inv < static_cast<int>(pcs.size()); ++inv)
            for (int base = 52; base <= 62; ++base) {
                if (base % 12 != pcs[inv]) continue;
                std::vector<int> v = {base};
                // Each further tone is the first of its pitch class above the one before, which
                // keeps the whole chord within an octave.
                for (size_t k = 1; k < pcs.size(); ++k) {
                    int pc = pcs[(inv + k) % pcs.size()];
                    int n = v.back() + 1;
                    while (n % 12 != pc) ++n;
                    v.push_back(n);
                }
                // The cost is the total movement in semitones, voice by voice. In A minor the
                // first chord becomes 57 60 64, as 57 is the candidate nearest 55. The chord on
                // degree 5 then becomes 57 60 65 at cost 1, against 11 for 53 57 60.
                int cost = 0;
                if (lastVoicing.empty()) cost = std::abs(v[0] - 55);
                else
                    for (size_t k = 0; k < std::min(v.size(), lastVoicing.size()); ++k) cost += std::abs(v[k] - lastVoicing[k]);
                if (cost < bestCost) {
                    bestCost = cost;
                    best = v;
                }
            }
        lastVoicing = best;
        return best;
    }

    void PadBar(int bar0, int root, int vel) {
        std::vector<int> v = Voice(root);
        if (tune.groove == Groove::Funk) {
            // Short stabs on the off-beats.
            const int steps[] = {2, 6, 7, 10, 14};
            for (int s : steps)
                for (int n : v) pad.Note(kPad, bar0 + s * kStep + Swing(s), kStep, n, vel + 10);
            return;
        }
        // Stops ten ticks before the bar line, so a tone shared with the next chord is released
        // before it is struck again.
        for (int n : v) pad.Note(kPad, bar0, kBar - 10, n, vel);
    }

    void ArpBar(int bar0, int root, int vel) {
        std::vector<int> notes;
        for (int d : ChordDegrees(root, tune.sevenths)) notes.push_back(tune.key.Pitch(d) + 12);
        // Makes entry 3 exist for triads as well: the pattern's 3 is the root an octave up in a
        // triad, and the seventh in a seventh chord.
        notes.push_back(notes[0] + 12);
        const int pattern[] = {0, 1, 2, 3, 2, 1, 2, 3};
        int i = 0;
        // The pattern restarts with each bar. A step of 2 plays all eight entries, up and down; a
        // step of 4 plays only the first four, a rising figure.
        for (int s = 0; s < 16; s += tune.arpStep, ++i) {
            int n = notes[pattern[i % 8] % notes.size()];
            arp.Note(kArp, bar0 + s * kStep + Swing(s), tune.arpStep * kStep - 20, n, Vel(vel, 6) - (s % 4 ? 8 : 0));
        }
    }

    void BassBar(int bar0, int root, int nextRoot, int vel) {
        // Two octaves below the chord root, or one when that would fall under 33. Tonic 57 gives
        // 33 and stays; tonic 48 gives 24 and is lifted to 36.
        const int r = tune.key.Pitch(root) - 24 + (tune.key.Pitch(root) - 24 < 33 ? 12 : 0);
        // Measured inside the scale, so it follows the key instead of always being seven
        // semitones.
        const int fifth = tune.key.Pitch(root + 4) - tune.key.Pitch(root);
        auto N = [&](int step, int len, int key, int v) { bass.Note(kBass, bar0 + step * kStep + Swing(step), len * kStep - 15, key, v); };
        switch (tune.bass) {
            case BassStyle::Pulse:
                // Steady eighths, with the octave on the last eighth of each half bar.
                for (int s = 0; s < 16; s += 2) N(s, 2, (s == 6 || s == 14) ? r + 12 : r, Vel(vel, 5) + (s % 4 ? -10 : 0));
                break;
            case BassStyle::Walk: {
                N(0, 6, r, vel);
                N(6, 2, r + fifth, vel - 10);
                N(8, 4, r + 12, vel - 5);
                // Leads into the next bar's root, put in the same register as r: from a semitone
                // below when that root is higher, otherwise from two semitones above. Going from
                // 41 to 33, the last beat plays 35.
                int approach = tune.key.Pitch(nextRoot) - 24 + (tune.key.Pitch(nextRoot) - 24 < 33 ? 12 : 0);
                N(12, 4, approach + (approach > r ? -1 : 2), vel - 10);
                break;
            }
            case BassStyle::Drive:
                for (int s = 0; s < 16; ++s)
                    if (s % 2 == 0 || s == 15) N(s, 1, (s == 12) ? r + fifth : r, Vel(vel, 4) + (s % 4 == 0 ? 8 : 0));
                break;
            case BassStyle::Funk: {
                // Start and length in sixteenths. The counter k picks out the third hit for the
                // octave and the sixth for the fifth, so both tests depend on the order of this
                // list.
                const std::pair<int, int> hits[] = {{0, 2}, {3, 1}, {6, 1}, {8, 2}, {10, 1}, {11, 1}, {14, 2}};
                int k = 0;
                for (auto [s, len] : hits) {
                    int key = (k == 2) ? r + 12 : (k == 5 ? r + fifth : r);
                    N(s, len, key, Vel(vel, 6) + (s == 0 ? 10 : 0));
                    ++k;
                }
                break;
            }
            case BassStyle::Long:
                N(0, 8, r, vel);
                N(8, 6, r + (rng.Below(2) ? fifth : 12), vel - 8);
                N(14, 2, r, vel - 15);
                break;
        }
    }

    // Level 0 comes from sections without a melody and thins out most grooves. The crash is added
    // on top of the groove's own first beat.
    void DrumBar(int bar0, bool fill, bool crash, int level) {
        auto H = [&](int step, int key, int vel) { drums.Note(kDrums, bar0 + step * kStep + Swing(step), kStep, key, Vel(vel, 5)); };
        if (crash) H(0, 49, 100);
        // With a fill the groove stops after half a bar and leaves steps 8 to 15 to the run below.
        const int last = fill ? 8 : 16;
        for (int s = 0; s < last; ++s) {
            switch (tune.groove) {
                case Groove::FourOnFloor:
                    if (s % 4 == 0) H(s, 36, 110);
                    if (s == 4 || s == 12) H(s, 38, 100);
                    if (level > 0 && s % 2 == 0) H(s, 42, s % 4 ? 80 : 60);
                    if (level > 0 && s % 4 == 2) H(s, 46, 65);
                    break;
                case Groove::Soft:
                    if (s == 0 || s == 10) H(s, 36, 80);
                    if (s == 4 || s == 12) H(s, 37, 70);
                    if (level > 0 && s % 2 == 0) H(s, 42, s % 4 ? 50 : 40);
                    if (level > 0 && s == 14) H(s, 46, 45);
                    break;
                case Groove::Rock:
                    if (s == 0 || s == 6 || s == 8 || s == 10) H(s, 36, 110);
                    if (s == 4 || s == 12) H(s, 38, 112);
                    if (s % 2 == 0) H(s, level > 0 ? 42 : 51, s % 4 ? 85 : 70);
                    break;
                case Groove::Funk:
                    if (s == 0 || s == 7 || s == 10) H(s, 36, 105);
                    if (s == 4 || s == 12) H(s, 38, 105);
                    if (s == 9 || s == 15) H(s, 38, 40);  // ghost notes
                    H(s, 42, s % 2 ? 45 : 75);
                    break;
                case Groove::Epic:
                    if (s == 0 || s == 8 || s == 11) H(s, 36, 110);
                    if (s == 4 || s == 12) H(s, 38, 95);
                    if (level > 0 && s % 4 == 0) H(s, 51, 70);
                    if (level > 0 && (s == 6 || s == 14)) H(s, 45, 70);
                    break;
            }
        }
        if (fill) {
            // A run down the toms into a snare roll.
            const int toms[] = {50, 50, 48, 48, 47, 47, 45, 45};
            // Steps 8 to 11 take every second entry, 50, 48, 47 and 45, and steps 12 to 15 are the
            // snare. The base velocity climbs from 80 to 115.
            for (int s = 8; s < 16; ++s) H(s, s < 12 ? toms[(s - 8) * 2] : 38, 80 + (s - 8) * 5);
            H(8, 36, 100);
        }
    }

    // A two-bar phrase: the given rhythm, pitches from the chords; returns (step, length, degree).
    std::vector<std::array<int, 3>> Phrase(const std::vector<std::pair<int, int>>& rhythm, int root1, int root2, int& pos, bool cadence) {
        // The degree in pos is both input and output: it says where the line stands, so
        // consecutive phrases join without a jump.
        std::vector<std::array<int, 3>> out;
        for (size_t i = 0; i < rhythm.size(); ++i) {
            auto [start, len] = rhythm[i];
            int root = start < 16 ? root1 : root2;
            bool strong = start % 4 == 0;
            bool lastNote = i + 1 == rhythm.size();
            int target;
            if (lastNote && cadence) {
                // End on the chord's root or third, near where the line is.
                int best = pos, bestDist = 99;
                for (int d = tune.melodyLow; d <= tune.melodyHigh; ++d) {
                    int r = ((d - root) % 7 + 7) % 7;
                    // The strict comparison lets the lower degree win when two are equally near.
                    if ((r == 0 || r == 2) && std::abs(d - pos) < bestDist) {
                        bestDist = std::abs(d - pos);
                        best = d;
                    }
                }
                target = best;
            } else if (strong) {
                int step = rng.Below(5) - 2;  // -2..2
                int d = pos + step;
                // Nearest chord tone to the wanted step.
                int best = d;
                // Searches outwards, trying the upper neighbour first. Over a triad on 0, a wanted
                // degree 1 becomes 2, while 5 becomes 4 because 6 is not in the chord.
                for (int off = 0; off < 4; ++off) {
                    if (IsChordTone(d + off, root, tune.sevenths)) { best = d + off; break; }
                    if (IsChordTone(d - off, root, tune.sevenths)) { best = d - off; break; }
                }
                // A note that would only repeat the last one moves to the next chord tone.
                if (best == pos && rng.Below(3) != 0) {
                    // Near either end of the range the direction is forced inwards. The random
                    // draw happens only in between, because the conditions short-circuit.
                    int dir = (pos >= tune.melodyHigh - 1 || (pos > tune.melodyLow + 1 && rng.Below(2))) ? -1 : 1;
                    best = pos + dir;
                    while (!IsChordTone(best, root, tune.sevenths)) best += dir;
                }
                target = best;
            } else {
                // Notes off the beat move by one degree, or by two a quarter of the time, and need
                // not belong to the chord.
                int step = rng.Below(2) ? 1 : -1;
                if (rng.Below(4) == 0) step *= 2;
                target = pos + step;
            }
            // Keep the line inside its range, turning back at the edges.
            while (target > tune.melodyHigh) target -= 2;
            while (target < tune.melodyLow) target += 2;
            // Folding by twos can leave the chord, so a note on the beat is moved on towards the
            // middle of the range. With a range of 2 to 11 and a triad on 0, a target of 14 folds
            // to 12, then 10, and ends on 9.
            if (strong && !IsChordTone(target, root, tune.sevenths)) {
                int dir = target > (tune.melodyLow + tune.melodyHigh) / 2 ? -1 : 1;
                while (!IsChordTone(target, root, tune.sevenths)) target += dir;
            }
            // Stores the degree actually played, so the next note moves on from there.
            pos = target;
            out.push_back({start, len, target});
        }
        return out;
    }

    void Play(const std::vector<std::array<int, 3>>& phrase, int t0, int shift, int vel) {
        for (const auto& n : phrase) {
            int s = n[0];
            int accent = (s % 8 == 0) ? 10 : (s % 4 == 0 ? 4 : 0);
            // The shift is added in scale degrees before the pitch lookup, so a raised theme stays
            // in key: 2 lifts it by a third, major or minor as the scale has it. Ending 25 ticks
            // early separates repeated notes.
            lead.Note(kLead, t0 + s * kStep + Swing(s), n[1] * kStep - 25, tune.key.Pitch(n[2] + shift) + 12, Vel(vel + accent, 4));
        }
    }

    void Compose() {
        for (size_t si = 0; si < tune.form.size(); ++si) {
            const Section& sec = tune.form[si];
            const std::vector<int>& prog = tune.progressions[sec.progression];
            // Wraps round, so an eight-bar section runs through a four-chord progression twice.
            auto rootAt = [&](int bar) { return prog[bar % prog.size()]; };
            // The section's melody: phrases P Q P R over eight bars (P returns).
            std::vector<std::vector<std::array<int, 3>>> phrases;
            if (sec.melody) {
                const auto& rhythm = tune.rhythms[rng.Below(static_cast<int>(tune.rhythms.size()))];
                const auto& answer = tune.rhythms[rng.Below(static_cast<int>(tune.rhythms.size()))];
                int pos = (tune.melodyLow + tune.melodyHigh) / 2;
                auto p = Phrase(rhythm, rootAt(0), rootAt(1), pos, false);
                auto q = Phrase(answer, rootAt(2), rootAt(3), pos, true);
                // R follows the second P, so it continues from P's last degree and not from the
                // end of Q.
                int pos2 = p.back()[2];
                auto r = Phrase(answer, rootAt(6), rootAt(7), pos2, true);
                // P is written on the roots of bars 0 and 1 and comes back in bars 4 and 5. That
                // fits because every progression has four chords; another length would put the
                // repeat over different harmony.
                phrases = {p, q, p, r};
            }
            for (int b = 0; b < sec.bars; ++b) {
                const int bar0 = tick + b * kBar;
                const int root = rootAt(b), next = rootAt(b + 1);
                const bool lastBar = b == sec.bars - 1;
                PadBar(bar0, root, sec.melody ? 58 : 66);
                BassBar(bar0, root, next, 92);
                if (sec.arp) ArpBar(bar0, root, sec.melody ? 58 : 70);
                // The crash marks the start of each section but the first, and a fill is played
                // only in the last bar of a section that asks for one.
                if (sec.drums) DrumBar(bar0, sec.fill && lastBar, b == 0 && si > 0, sec.melody ? 1 : 0);
                if (sec.melody && b % 2 == 0) Play(phrases[(b / 2) % 4], bar0, sec.melodyShift, 96);
            }
            tick += sec.bars * kBar;
        }
        // The ending: the tonic chord held, the bass low, a last cymbal.
        lastVoicing.clear();
        // With the last voicing cleared, Voice picks the inversion whose lowest note is nearest
        // 55, wherever the harmony was before.
        for (int n : Voice(0)) pad.Note(kPad, tick, 2 * kBar, n, 70);
        bass.Note(kBass, tick, 2 * kBar, tune.key.Pitch(0) - 24, 95);
        lead.Note(kLead, tick, 2 * kBar, tune.key.Pitch(7), 90);
        drums.Note(kDrums, tick, kBar, 49, 105);
        drums.Note(kDrums, tick, kBar, 36, 110);
        tick += 2 * kBar;
    }
};

// Composes the whole piece first, because each chunk needs the common end tick. An empty result
// means failure, and GenerateMusic tests for it.
std::vector<uint8_t> Render(const TuneSpec& tune) {
    Composer c(tune);
    c.Compose();
    // Half a bar beyond the last notes leaves room for them to fade.
    const int end = c.tick + kBar / 2;

    // Header length 6, format 1 and six tracks: the conductor and the five in setups. The track
    // count is fixed here and must change together with that list.
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 6};
    file.push_back(kPpq >> 8);
    file.push_back(kPpq & 0xFF);

    Track conductor{tune.name};
    std::vector<Event> meta;
    // Microseconds per beat, rounded down and stored in three bytes. 124 beats a minute gives
    // 483870, written as 07 62 1E in hex. The tempo must not be zero.
    const uint32_t usPerBeat = 60000000u / static_cast<uint32_t>(tune.bpm);
    meta.push_back({0, 1, {0xFF, 0x51, 0x03, static_cast<uint8_t>(usPerBeat >> 16), static_cast<uint8_t>(usPerBeat >> 8), static_cast<uint8_t>(usPerBeat)}});
    // Time signature: 4 over 2 to the power 2, with 24 MIDI clocks to a click and 8 thirty-seconds
    // to a quarter note.
    meta.push_back({0, 1, {0xFF, 0x58, 0x04, 4, 2, 24, 8}});
    auto append = [&](const std::vector<uint8_t>& chunk) { file.insert(file.end(), chunk.begin(), chunk.end()); };
    append(TrackChunk(conductor, end, meta));

    struct Setup {
        // Points into the composer c above, which therefore has to live until the loop below is
        // done.
        Track* track;
        int ch, program, volume, pan, reverb;
    };
    const Setup setups[] = {
        {&c.lead, kLead, tune.leadProgram, 100, 64, 50},
        {&c.pad, kPad, tune.padProgram, 72, 44, 80},
        {&c.bass, kBass, tune.bassProgram, 100, 64, 20},
        {&c.arp, kArp, tune.arpProgram, 70, 88, 60},
        {&c.drums, kDrums, 0, 96, 64, 40},
    };
    // Dividing by 40 inverts the 40 log10 law given at levelDb. A level of 4.1 dB is a factor of
    // about 1.27, which takes volume 100 to 127, the top of the range; -4.8 dB takes it to 76.
    const double fader = std::pow(10.0, tune.levelDb / 40.0);
    for (const Setup& s : setups) {
        if (s.ch != kDrums) s.track->Program(s.ch, s.program);
        const long volume = std::lround(s.volume * fader);
        if (volume < 1 || volume > 127) {
            // The fader would cut the channel off or saturate it and so change the mix.
            std::fprintf(stderr, "%s: channel %d volume %ld is out of range\n", tune.name, s.ch, volume);
            return {};
        }
        // Controllers 7, 10 and 91 are volume, pan and reverb send. At tick 0 they sort ahead of
        // the first notes, which therefore already sound with these settings.
        s.track->Control(s.ch, 0, 7, static_cast<int>(volume));
        s.track->Control(s.ch, 0, 10, s.pan);
        s.track->Control(s.ch, 0, 91, s.reverb);
        append(TrackChunk(*s.track, end, {}));
    }
    return file;
}

// ---- The five tunes ---------------------------------------------------------------------

using Rhythm = std::vector<std::pair<int, int>>;

std::vector<TuneSpec> Tunes() {
    // Rhythms over two bars (32 sixteenths), (start, length).
    const Rhythm drive1 = {{0, 4}, {4, 2}, {6, 2}, {8, 4}, {12, 4}, {16, 2}, {18, 2}, {20, 4}, {24, 8}};
    const Rhythm drive2 = {{0, 2}, {2, 2}, {4, 4}, {10, 2}, {12, 4}, {16, 6}, {22, 2}, {24, 4}, {28, 4}};
    const Rhythm calm1 = {{0, 8}, {8, 4}, {12, 4}, {16, 12}, {28, 4}};
    const Rhythm calm2 = {{0, 4}, {4, 4}, {8, 8}, {16, 6}, {22, 2}, {24, 8}};
    const Rhythm fast1 = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 4}, {12, 4}, {16, 2}, {18, 2}, {20, 2}, {22, 2}, {24, 8}};
    const Rhythm fast2 = {{0, 3}, {3, 3}, {6, 2}, {8, 4}, {12, 4}, {16, 3}, {19, 3}, {22, 2}, {24, 8}};
    // The odd starts 3, 7 and 19 are the notes that this tune's swing delays.
    const Rhythm funk1 = {{0, 2}, {3, 1}, {4, 2}, {7, 3}, {10, 2}, {12, 4}, {16, 2}, {19, 2}, {22, 2}, {24, 6}};
    const Rhythm funk2 = {{2, 2}, {4, 1}, {6, 2}, {8, 2}, {11, 3}, {14, 2}, {16, 4}, {22, 2}, {24, 8}};
    const Rhythm epic1 = {{0, 6}, {6, 2}, {8, 8}, {16, 4}, {20, 4}, {24, 8}};
    const Rhythm epic2 = {{0, 4}, {4, 2}, {6, 2}, {8, 6}, {14, 2}, {16, 8}, {24, 8}};

    // The common form: intro, two themes, a break without melody or drums, both themes again with
    // the first one two degrees higher, and an outro. Arguments are lengths in bars.
    auto full = [](int intro, int theme, int breakBars, int outro) {
        return std::vector<Section>{
            {intro, 0, false, true, true, true, 0},     {theme, 0, true, true, true, true, 0},
            {theme, 1, true, true, true, true, 0},      {breakBars, 0, false, false, true, false, 0},
            {theme, 0, true, true, true, true, 2},      {theme, 1, true, true, true, true, 0},
            {outro, 0, false, true, true, false, 0},
        };
    };
    std::vector<TuneSpec> t;
    // 1: bright, driving synth pop in A minor.
    t.push_back({"Neon Drive", 124, {57, kMinor}, 80, 89, 38, 81,
                 {{0, 5, 2, 6}, {3, 0, 5, 4}}, false, Groove::FourOnFloor, BassStyle::Pulse, 2, 2, 11,
                 {drive1, drive2}, 0, full(4, 8, 4, 4), 101, -1.7});
    // 2: calm, dreamy, in F major with seventh chords.
    t.push_back({"Starlight", 84, {53, kMajor}, 73, 48, 33, 4,
                 {{0, 2, 5, 3}, {1, 4, 0, 3}}, true, Groove::Soft, BassStyle::Walk, 4, 2, 11,
                 {calm1, calm2}, 0,
                 {{2, 0, false, false, true, false, 0}, {8, 0, true, true, true, true, 0},
                  {8, 1, true, true, true, true, 0}, {2, 0, false, false, true, false, 0},
                  {8, 0, true, true, true, false, 2}, {2, 0, false, true, true, false, 0}},
                 202, -2.8});
    // 3: fast and tense, in E minor.
    t.push_back({"Pressure", 148, {52, kMinor}, 29, 62, 34, 50,
                 {{0, 6, 5, 6}, {3, 5, 0, 4}}, false, Groove::Rock, BassStyle::Drive, 2, 4, 13,
                 {fast1, fast2}, 0, full(4, 8, 4, 4), 303, 0.8});
    // 4: bouncy, swung funk in D dorian.
    t.push_back({"Bounce", 108, {50, kDorian}, 12, 61, 36, 7,
                 {{0, 3, 0, 3}, {5, 4, 0, 3}}, true, Groove::Funk, BassStyle::Funk, 2, 4, 13,
                 {funk1, funk2}, 28, full(4, 8, 4, 2), 404, 4.1});
    // 5: broad and heroic, in C minor with horns and strings.
    t.push_back({"Horizon", 112, {48, kMinor}, 60, 48, 43, 46,
                 {{0, 5, 2, 6}, {5, 3, 4, 4}}, false, Groove::Epic, BassStyle::Long, 2, 4, 13,
                 {epic1, epic2}, 0, full(4, 8, 4, 4), 505, -4.8});
    return t;
}

}  // namespace

bool GenerateMusic(const GameFolder& out) {
    std::vector<TuneSpec> tunes = Tunes();
    bool ok = true;
    // Tunes are matched to kTuneFiles by position, so a differing count stops here, before a name
    // is looked up or a file written.
    if (tunes.size() != static_cast<size_t>(lumora::kTuneCount)) return false;
    for (size_t i = 0; i < tunes.size(); ++i) {
        const std::vector<uint8_t> bytes = Render(tunes[i]);
        // After a failure the remaining tunes are still rendered but no longer written. Files
        // saved before it stay in place.
        ok = ok && !bytes.empty() && WriteBytes(out.Path(lumora::kTuneFiles[i]), bytes);
    }
    return ok;
}

}  // namespace assetgen
