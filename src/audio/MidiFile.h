// How long a standard MIDI file plays: from its start to the end-of-track of its longest
// track, its tempo map applied. The music player treats a tune as over at that moment.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumora {

// Seconds from the start of a standard MIDI file (format 0, 1 or 2) to the last of its
// tracks' ends. A track ends at its end-of-track event, or at its last event when it has
// none. Tempo changes of any track apply to all (120 beats a minute until the first);
// SMPTE time divisions count frames instead. False when the bytes are no standard MIDI file
// (no header, no track, a track or event running past the end, data without a status).
bool MidiLengthSeconds(const uint8_t* bytes, std::size_t size, double& seconds);

}  // namespace lumora
