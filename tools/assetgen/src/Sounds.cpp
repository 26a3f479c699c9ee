#include "Assets.h"

namespace assetgen {

bool GenerateSounds(const GameFolder&) { return true; }

}  // namespace assetgen
