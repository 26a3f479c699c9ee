// The backgrounds drawn first in every frame: either two drifting textured planes (a sky
// and a floor meeting at a distant horizon, with a glow over the horizon) or a still
// picture filling the window.
#pragma once

#include "device/RenderDevice.h"

namespace lumora {

class CSpriteManager;

// Sky and floor textures of the three background sets.
inline constexpr const char* kSkyTextures[3] = {
    "Graphics\\back_up_1.bmp", "Graphics\\back_up_2.bmp", "Graphics\\back_up_3.bmp"};
inline constexpr const char* kFloorTextures[3] = {
    "Graphics\\back_down_1.bmp", "Graphics\\back_down_2.bmp", "Graphics\\back_down_3.bmp"};
inline constexpr const char* kHorizonTexture = "Graphics\\horizgrd.bmp";
inline constexpr const char* kStaticBackTexture = "Graphics\\back_static01.bmp";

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
