#include "ui/MenuSounds.h"

namespace lumora {

// Until a sample library is plugged in, menus stay silent.
int MenuSounds::FindOrLoadSample(const char*) { return -1; }
void MenuSounds::PlaySample(int, float) {}

}  // namespace lumora
