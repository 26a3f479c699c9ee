// Writing and reading replay files.
#include "game/ReplayFile.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace lumora {

namespace {

// Turns a ReplayRecord into replay bytes and back, all in memory. EncodeReplay packs the frames
// into a buffer of their own first, then puts the header before them and a check sum after.
// DecodeReplay checks the header and the sum before ReadFrames expands the tokens. A token holds
// mostly differences from the frames before it, so both directions run a Clocks from zero and must
// update it at the same points with the same arithmetic. A change to the order or width of
// anything written therefore needs its mirror on the reading side.
constexpr uint8_t kMagic[4] = {'L', 'R', 'P', 'L'};
// magic, version, index, look, game version, seed, 10 start values, score, lines, level,
// frame count, frame data length
constexpr size_t kHeaderBytes = 4 + 2 + 1 + 1 + 4 + 4 + 10 * 4 + 3 * 4 + 4 + 4;

// The frame token's byte: bits 0-3 held keys, bit 4 events follow, bits 5-7 the mode.
constexpr uint8_t kEventsBit = 0x10;
// The values are stored in files and their order matters too: ReadFrames takes everything up to
// MsSteps as millisecond modes, lets a repeat follow modes up to BitsStep only, and refuses a
// frame mode above RawTime.
enum Mode : uint8_t {
    MsStep16 = 0,   // both clocks one 16 ms step on; the time is the millisecond count's
    MsStep17 = 1,   // ... 17 ms
    MsStep = 2,     // both clocks the same step on (a varint)
    MsSteps = 3,    // the system clock's step, then the application time's (varints)
    BitsStep = 4,   // the system clock's step; the time's bits as a residual of the last step
    RawTime = 5,    // the system clock's step; the time's bits whole
    Repeat = 6,     // a varint n: n more frames stepped as the last one, same keys, no events
};

// Times are handled as bit patterns because a replay must give back exactly the same float, not a
// close one.
uint32_t BitsOf(float f) { return std::bit_cast<uint32_t>(f); }
float FloatOf(uint32_t b) { return std::bit_cast<float>(b); }

// The application time as the frame computes it from a millisecond count.
float TimeOfMs(uint32_t ms) { return static_cast<float>(ms) * 0.001f; }

// The millisecond count that gives exactly this time, if there is one.
bool MsOfTime(float time, uint32_t& ms) {
    // Written as a negation so that NaN fails as well. The upper limit keeps the count within 32
    // bits: 4.0e6 s is 4.0e9 ms, below 2^32.
    if (!(time >= 0.0f) || time > 4.0e6f) return false;
    const uint32_t candidate = static_cast<uint32_t>(std::lround(static_cast<double>(time) * 1000.0));
    // Rounding alone proves nothing, so the candidate is turned back into a time and compared bit
    // for bit. 0.016f gives 16 and passes; a time between two milliseconds fails, and so does
    // -0.0f, whose sign bit differs.
    if (BitsOf(TimeOfMs(candidate)) != BitsOf(time)) return false;
    ms = candidate;
    return true;
}

// Interleaves the signs so that small steps either way stay short as varints: 0, -1, 1, -2 become
// 0, 1, 2, 3. The result fits 32 bits only for values that fit a signed 32-bit integer.
uint32_t ZigZag(int64_t v) { return static_cast<uint32_t>((v << 1) ^ (v >> 63)); }
int64_t UnZigZag(uint32_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// What both sides follow from frame to frame; the decoder rebuilds it exactly as the
// encoder kept it.
struct Clocks {
    uint32_t timeMs = 0;
    // Keeps its old value through frames whose time has no millisecond count, so the next appStep
    // may span several frames.
    uint32_t appMs = 0;      // the millisecond count of the last time that had one
    uint32_t timeBits = 0;
    int64_t bitsStep = 0;    // the time bits' last step
    // The last token's steps, for a repeat.
    uint8_t mode = 0xFF;
    // Set by the caller after Advance, which leaves mode, steps and residual alone. The initial
    // mode 0xFF matches no real mode, so a first frame can never be taken for a repeat.
    uint32_t msStep = 0, appStep = 0;
    int64_t residual = 0;

    void Advance(const ReplayFrame& f) {
        const uint32_t bits = BitsOf(f.time);
        // The step must be taken before timeBits is overwritten. It is 64 bits wide since the
        // difference of two 32-bit patterns can be negative.
        bitsStep = static_cast<int64_t>(bits) - static_cast<int64_t>(timeBits);
        timeBits = bits;
        timeMs = f.timeMs;
        uint32_t ms = 0;
        if (MsOfTime(f.time, ms)) appMs = ms;
    }
};

class Writer {
public:
    std::vector<uint8_t> out;
    void U8(uint8_t v) { out.push_back(v); }
    void U16(uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i))); }
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i))); }
    void F32(float v) { U32(BitsOf(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // Seven bits a byte, lowest first, the top bit saying that more follow. 300 becomes 0xAC 0x02:
    // its low seven bits 0x2C with the top bit set, then 300 >> 7 = 2. Five bytes at most.
    void Var(uint32_t v) {
        while (v >= 0x80) {
            out.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<uint8_t>(v));
    }
};

// Reads from bytes it does not own, which must outlive it. Reading past the end yields 0 and
// clears ok, which is never set again, so callers may read several values and test ok once.
class Reader {
public:
    Reader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    bool ok = true;
    size_t Left() const { return n_ - pos_; }
    uint8_t U8() {
        if (pos_ >= n_) { ok = false; return 0; }
        return d_[pos_++];
    }
    // Two statements on purpose: the low byte has to be read before the high one, and operands of
    // one expression have no fixed order.
    uint16_t U16() { uint16_t v = U8(); v = static_cast<uint16_t>(v | (U8() << 8)); return v; }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(U8()) << (8 * i);
        return v;
    }
    float F32() { return FloatOf(U32()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint32_t Var() {
        uint32_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const uint8_t b = U8();
            if (!ok) return 0;
            // The fifth byte has room for four more bits (28 + 4 = 32). Anything above 0x0F would
            // overflow or ask for a sixth byte.
            if (shift == 28 && b > 0x0F) { ok = false; return 0; }
            v |= static_cast<uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return v;
        }
        ok = false;
        return 0;
    }

private:
    const uint8_t* d_;
    size_t n_;
    size_t pos_ = 0;
};

void WriteStart(Writer& w, const ReplayStartState& s) {
    w.F32(s.now);
    w.F32(s.frameRate);
    w.U32(s.meterStarted ? 1u : 0u);
    w.U32(s.meterLastRefreshMs);
    w.U32(s.meterFrames);
    w.I32(s.rightRepeatCount);
    w.F32(s.lastRightTime);
    w.I32(s.leftRepeatCount);
    w.F32(s.lastLeftTime);
    w.I32(s.chainCount);
}

// Reads all ten values before it judges any, so the reader ends up at the score even when the
// result is false. The flag is stored as a full 32-bit word and only 0 or 1 is accepted.
bool ReadStart(Reader& r, ReplayStartState& s) {
    s.now = r.F32();
    s.frameRate = r.F32();
    const uint32_t started = r.U32();
    s.meterStarted = started != 0;
    s.meterLastRefreshMs = r.U32();
    s.meterFrames = r.U32();
    s.rightRepeatCount = r.I32();
    s.lastRightTime = r.F32();
    s.leftRepeatCount = r.I32();
    s.lastLeftTime = r.F32();
    s.chainCount = r.I32();
    return started <= 1;
}

bool ValidEventType(uint8_t t) { return t >= 1 && t <= 6; }

void WriteEvents(Writer& w, const ReplayEvent* first, size_t count) {
    w.Var(static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        w.U8(static_cast<uint8_t>(first[i].type));
        // Only KeyDown has a key byte, so a key press takes two bytes and other events one.
        // ReadEvents decides by the same test.
        if (first[i].type == ReplayEventType::KeyDown) w.U8(first[i].key);
    }
}

// The frame data: each frame's token, with the events taken before it; the events after
// the last frame follow a last token byte of their own.
void WriteFrames(Writer& w, const ReplayRecord& rec) {
    // The clocks start at zero, so the first frame's steps are its whole times.
    Clocks c;
    size_t e = 0;
    const size_t frameCount = rec.frames.size();
    size_t i = 0;
    while (i < frameCount) {
        const ReplayFrame& f = rec.frames[i];
        size_t events = 0;
        while (e + events < rec.events.size() && rec.events[e + events].frame == i) ++events;

        // Unsigned on purpose: a clock wrapping from 0xFFFFFFF8 to 8 still gives a step of 16, and
        // the reader's addition wraps the same way.
        const uint32_t msStep = f.timeMs - c.timeMs;
        uint32_t ms = 0;
        // A count lower than the last one would need a negative step, so such a time goes on to
        // the bit modes.
        const bool hasMs = MsOfTime(f.time, ms) && ms >= c.appMs;
        const uint32_t appStep = hasMs ? ms - c.appMs : 0;
        // How far the bits' step differs from the previous step. With bits 1000, 1010, 1021 the
        // last step was 10 and the new one is 11, so the residual is 1; an even pace gives values
        // near 0.
        const int64_t residual =
            static_cast<int64_t>(BitsOf(f.time)) - static_cast<int64_t>(c.timeBits) - c.bitsStep;

        uint8_t mode;
        // The shortest form that fits is chosen. Steps of 16 and 16 cost one byte, 33 and 33 two,
        // 17 and 16 three. The residual limit of 2^30 either way keeps its zigzag form within 31
        // bits.
        if (hasMs && appStep == msStep)
            mode = msStep == 16 ? MsStep16 : msStep == 17 ? MsStep17 : MsStep;
        else if (hasMs)
            mode = MsSteps;
        else if (residual >= -(int64_t{1} << 30) && residual < (int64_t{1} << 30))
            mode = BitsStep;
        else
            mode = RawTime;

        // A run of frames stepped exactly as the last one, with the same keys and no events.
        const bool sameAsLast = events == 0 && i > 0 && rec.frames[i - 1].keys == f.keys &&
                                mode != RawTime && mode == c.mode && msStep == c.msStep &&
                                (mode == BitsStep ? residual == c.residual : appStep == c.appStep);
        if (sameAsLast) {
            // Count how many frames from here repeat the step.
            Clocks probe = c;
            size_t n = 0;
            while (i + n < frameCount && n < 0xFFFFFFu) {
                const ReplayFrame& g = rec.frames[i + n];
                // No events belong to frame i here, so rec.events[e] is the next event still to be
                // written. The run stops before its frame, as a repeat token cannot carry events.
                if (g.keys != f.keys || (e < rec.events.size() && rec.events[e].frame == i + n)) break;
                if (g.timeMs - probe.timeMs != msStep) break;
                if (mode == BitsStep) {
                    const int64_t r2 = static_cast<int64_t>(BitsOf(g.time)) -
                                       static_cast<int64_t>(probe.timeBits) - probe.bitsStep;
                    if (r2 != residual) break;
                } else {
                    uint32_t m2 = 0;
                    if (!MsOfTime(g.time, m2) || m2 < probe.appMs || m2 - probe.appMs != appStep) break;
                }
                // The probe moves on just as the reader will, so each frame is tested against the
                // clocks the reader will have at that point.
                probe.Advance(g);
                ++n;
            }
            // A repeat takes at least two bytes, while a single frame may take one, so a run of
            // one is written as an ordinary token.
            if (n >= 2) {
                w.U8(static_cast<uint8_t>(Repeat << 5));
                w.Var(static_cast<uint32_t>(n));
                const uint8_t keepMode = c.mode;
                // The probe stands at the last frame of the run, from which the next token's steps
                // are measured.
                c = probe;
                c.mode = keepMode;
                c.msStep = msStep;
                c.appStep = appStep;
                c.residual = residual;
                i += n;
                continue;
            }
        }

        w.U8(static_cast<uint8_t>((mode << 5) | (events > 0 ? kEventsBit : 0) | (f.keys & 0x0F)));
        // Events come between the token byte and the steps; ReadFrames reads them in that place.
        if (events > 0) WriteEvents(w, &rec.events[e], events);
        switch (mode) {
            case MsStep: w.Var(msStep); break;
            case MsSteps: w.Var(msStep); w.Var(appStep); break;
            case BitsStep: w.Var(msStep); w.Var(ZigZag(residual)); break;
            case RawTime: w.Var(msStep); w.U32(BitsOf(f.time)); break;
            default: break;
        }
        e += events;
        c.Advance(f);
        c.mode = mode;
        c.msStep = msStep;
        c.appStep = appStep;
        c.residual = residual;
        ++i;
    }
    // The messages after the last frame.
    if (e < rec.events.size()) {
        // Mode 7 belongs to no frame, so the byte 0xF0 cannot be mistaken for a frame token.
        w.U8(kEventsBit | static_cast<uint8_t>(7 << 5));
        WriteEvents(w, &rec.events[e], rec.events.size() - e);
    }
}

bool ReadEvents(Reader& r, uint32_t frame, std::vector<ReplayEvent>& events) {
    const uint32_t count = r.Var();
    // The events bit promises at least one event, so a count of 0 is refused like one over the
    // limit.
    if (!r.ok || count == 0 || count > kReplayMaxEventsPerFrame) return false;
    for (uint32_t k = 0; k < count; ++k) {
        ReplayEvent ev;
        // The frame number is not stored; it follows from where the events stand in the data.
        ev.frame = frame;
        const uint8_t type = r.U8();
        if (!r.ok || !ValidEventType(type)) return false;
        ev.type = static_cast<ReplayEventType>(type);
        if (ev.type == ReplayEventType::KeyDown) ev.key = r.U8();
        if (!r.ok) return false;
        events.push_back(ev);
    }
    return true;
}

// A time the application's clock could have given after the one before.
bool TimeInOrder(float time, float before) { return std::isfinite(time) && time >= before && time <= kReplayMaxTime; }

bool ReadFrames(Reader& r, uint32_t frameCount, ReplayRecord& rec) {
    Clocks c;
    // The first frame may not be earlier than the start time; after that, each frame is held
    // against the one before.
    float before = rec.start.now;
    rec.frames.reserve(frameCount);
    while (rec.frames.size() < frameCount) {
        const uint8_t token = r.U8();
        if (!r.ok) return false;
        const uint8_t mode = token >> 5;
        const uint32_t index = static_cast<uint32_t>(rec.frames.size());
        if (mode == Repeat) {
            const uint32_t n = r.Var();
            // The loop condition keeps index below frameCount, so the subtraction cannot wrap. A
            // repeat as the first token fails on the initial mode 0xFF, which also guarantees that
            // frames.back() below has a frame to return.
            if (!r.ok || n == 0 || n > frameCount - index || c.mode > BitsStep ||
                (token & 0x1F) != 0)
                return false;
            const uint8_t keys = rec.frames.back().keys;
            for (uint32_t k = 0; k < n; ++k) {
                ReplayFrame f;
                f.keys = keys;
                f.timeMs = c.timeMs + c.msStep;
                // A repeated residual is not a repeated step, since Advance renews bitsStep after
                // each frame: from a step of 10 with residual 1, the next steps are 11, 12 and 13.
                if (c.mode == BitsStep)
                    f.time = FloatOf(static_cast<uint32_t>(static_cast<int64_t>(c.timeBits) + c.bitsStep + c.residual));
                else
                    f.time = TimeOfMs(c.appMs + c.appStep);
                if (!TimeInOrder(f.time, before)) return false;
                before = f.time;
                c.Advance(f);
                rec.frames.push_back(f);
            }
            continue;
        }
        if (mode > RawTime) return false;
        if ((token & kEventsBit) && !ReadEvents(r, index, rec.events)) return false;
        ReplayFrame f;
        f.keys = token & 0x0F;
        uint32_t msStep = 0, appStep = 0;
        int64_t residual = 0;
        switch (mode) {
            case MsStep16: msStep = appStep = 16; break;
            case MsStep17: msStep = appStep = 17; break;
            case MsStep: msStep = appStep = r.Var(); break;
            case MsSteps: msStep = r.Var(); appStep = r.Var(); break;
            case BitsStep: msStep = r.Var(); residual = UnZigZag(r.Var()); break;
            default: msStep = r.Var(); break;
        }
        if (!r.ok) return false;
        f.timeMs = c.timeMs + msStep;
        if (mode <= MsSteps) {
            f.time = TimeOfMs(c.appMs + appStep);
        } else if (mode == BitsStep) {
            f.time = FloatOf(static_cast<uint32_t>(static_cast<int64_t>(c.timeBits) + c.bitsStep + residual));
        } else {
            f.time = FloatOf(r.U32());
            if (!r.ok) return false;
        }
        // Rebuilt times are checked like raw ones, because a step or residual can produce NaN,
        // infinity or a time that runs backwards.
        if (!TimeInOrder(f.time, before)) return false;
        before = f.time;
        c.Advance(f);
        c.mode = mode;
        c.msStep = msStep;
        c.appStep = appStep;
        c.residual = residual;
        rec.frames.push_back(f);
    }
    // The messages after the last frame, if any, and nothing after them.
    if (r.Left() > 0) {
        const uint8_t token = r.U8();
        if (token != (kEventsBit | (7 << 5)) || !ReadEvents(r, frameCount, rec.events)) return false;
    }
    // Bytes left over after the closing events make the data invalid, even if every frame was
    // read.
    return r.Left() == 0;
}

}  // namespace

// Floats are compared by their bits, so 0.0f and -0.0f differ and a NaN equals the same NaN. The
// start state is compared likewise.
bool ReplayFrame::operator==(const ReplayFrame& o) const {
    return BitsOf(time) == BitsOf(o.time) && timeMs == o.timeMs && keys == o.keys;
}

bool ReplayStartState::operator==(const ReplayStartState& o) const {
    return BitsOf(now) == BitsOf(o.now) && BitsOf(frameRate) == BitsOf(o.frameRate) &&
           meterStarted == o.meterStarted && meterLastRefreshMs == o.meterLastRefreshMs &&
           meterFrames == o.meterFrames && rightRepeatCount == o.rightRepeatCount &&
           BitsOf(lastRightTime) == BitsOf(o.lastRightTime) && leftRepeatCount == o.leftRepeatCount &&
           BitsOf(lastLeftTime) == BitsOf(o.lastLeftTime) && chainCount == o.chainCount;
}

uint32_t Crc32(const uint8_t* data, size_t size) {
    // Built once, on the first call. Each entry is the effect of one byte value taken through
    // eight single-bit steps, lowest bit first, so the loop below can handle whole bytes.
    static const auto table = [] {
        struct T { uint32_t v[256]; } t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t.v[n] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table.v[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    // The final inversion cancels the starting value when there is no input, so an empty buffer
    // gives 0.
    return crc ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> EncodeReplay(const ReplayRecord& rec) {
    // Encoded ahead of the header, which has to state the length of the frame data.
    Writer frames;
    WriteFrames(frames, rec);

    Writer w;
    for (uint8_t b : kMagic) w.U8(b);
    w.U16(rec.formatVersion);
    w.U8(rec.gameIndex);
    w.U8(rec.blocksType);
    w.U32(rec.gameVersion);
    w.U32(rec.seed);
    WriteStart(w, rec.start);
    w.I32(rec.score);
    w.I32(rec.lines);
    w.I32(rec.level);
    w.U32(static_cast<uint32_t>(rec.frames.size()));
    w.U32(static_cast<uint32_t>(frames.out.size()));
    w.out.insert(w.out.end(), frames.out.begin(), frames.out.end());
    // The sum is computed before U32 appends anything, so it covers all bytes but its own four.
    w.U32(Crc32(w.out.data(), w.out.size()));
    // A member is not moved out on return by itself; without std::move the whole buffer would be
    // copied.
    return std::move(w.out);
}

ReplayError DecodeReplay(const uint8_t* data, size_t size, ReplayRecord& record) {
    // Cleared first and filled only at the very end from a local record, so no failure leaves a
    // half-read replay with the caller.
    record = ReplayRecord{};
    // Six bytes cover the magic and the version, so both can be read before the full length is
    // checked.
    if (size < 6 || std::memcmp(data, kMagic, 4) != 0) return ReplayError::NotAReplay;
    Reader r(data, size);
    for (int i = 0; i < 4; ++i) r.U8();
    const uint16_t version = r.U16();
    // Tested before length and check sum, since another format version may lay out the rest
    // differently.
    if (version != kReplayFormatVersion) return ReplayError::Version;
    if (size < kHeaderBytes + 4) return ReplayError::Truncated;

    ReplayRecord rec;
    rec.formatVersion = version;
    rec.gameIndex = r.U8();
    rec.blocksType = r.U8();
    rec.gameVersion = r.U32();
    rec.seed = r.U32();
    // Only noted here and reported after the check sum, so a damaged file is called damaged rather
    // than given a bad header. ReadStart comes first in the chain, so its values are consumed
    // whatever the later tests say.
    const bool startOk = ReadStart(r, rec.start) && TimeInOrder(rec.start.now, 0.0f) &&
                         std::isfinite(rec.start.frameRate) && std::isfinite(rec.start.lastLeftTime) &&
                         std::isfinite(rec.start.lastRightTime);
    rec.score = r.I32();
    rec.lines = r.I32();
    rec.level = r.I32();
    const uint32_t frameCount = r.U32();
    const uint32_t frameBytes = r.U32();
    // The size is known to be at least kHeaderBytes + 4, so this subtraction cannot wrap, and a
    // huge frameBytes is caught before it is used in a sum or an index.
    if (frameBytes > size - kHeaderBytes - 4) return ReplayError::Truncated;
    const size_t total = kHeaderBytes + frameBytes + 4;
    if (size < total) return ReplayError::Truncated;
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= static_cast<uint32_t>(data[kHeaderBytes + frameBytes + i]) << (8 * i);
    // Bytes after the check sum count as damage too. The stored sum is put together byte by byte,
    // so the result does not depend on the machine's byte order.
    if (size > total || Crc32(data, kHeaderBytes + frameBytes) != stored) return ReplayError::CheckSum;

    // The frame limit has to hold before ReadFrames, which reserves memory for the stated count.
    if (!startOk || rec.gameIndex > 5 || rec.blocksType > 4 || frameCount > kReplayMaxFrames)
        return ReplayError::BadHeader;
    // This reader ends where the frame data ends, so a faulty token cannot run on into the check
    // sum.
    Reader fr(data + kHeaderBytes, frameBytes);
    if (!ReadFrames(fr, frameCount, rec)) return ReplayError::BadFrames;
    record = std::move(rec);
    return ReplayError::None;
}

// The words are meant to complete a sentence in a log line. A value outside the enumeration falls
// through the switch to "unknown".
const char* ReplayErrorText(ReplayError error) {
    switch (error) {
        case ReplayError::None: return "read";
        case ReplayError::NotAReplay: return "not a replay file";
        case ReplayError::Version: return "of a replay format version this game cannot read";
        case ReplayError::Truncated: return "cut short";
        case ReplayError::CheckSum: return "damaged (its check sum does not match)";
        case ReplayError::BadHeader: return "a header value out of range";
        case ReplayError::BadFrames: return "frame data that does not read back";
    }
    return "unknown";
}

}  // namespace lumora
