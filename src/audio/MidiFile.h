// The game's reader of standard MIDI files. It finds how long a tune plays (from its start
// to the end-of-track of its longest track, its tempo map applied; the music player treats
// a tune as over at that moment) and how much it asks of the synthesizer, so that a tune
// the synthesizer cannot keep up with is refused before it plays: the synthesizer works
// through every event of a moment before it renders the next sound, and a tune packed with
// events makes it fall behind without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumora {

// What one tune asks of the synthesizer, the bounds it must keep, and its length.
struct MidiTuneInfo {
    double seconds = 0;       // from the start to the last of its tracks' ends
    uint32_t events = 0;      // events of all tracks, meta events included
    uint32_t eventsAtOnce = 0;  // the most channel and system-exclusive events in one window
    uint32_t notesAtOnce = 0;   // the most notes sounding at one time (of all channels)
};

// The bounds. The game's own tunes stay far inside them (at most about 5,000 events, 26
// events in a window and 11 notes at once). FluidSynth, with its 256 voices, renders a tune
// at the bounds several times faster than it plays, without a warning; 256 notes struck
// at once every 10 ms run out of voices, 20,000 at once overflow its event queue.
constexpr uint32_t kMaxTuneEvents = 200000;
constexpr uint32_t kMaxEventsAtOnce = 256;
constexpr double kEventWindowSeconds = 0.010;  // about what the mixer renders at a time
constexpr uint32_t kMaxNotesAtOnce = 128;      // the synthesizer holds 256 voices

enum class MidiVerdict {
    Playable,
    NotMidi,        // no "MThd" header of a known format, or a time division of 0
    Truncated,      // a chunk or an event that runs past the end of its file or track
    Damaged,        // data without a status, a number longer than four bytes, a status
                    // that has no place in a file
    NoTrack,        // the header counts no track, or there is no "MTrk" chunk
    TooManyEvents,  // more than kMaxTuneEvents
    TooDense,       // more than kMaxEventsAtOnce within kEventWindowSeconds
    TooManyNotes,   // more than kMaxNotesAtOnce notes sounding at one time
};

// Reads a standard MIDI file (format 0, 1 or 2). A track ends at its end-of-track event,
// or at its last event when it has none; what follows an end-of-track is not played.
// Tempo changes of any track apply to all (120 beats a minute until the first); SMPTE time
// divisions count frames instead. Format 2 plays its tracks one after another. info holds
// the figures found so far whatever the verdict.
MidiVerdict ReadMidiTune(const uint8_t* bytes, std::size_t size, MidiTuneInfo& info);

// Why a tune is refused, as the log says it ("truncated", "300 notes at once, more than
// 128", ...); empty for a playable one.
std::string DescribeMidiVerdict(MidiVerdict verdict, const MidiTuneInfo& info);

// The tune's length in seconds; false when ReadMidiTune does not find it playable.
bool MidiLengthSeconds(const uint8_t* bytes, std::size_t size, double& seconds);

}  // namespace lumora
