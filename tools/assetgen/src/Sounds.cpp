// The effect and menu sounds: 16-bit mono PCM WAV files at 44100 Hz, synthesised from one
// family of bell-like FM tones, soft sines, filtered noise and a short echo.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Assets.h"
#include "Output.h"

namespace assetgen {

namespace {

constexpr int kRate = 44100;
constexpr float kPi = 3.14159265358979f;
using Buffer = std::vector<float>;

float NoteHz(float midi) { return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f); }

Buffer Silence(float seconds) { return Buffer(static_cast<size_t>(seconds * kRate), 0.0f); }

// Attack-then-exponential-decay envelope.
float Env(float t, float attack, float decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// An FM bell: carrier at f, modulator at ratio x f, brightness falling with the note.
void Bell(Buffer& b, float start, float f, float len, float gain, float ratio = 3.5f, float index = 2.0f) {
    size_t s0 = static_cast<size_t>(start * kRate);
    size_t n = static_cast<size_t>(len * kRate);
    for (size_t i = 0; i < n && s0 + i < b.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        float e = Env(t, 0.004f, len / 4.5f);
        float mod = index * e * std::sin(2 * kPi * f * ratio * t);
        b[s0 + i] += gain * e * std::sin(2 * kPi * f * t + mod);
    }
}

// A sine whose pitch glides from f0 to f1 over its length.
void Glide(Buffer& b, float start, float f0, float f1, float len, float gain, float attack, float decay) {
    size_t s0 = static_cast<size_t>(start * kRate);
    size_t n = static_cast<size_t>(len * kRate);
    float phase = 0;
    for (size_t i = 0; i < n && s0 + i < b.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        float f = f0 * std::pow(f1 / f0, t / len);
        phase += 2 * kPi * f / kRate;
        b[s0 + i] += gain * Env(t, attack, decay) * std::sin(phase);
    }
}

// A soft square-ish voice (odd harmonics), for the darker sounds.
void Reed(Buffer& b, float start, float f, float len, float gain) {
    size_t s0 = static_cast<size_t>(start * kRate);
    size_t n = static_cast<size_t>(len * kRate);
    for (size_t i = 0; i < n && s0 + i < b.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        float e = Env(t, 0.01f, len / 2.5f) * std::min(1.0f, (len - t) / 0.05f);
        float v = 0;
        for (int h = 1; h <= 9; h += 2) v += std::sin(2 * kPi * f * h * t * (1 + 0.002f * h)) / (h * h * 0.6f + 0.4f);
        b[s0 + i] += gain * e * v * 0.6f;
    }
}

// Noise through a one-pole filter whose cutoff glides from c0 to c1 (0..1 of the band).
void Whoosh(Buffer& b, float start, float len, float c0, float c1, float gain, uint64_t seed) {
    Rng rng(seed);
    size_t s0 = static_cast<size_t>(start * kRate);
    size_t n = static_cast<size_t>(len * kRate);
    float lp = 0;
    for (size_t i = 0; i < n && s0 + i < b.size(); ++i) {
        float t = static_cast<float>(i) / n;
        float c = c0 + (c1 - c0) * t;
        lp += c * (rng.Range(-1, 1) - lp);
        float e = std::sin(kPi * t) * std::sin(kPi * t);
        b[s0 + i] += gain * e * lp;
    }
}

void Echo(Buffer& b, float delay, float feedback) {
    size_t d = static_cast<size_t>(delay * kRate);
    for (size_t i = d; i < b.size(); ++i) b[i] += feedback * b[i - d];
}

// Loudness targets, as the RMS of a sound's loudest 400 ms (the whole sound when shorter),
// in dB of full scale. The game plays effects at full channel volume and the menu sounds at
// three quarters (the default effects volume), over music whose median level is about
// -31 dB: effects sit 4 dB above the music and the menu sounds 2 dB above it, and all seven
// effects started together, with a menu sound and the loudest tune's peak, stay below full
// scale.
constexpr float kEffectLoudnessDb = -27.0f;
constexpr float kMenuLoudnessDb = -26.5f;

// RMS of the loudest 400 ms of a sound.
float Loudness(const Buffer& b) {
    const size_t window = std::min(b.size(), static_cast<size_t>(0.4f * kRate));
    if (window == 0) return 0;
    const size_t step = std::max<size_t>(1, window / 8);
    double best = 0;
    for (size_t start = 0; start + window <= b.size(); start += step) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i) sum += static_cast<double>(b[i]) * b[i];
        best = std::max(best, sum / window);
    }
    return static_cast<float>(std::sqrt(best));
}

// Scales to the given loudness and fades the last 20 ms so nothing clicks.
void Finish(Buffer& b, float loudnessDb) {
    const float level = Loudness(b);
    if (level > 0) {
        const float gain = std::pow(10.0f, loudnessDb / 20.0f) / level;
        for (float& v : b) v *= gain;
    }
    size_t fade = std::min(b.size(), static_cast<size_t>(0.02f * kRate));
    for (size_t i = 0; i < fade; ++i) b[b.size() - 1 - i] *= static_cast<float>(i) / fade;
}

bool SaveWav(const std::string& path, const Buffer& b) {
    std::vector<uint8_t> out;
    auto put16 = [&](uint32_t v) {
        out.push_back(v & 0xFF);
        out.push_back((v >> 8) & 0xFF);
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
    };
    const uint32_t data = static_cast<uint32_t>(b.size() * 2);
    out.reserve(46 + data);
    tag("RIFF");
    put32(4 + 8 + 18 + 8 + data);
    tag("WAVE");
    // The full 18-byte format record (with its zero extra size), as Windows readers take it.
    tag("fmt ");
    put32(18);
    put16(1);  // PCM
    put16(1);  // mono
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    put16(0);
    tag("data");
    put32(data);
    for (float v : b) {
        long s = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        put16(static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(s))));
    }
    return WriteBytes(path, out);
}

// ---- The sounds -------------------------------------------------------------------------

// Game start: a rising major arpeggio of bells.
Buffer Action() {
    Buffer b = Silence(1.1f);
    const float notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) Bell(b, i * 0.08f, NoteHz(notes[i]), 0.8f, 0.5f);
    Bell(b, 0.32f, NoteHz(91), 0.6f, 0.15f, 2.0f, 1.0f);
    Echo(b, 0.11f, 0.25f);
    Finish(b, kEffectLoudnessDb);
    return b;
}

// Rows removed: a bright rising whoosh under a shimmering chord.
Buffer Fill() {
    Buffer b = Silence(0.8f);
    Whoosh(b, 0.0f, 0.45f, 0.05f, 0.6f, 1.2f, 91);
    const float chord[] = {79, 83, 86, 91};
    for (int i = 0; i < 4; ++i) Bell(b, 0.12f + i * 0.025f, NoteHz(chord[i]), 0.6f, 0.3f, 2.0f, 1.5f);
    Echo(b, 0.09f, 0.2f);
    Finish(b, kEffectLoudnessDb);
    return b;
}

// Piece landed: a short, soft thump with a click on top.
Buffer Fall() {
    Buffer b = Silence(0.2f);
    Glide(b, 0, 160, 55, 0.18f, 1.0f, 0.002f, 0.05f);
    Whoosh(b, 0, 0.025f, 0.5f, 0.2f, 0.5f, 92);
    Finish(b, kEffectLoudnessDb);
    return b;
}

// Game over: a slow falling minor line on the dark voice, ending low.
Buffer GameOver() {
    Buffer b = Silence(2.0f);
    const float notes[] = {67, 63, 60, 55};
    for (int i = 0; i < 4; ++i) Reed(b, i * 0.28f, NoteHz(notes[i]), i == 3 ? 1.1f : 0.34f, 0.5f);
    Glide(b, 0.84f, NoteHz(43), NoteHz(36), 1.1f, 0.5f, 0.02f, 0.5f);
    Echo(b, 0.16f, 0.3f);
    Finish(b, kEffectLoudnessDb);
    return b;
}

// A bonus cell comes or goes: a two-note ping.
Buffer Bonus() {
    Buffer b = Silence(0.7f);
    Bell(b, 0.0f, NoteHz(88), 0.45f, 0.5f, 1.4f, 1.2f);
    Bell(b, 0.1f, NoteHz(93), 0.5f, 0.5f, 1.4f, 1.2f);
    Echo(b, 0.12f, 0.25f);
    Finish(b, kEffectLoudnessDb);
    return b;
}

// A bonus cell caught: a quick upward sparkle run.
Buffer GetBonus() {
    Buffer b = Silence(0.9f);
    const float run[] = {76, 79, 84, 88, 91, 96, 100};
    for (int i = 0; i < 7; ++i) Bell(b, i * 0.045f, NoteHz(run[i]), 0.45f, 0.35f, 2.0f, 1.8f);
    Whoosh(b, 0.0f, 0.35f, 0.2f, 0.9f, 0.4f, 93);
    Echo(b, 0.1f, 0.25f);
    Finish(b, kEffectLoudnessDb);
    return b;
}

// Level up: a short fanfare of two rising triads.
Buffer Level() {
    Buffer b = Silence(1.4f);
    const float first[] = {67, 71, 74}, second[] = {72, 76, 79, 84};
    for (int i = 0; i < 3; ++i) Reed(b, 0.0f, NoteHz(first[i]), 0.22f, 0.3f);
    for (int i = 0; i < 4; ++i) Reed(b, 0.24f, NoteHz(second[i]), 0.8f, 0.3f);
    for (int i = 0; i < 4; ++i) Bell(b, 0.24f + i * 0.03f, NoteHz(second[i] + 12), 0.8f, 0.15f);
    Echo(b, 0.13f, 0.25f);
    Finish(b, kEffectLoudnessDb);
    return b;
}

// The pointer enters a button: a tiny soft blip.
Buffer MenuOver() {
    Buffer b = Silence(0.08f);
    Glide(b, 0, 1500, 1900, 0.07f, 1.0f, 0.003f, 0.02f);
    Finish(b, kMenuLoudnessDb);
    return b;
}

// A button is clicked: a short two-tone bell tick.
Buffer MenuClick() {
    Buffer b = Silence(0.25f);
    Bell(b, 0, NoteHz(84), 0.18f, 0.6f, 3.0f, 1.0f);
    Bell(b, 0.04f, NoteHz(91), 0.2f, 0.4f, 3.0f, 1.0f);
    Finish(b, kMenuLoudnessDb);
    return b;
}

// A key is refused: a short low double buzz, falling.
Buffer MenuRefuse() {
    Buffer b = Silence(0.3f);
    Reed(b, 0.0f, NoteHz(50), 0.09f, 0.5f);
    Reed(b, 0.11f, NoteHz(45), 0.14f, 0.5f);
    Finish(b, kMenuLoudnessDb);
    return b;
}

}  // namespace

bool GenerateSounds(const GameFolder& out) {
    using namespace lumora;
    auto effect = [&](SoundEffect n) { return out.Path(kEffectFiles[n - 1]); };
    const std::string& s = out.sound;
    return SaveWav(effect(EffectGameStart), Action()) && SaveWav(effect(EffectRemoved), Fill()) &&
           SaveWav(effect(EffectLanded), Fall()) && SaveWav(effect(EffectGameOver), GameOver()) &&
           SaveWav(effect(EffectBonusShown), Bonus()) && SaveWav(effect(EffectBonusCaptured), GetBonus()) &&
           SaveWav(effect(EffectLevelUp), Level()) && SaveWav(s + "menu_over.wav", MenuOver()) &&
           SaveWav(s + "menu_click.wav", MenuClick()) && SaveWav(out.Path(kMenuRefuseSound), MenuRefuse());
}

}  // namespace assetgen
