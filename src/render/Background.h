// The backgrounds drawn first in every frame: either two drifting textured planes (a sky
// and a floor meeting at a distant horizon, with a glow over the horizon) or a still
// picture filling the window.
#pragma once

#include "device/RenderDevice.h"
#include "system/GameFiles.h"  // the background textures

namespace lumora {

class CSpriteManager;

// The two planes of set backgroundIndex (0..2; anything else shows set 0) at time t.
// The world transform is put back afterwards; returns the result of doing so.
HRESULT_T DrawDynamicBackground(RenderDevice& device, CSpriteManager& sprites,
                                int backgroundIndex, float t);

// The whole background of a frame, called right after the scene has begun with lighting
// off and depth always passing. Leaves filters linear, lighting on and depth less-or-equal.
// Returns success, or the failure of the still picture's clear, in which case the scene
// has already been ended.
HRESULT_T DrawBackground(RenderDevice& device, CSpriteManager& sprites, bool dynamicBack,
                         int backgroundIndex, float t);

}  // namespace lumora
