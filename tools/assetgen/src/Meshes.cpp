#include "Assets.h"

namespace assetgen {

bool GenerateMeshes(const GameFolder&) { return true; }

}  // namespace assetgen
