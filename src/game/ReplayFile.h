// A replay: everything the rules saw of one game, so that the same rules can play it again
// frame for frame. The game's random generator is seeded from the record; each frame carries
// the application time handed to UpdateGame, the system clock the frame-rate meter read and
// the held keys the rules asked about; between frames come the messages the player's
// controls and the pause took.
//
// The file, little-endian:
//   "LRPL", format version (u16), game index (u8), block look (u8), game version (u32),
//   seed (u32), the state the game started from (start time, frame rate and its meter,
//   the arrows' repeat), the final score, lines and level, the frame count, the length of
//   the frame data, the frame data, then a CRC-32 of everything before it.
// The frame data is a run of tokens, one per frame (or one per run of alike frames): a byte
// with the held keys, an "events follow" bit and the way the times are written (the clocks'
// steps as deltas, common steps folded into the byte, repeats as run lengths).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumora {

constexpr uint16_t kReplayFormatVersion = 1;
// The version of the rules a replay was recorded with (major, minor, patch as bytes).
constexpr uint32_t kReplayGameVersion = 0x00010000u;
// A replay holds at most this many frames: four hours at 60 frames a second.
constexpr uint32_t kReplayMaxFrames = 4u * 3600u * 60u;
// Frame times run from 0 up to this many seconds, never backwards (as the application's
// clock does): the rules take whole seconds of play from their differences.
constexpr float kReplayMaxTime = 1.0e7f;
// Messages between two frames, at most.
constexpr uint32_t kReplayMaxEventsPerFrame = 255;

// The held keys the rules ask about, as bits of ReplayFrame::keys.
enum ReplayKeyBit : uint8_t {
    ReplayKeyLeft = 1,
    ReplayKeyRight = 2,
    ReplayKeyDown = 4,
    ReplayKeyLeftButton = 8,
};

enum class ReplayEventType : uint8_t {
    KeyDown = 1,      // a key pressed during play (key: its virtual-key code)
    MouseLeft = 2,    // the pointer moved left of the piece, past the dead zone
    MouseRight = 3,   // ... right of it
    RightButton = 4,  // the right mouse button pressed
    Pause = 5,        // the game paused from outside the keys (a menu, focus lost)
    Resume = 6,       // the pause menu resumed the game
};

struct ReplayEvent {
    uint32_t frame = 0;  // taken before this frame (== frame count: after the last one)
    ReplayEventType type = ReplayEventType::KeyDown;
    uint8_t key = 0;
    bool operator==(const ReplayEvent&) const = default;
};

struct ReplayFrame {
    float time = 0;       // application time handed to UpdateGame
    uint32_t timeMs = 0;  // the system clock the frame-rate meter read
    uint8_t keys = 0;     // ReplayKeyBit of the keys seen held
    bool operator==(const ReplayFrame& o) const;
};

// The parts of the game state that carry over into a new game from before its start.
struct ReplayStartState {
    float now = 0;
    float frameRate = 0;
    bool meterStarted = false;
    uint32_t meterLastRefreshMs = 0;
    uint32_t meterFrames = 0;
    int32_t rightRepeatCount = 0;
    float lastRightTime = 0;
    int32_t leftRepeatCount = 0;
    float lastLeftTime = 0;
    int32_t chainCount = 0;
    bool operator==(const ReplayStartState& o) const;
};

struct ReplayRecord {
    uint16_t formatVersion = kReplayFormatVersion;
    uint8_t gameIndex = 0;   // 0..5
    uint8_t blocksType = 0;  // 0..4, the cell look it was played with
    uint32_t gameVersion = kReplayGameVersion;
    uint32_t seed = 0;
    ReplayStartState start;
    int32_t score = 0;  // as the game ended
    int32_t lines = 0;
    int32_t level = 0;
    std::vector<ReplayFrame> frames;
    std::vector<ReplayEvent> events;  // in order of their frames
};

enum class ReplayError {
    None,
    NotAReplay,      // no magic
    Version,         // a format version this game cannot read
    Truncated,       // shorter than its header or its frame data say
    CheckSum,        // the bytes are not those that were written
    BadHeader,       // a header value outside its range
    BadFrames,       // frame data that does not decode to its frame count
};

// The bytes of a replay file.
std::vector<uint8_t> EncodeReplay(const ReplayRecord& record);
// Reads a replay file; on failure the record is left empty and the error says why.
ReplayError DecodeReplay(const uint8_t* data, size_t size, ReplayRecord& record);
// The error as a log line's words.
const char* ReplayErrorText(ReplayError error);

// CRC-32 (the polynomial of zip and PNG).
uint32_t Crc32(const uint8_t* data, size_t size);

}  // namespace lumora
