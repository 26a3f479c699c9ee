// How a menu plays its click and hover sounds: by file name through the sample library.
// The audio room implements it; the default here is silent.
#pragma once

namespace lumora {

class MenuSounds {
public:
    virtual ~MenuSounds() = default;
    // Index of the sample loaded from that sound file, loading it on first use; negative
    // when it cannot be loaded.
    virtual int FindOrLoadSample(const char* name);
    // Plays the sample once, not looping, with the volume factor (1.0 = effects volume).
    virtual void PlaySample(int index, float factor);
};

}  // namespace lumora
