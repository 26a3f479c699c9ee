// Recording and playing games through the rules' own path.
#include "game/Replay.h"

#include <optional>
#include <utility>

#include "game/Controls.h"
#include "game/Rules.h"

namespace lumora {

// Shared by the recorder, which sets these bits, and the player, which tests them. A key without a
// bit is never recorded as held and reads as up in a replay.
uint8_t ReplayKeyBitOf(uint32_t virtualKey) {
    switch (virtualKey) {
        case VK_LEFT: return ReplayKeyLeft;
        case VK_RIGHT: return ReplayKeyRight;
        case VK_DOWN: return ReplayKeyDown;
        case VK_LBUTTON: return ReplayKeyLeftButton;
        default: return 0;
    }
}

// ---- Recorder ------------------------------------------------------------------------

void ReplayRecorder::Start(GameState& g, int blocksType) {
    record_ = ReplayRecord{};
    record_.gameIndex = static_cast<uint8_t>(g.gameIndex);
    record_.blocksType = static_cast<uint8_t>(blocksType >= 0 && blocksType <= 4 ? blocksType : 0);
    // The generator's state and the values below are taken before StartGame runs, because the
    // player puts them back before its own StartGame and must begin from the same point.
    record_.seed = g.random.State();
    ReplayStartState& s = record_.start;
    s.now = g.now;
    s.frameRate = g.frameRate;
    s.meterStarted = g.frameMeter.started;
    s.meterLastRefreshMs = g.frameMeter.lastRefreshMs;
    s.meterFrames = g.frameMeter.frames;
    s.rightRepeatCount = g.rightRepeatCount;
    s.lastRightTime = g.lastRightTime;
    s.leftRepeatCount = g.leftRepeatCount;
    s.lastLeftTime = g.lastLeftTime;
    s.chainCount = g.chainCount;
    recording_ = true;
    StartGame(g, *this);
}

void ReplayRecorder::Frame(GameState& g, float time) {
    if (!recording_) {
        UpdateGame(g, *this, time);
        return;
    }
    // Only what the rules read while inFrame_ is set goes into frame_, through IsKeyDown and
    // TimeMs. Those are const, which is why both members are mutable.
    frame_ = ReplayFrame{};
    frame_.time = time;
    inFrame_ = true;
    UpdateGame(g, *this, time);
    inFrame_ = false;
    // The frame is stored before the screen is checked below, so the frame that ends the game is
    // part of the record.
    if (record_.frames.size() < kReplayMaxFrames) {
        record_.frames.push_back(frame_);
    } else {
        recording_ = false;  // too long to keep: the record is dropped
        record_.frames.clear();
        record_.events.clear();
        return;
    }
    if (!GameUnderWay(inner_.GetScreenState())) Stop(g);
}

// The rules see a recorded game with the game's own keys, whatever keys the player chose: a
// key message is given the first of the game's keys for the action its key is bound to
// (Escape, which always pauses, stays), so the record plays back the same under any keys.
// A key of the game's own that the player bound to nothing does nothing.
static bool AsGameKey(const KeyBindings& chosen, WinMessage& msg) {
    // Other messages carry no key in wParam and pass unchanged.
    if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP) return true;
    const uint32_t vk = static_cast<uint32_t>(msg.wParam);
    if (vk == VK_ESCAPE) return true;
    static const KeyBindings defaults = KeyBindings::Defaults();
    if (const std::optional<KeyAction> action = chosen.ActionOf(vk)) {
        // With W bound to Turn, a press of W becomes VK_UP, the first default key of Turn. front()
        // relies on every action having at least one default key.
        msg.wParam = defaults.Keys(*action).front();
        return true;
    }
    // No action has this key now. If it is a default key, such as VK_CLEAR after Turn was bound to
    // W alone, it is swallowed, or the rules would still take it as a turn; other keys pass
    // through.
    return !defaults.ActionOf(vk);
}

// The translation applies whether or not a recording runs. The event is noted before the rules
// handle the message, so the screen and the piece's position are those the message met.
void ReplayRecorder::Controls(GameState& g, const WinMessage& original, int cursorX) {
    WinMessage msg = original;
    if (!AsGameKey(inner_.Keys(), msg)) return;
    if (recording_ && inner_.GetScreenState() == ScreenState::Playing) {
        if (msg.message == WM_KEYDOWN && msg.wParam < 256) {
            Note(ReplayEventType::KeyDown, static_cast<uint8_t>(msg.wParam));
        } else if (msg.message == WM_MOUSEMOVE) {
            // Only the side of the pull is noted, not the pointer's position; inside the dead zone
            // nothing is noted. The player rebuilds a position on the same side.
            if (cursorX < g.pieceScreenX - kMouseDeadZone)
                Note(ReplayEventType::MouseLeft);
            else if (cursorX > g.pieceScreenX + kMouseDeadZone)
                Note(ReplayEventType::MouseRight);
        } else if (msg.message == WM_RBUTTONDOWN) {
            Note(ReplayEventType::RightButton);
        }
    }
    HandlePlayerControls(g, *this, msg, cursorX);
}

void ReplayRecorder::Pause(GameState& g) {
    // The screen is tested before PauseGame is called, so the note depends on the screen the
    // request met.
    if (recording_ && inner_.GetScreenState() == ScreenState::Playing) Note(ReplayEventType::Pause);
    PauseGame(g, *this);
}

void ReplayRecorder::Resume(GameState& g) {
    if (recording_ && inner_.GetScreenState() == ScreenState::Paused) Note(ReplayEventType::Resume);
    ResumeGame(g, *this);
}

void ReplayRecorder::End(const GameState& g) {
    if (recording_) Stop(g);
}

void ReplayRecorder::Note(ReplayEventType type, uint8_t key) {
    // The number of frames stored so far is the index of the next frame. After 120 frames an event
    // gets 120, and the player takes it just before it plays frame 120.
    const uint32_t frame = static_cast<uint32_t>(record_.frames.size());
    uint32_t already = 0;
    // Events are appended in frame order, so those of the current frame are all at the end and the
    // backward count can stop at the first other one.
    for (auto it = record_.events.rbegin(); it != record_.events.rend() && it->frame == frame; ++it) ++already;
    if (already >= kReplayMaxEventsPerFrame) return;  // a flood between two frames: the rest is lost
    record_.events.push_back(ReplayEvent{frame, type, key});
}

void ReplayRecorder::Stop(const GameState& g) {
    recording_ = false;
    record_.score = g.score;
    record_.lines = g.lines;
    record_.level = g.level;
}

// The rules ask for the game's own keys, and the answer comes from the player's keys for the same
// action: with A bound to MoveLeft, asking for VK_LEFT tests A. The bit is stored for the key
// asked for, not the one held, so a replay does not depend on the bindings.
bool ReplayRecorder::IsKeyDown(uint32_t virtualKey) const {
    // A game's key asked for is down when a key the player chose for its action is.
    static const KeyBindings defaults = KeyBindings::Defaults();
    const std::optional<KeyAction> action = virtualKey == VK_LBUTTON ? std::nullopt : defaults.ActionOf(virtualKey);
    bool down = false;
    if (action) {
        for (uint32_t vk : inner_.Keys().Keys(*action)) down = down || inner_.IsKeyDown(vk);
    } else {
        down = inner_.IsKeyDown(virtualKey);
    }
    if (inFrame_ && down) frame_.keys |= ReplayKeyBitOf(virtualKey);
    return down;
}

uint32_t ReplayRecorder::TimeMs() const {
    const uint32_t ms = inner_.TimeMs();
    // If the rules read the clock more than once in a frame, the last reading is the one kept.
    if (inFrame_) frame_.timeMs = ms;
    return ms;
}

// ---- Player --------------------------------------------------------------------------

void ReplayPlayer::Start(GameState& g, ReplayRecord record) {
    record_ = std::move(record);
    next_ = 0;
    nextEvent_ = 0;
    // Clears the clock and the held keys of an earlier replay, since StartGame may read them
    // through this object.
    current_ = ReplayFrame{};

    // A fresh game state with what the recorded game carried over into its start.
    GameState fresh;
    // Kept from the running application, because music is passed on to the live services and is
    // not part of the record.
    fresh.lastMusicCheck = g.lastMusicCheck;
    g = fresh;
    const ReplayStartState& s = record_.start;
    // All of this must be in place before StartGame, which then begins from the recorded generator
    // state and time.
    g.random.Seed(record_.seed);
    g.gameIndex = record_.gameIndex;
    g.now = s.now;
    g.frameRate = s.frameRate;
    g.frameMeter.started = s.meterStarted;
    g.frameMeter.lastRefreshMs = s.meterLastRefreshMs;
    g.frameMeter.frames = s.meterFrames;
    g.rightRepeatCount = s.rightRepeatCount;
    g.lastRightTime = s.lastRightTime;
    g.leftRepeatCount = s.leftRepeatCount;
    g.lastLeftTime = s.lastLeftTime;
    g.chainCount = s.chainCount;
    StartGame(g, *this);
}

// Takes the events noted up to the given frame, in recorded order. nextEvent_ moves on before an
// event is handled, so each is taken once.
void ReplayPlayer::TakeEvents(GameState& g, uint32_t frame) {
    while (nextEvent_ < record_.events.size() && record_.events[nextEvent_].frame <= frame) {
        const ReplayEvent& e = record_.events[nextEvent_++];
        WinMessage msg;
        // A position level with the piece is no pull at all; the mouse cases move it one past the
        // dead zone, the nearest position that the recorder's strict comparison counts as a pull.
        int cursorX = g.pieceScreenX;
        switch (e.type) {
            case ReplayEventType::KeyDown:
                msg.message = WM_KEYDOWN;
                msg.wParam = e.key;
                break;
            case ReplayEventType::MouseLeft:
                msg.message = WM_MOUSEMOVE;
                cursorX = g.pieceScreenX - kMouseDeadZone - 1;
                break;
            case ReplayEventType::MouseRight:
                msg.message = WM_MOUSEMOVE;
                cursorX = g.pieceScreenX + kMouseDeadZone + 1;
                break;
            case ReplayEventType::RightButton: msg.message = WM_RBUTTONDOWN; break;
            case ReplayEventType::Pause:
                // Pause and resume act only on the screen they fit, and continue skips the
                // controls call below, as they carry no message.
                if (GetScreenState() == ScreenState::Playing) PauseGame(g, *this);
                continue;
            case ReplayEventType::Resume:
                if (GetScreenState() == ScreenState::Paused) ResumeGame(g, *this);
                continue;
        }
        HandlePlayerControls(g, *this, msg, cursorX);
    }
}

bool ReplayPlayer::Frame(GameState& g) {
    if (Done()) {
        // Events noted after the last stored frame carry an index equal to the number of frames,
        // so they are taken here; further calls find none left.
        TakeEvents(g, static_cast<uint32_t>(record_.frames.size()));
        return false;
    }
    // Events come before the frame's update, the order in which they were recorded: an event with
    // index n was noted before frame n was stored.
    TakeEvents(g, static_cast<uint32_t>(next_));
    current_ = record_.frames[next_++];
    UpdateGame(g, *this, current_.time);
    return true;
}

// Answers from the current frame's bits alone, so the keys really held during a replay have no
// effect here.
bool ReplayPlayer::IsKeyDown(uint32_t virtualKey) const {
    const uint8_t bit = ReplayKeyBitOf(virtualKey);
    return bit != 0 && (current_.keys & bit) != 0;
}

}  // namespace lumora
