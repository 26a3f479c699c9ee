#include "Assets.h"

namespace assetgen {

bool GeneratePictures(const GameFolder&, const std::string&) { return true; }

}  // namespace assetgen
