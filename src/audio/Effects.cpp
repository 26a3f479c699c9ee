#include "audio/Effects.h"

#include <array>

#include "audio/WaveFile.h"
#include "files/GamePath.h"

namespace lumora {

namespace {

struct EffectSlot {
    WaveClip clip;
    SoundHandle sound = 0;  // the mixer's copy; 0 while the sound is not ready
};

// The module's one effect table, numbers 1..100 in slots 0..99.
struct EffectTable {
    EffectBackend* backend = nullptr;
    bool initialised = false;  // set only when the sound device started
    int count = 0;             // load attempts so far
    std::array<EffectSlot, kMaxEffects> slots;
};

EffectTable& Table() {
    static EffectTable table;
    return table;
}

bool Ready(const EffectTable& t, int n) {
    return t.initialised && n >= 1 && n <= t.count && t.slots[n - 1].sound != 0;
}

}  // namespace

int InitEffects(EffectBackend& backend) {
    FreeEffects();
    EffectTable& t = Table();
    if (!backend.OpenDevice()) return 1;
    t.backend = &backend;
    t.initialised = true;
    return 0;
}

bool LoadEffect(const char* file) {
    EffectTable& t = Table();
    if (!t.initialised || t.count >= kMaxEffects) return false;
    // The attempt takes its number whether or not the file loads.
    EffectSlot& slot = t.slots[t.count++];
    if (file == nullptr) return false;
    if (!ReadWaveFile(ResolveGamePath(file), slot.clip)) return false;
    if (IsPlayablePcm(slot.clip.format))
        slot.sound = t.backend->CreateEffect(slot.clip.format, slot.clip.data.data(),
                                             slot.clip.dataSize);
    if (slot.sound == 0) {
        slot.clip = WaveClip{};
        return false;
    }
    return true;
}

bool PlayEffect(int n, unsigned playFlags) {
    EffectTable& t = Table();
    if (!t.initialised) return false;
    StopEffect(n);
    if (!Ready(t, n)) return false;
    return t.backend->PlayEffectChannel(n, t.slots[n - 1].sound, (playFlags & 1u) != 0);
}

bool StopEffect(int n) {
    EffectTable& t = Table();
    // A number whose file did not load has nothing to stop.
    if (!Ready(t, n)) return false;
    t.backend->StopEffectChannel(n);
    return true;
}

void FreeEffects() {
    EffectTable& t = Table();
    if (t.initialised) {
        for (int n = 1; n <= t.count; ++n) {
            EffectSlot& slot = t.slots[n - 1];
            if (slot.sound == 0) continue;
            t.backend->StopEffectChannel(n);
            t.backend->FreeEffect(slot.sound);
        }
        t.backend->CloseDevice();
    }
    for (EffectSlot& slot : t.slots) slot = EffectSlot{};
    t.count = 0;
    t.initialised = false;
    t.backend = nullptr;
}

int EffectCount() { return Table().count; }

}  // namespace lumora
