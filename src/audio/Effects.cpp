/*
 * Keeps a fixed table of sounds that is filled in load order and emptied as a whole. LoadEffect
 * needs a successful InitEffects first, and playing and stopping both pass through Ready, which
 * decides whether a number has a sound behind it. A handle of 0 marks a number that stays silent.
 */
#include "audio/Effects.h"

#include "files/GamePath.h"

namespace lumora {

CEffects::~CEffects() { FreeEffects(); }

bool CEffects::Ready(int n) const {
    return initialised_ && n >= 1 && n <= count_ && slots_[n - 1].sound != 0;
}

int CEffects::InitEffects(EffectBackend& backend) {
    // Gives back an earlier hold first, so a repeated start keeps opens and closes paired.
    FreeEffects();
    if (!backend.OpenDevice()) return 1;
    backend_ = &backend;
    initialised_ = true;
    return 0;
}

bool CEffects::LoadEffect(const char* file) {
    if (!initialised_ || count_ >= kMaxEffects) return false;
    // The attempt takes its number whether or not the file loads.
    EffectSlot& slot = slots_[count_++];
    if (file == nullptr) return false;
    if (!ReadWaveFile(ResolveGamePath(file), slot.clip)) return false;
    if (IsPlayablePcm(slot.clip.format))
        slot.sound = backend_->CreateEffect(slot.clip.format, slot.clip.data.data(),
                                            slot.clip.dataSize);
    // Still 0 when the format is unsuitable or the mixer refuses. The clip's bytes are dropped,
    // but if attempt 3 fails, the next file is still number 4.
    if (slot.sound == 0) {
        slot.clip = WaveClip{};
        return false;
    }
    return true;
}

bool CEffects::PlayEffect(int n, unsigned playFlags) {
    if (!initialised_) return false;
    StopEffect(n);
    if (!Ready(n)) return false;
    return backend_->PlayEffectChannel(n, slots_[n - 1].sound, (playFlags & 1u) != 0);
}

bool CEffects::StopEffect(int n) {
    // A number whose file did not load has nothing to stop.
    if (!Ready(n)) return false;
    backend_->StopEffectChannel(n);
    return true;
}

void CEffects::FreeEffects() {
    if (initialised_) {
        for (int n = 1; n <= count_; ++n) {
            EffectSlot& slot = slots_[n - 1];
            if (slot.sound == 0) continue;
            backend_->StopEffectChannel(n);
            backend_->FreeEffect(slot.sound);
        }
        // Comes after the loop, since the last hold given back shuts the device down.
        backend_->CloseDevice();
    }
    for (EffectSlot& slot : slots_) slot = EffectSlot{};
    count_ = 0;
    initialised_ = false;
    backend_ = nullptr;
}

}  // namespace lumora
