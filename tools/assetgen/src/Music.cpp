#include "Assets.h"

namespace assetgen {

bool GenerateMusic(const GameFolder&) { return true; }

}  // namespace assetgen
