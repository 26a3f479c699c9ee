#include "render/Background.h"

#include "render/Quads.h"
#include "ui/SpriteManager.h"

namespace lumora {

namespace {

// The planes' pictures shrink toward the horizon, so they are drawn through mip levels.
constexpr uint32_t kPlaneMipLevels = 5;

}  // namespace

HRESULT_T DrawDynamicBackground(RenderDevice& device, CSpriteManager& sprites,
                                int backgroundIndex, float t) {
    const int set = (backgroundIndex >= 0 && backgroundIndex < 3) ? backgroundIndex : 0;
    Matrix saved;
    device.GetTransform(TransformType::World, saved);
    device.SetTransform(TransformType::World, Matrix::Identity());
    // The planes overwrite whatever depth is there: they are the far end of the scene.
    device.SetRenderState(RenderState::ZFunc, CmpAlways);

    const QuadCorner sky[4] = {{-55, -11, 90, kOpaqueWhite}, {55, -11, 90, kOpaqueWhite},
                               {-55, 20, 0, kOpaqueWhite}, {55, 20, 0, kOpaqueWhite}};
    // The sky's soft clouds and scattered stars look the same from the nearest mip level,
    // which costs the software rasteriser a tenth of the menu's frame less than blending two;
    // the floor's grid keeps both, since its lines' sharpness would jump along a row.
    device.SetTextureStageState(TextureStageState::MipFilter, MipPoint);
    DrawScrollingQuad(device, sprites.GetTexture(kSkyTextures[set], kPlaneMipLevels), sky, t, 4.0f, 0.0f, 0.025f);
    device.SetTextureStageState(TextureStageState::MipFilter, MipLinear);
    const QuadCorner floor[4] = {{-55, -15, 0, kOpaqueWhite}, {55, -15, 0, kOpaqueWhite},
                                 {-55, -11, 90, kOpaqueWhite}, {55, -11, 90, kOpaqueWhite}};
    DrawScrollingQuad(device, sprites.GetTexture(kFloorTextures[set], kPlaneMipLevels), floor, t, 4.0f, 0.0f,
                      -0.025f);

    device.SetRenderState(RenderState::ZFunc, CmpLessEqual);
    return device.SetTransform(TransformType::World, saved);
}

HRESULT_T DrawBackground(RenderDevice& device, CSpriteManager& sprites, bool dynamicBack,
                         int backgroundIndex, float t) {
    if (dynamicBack) {
        device.SetTextureStageState(TextureStageState::MipFilter, MipLinear);
        DrawDynamicBackground(device, sprites, backgroundIndex, t);
        device.SetTextureStageState(TextureStageState::MipFilter, MipNone);
        // The glow only brightens what lies under it.
        device.SetRenderState(RenderState::AlphaBlendEnable, 1);
        device.SetRenderState(RenderState::SrcBlend, BlendOne);
        device.SetRenderState(RenderState::DestBlend, BlendInvSrcColor);
        DrawCentredQuad(device, sprites.GetTexture(kHorizonTexture), 0.0f, -4.0f, 50.0f, 2.5f,
                        30.0f);
        device.SetRenderState(RenderState::AlphaBlendEnable, 0);
    } else {
        if (HRESULT_T hr = device.Clear(); hr < 0) {
            device.EndScene();
            return hr;
        }
        // The picture is shown pixel for pixel, not smoothed.
        device.SetTextureStageState(TextureStageState::MagFilter, TexPoint);
        device.SetTextureStageState(TextureStageState::MinFilter, TexPoint);
        device.SetRenderState(RenderState::ZWriteEnable, 0);
        sprites.DrawSprite(sprites.GetTexture(kStaticBackTexture), 0.5f, 0.5f, 1.0f, 1.0f, 0.0f,
                           0.0f, 1.0f, 1.0f, kOpaqueWhite, 0);
        device.SetRenderState(RenderState::ZWriteEnable, 1);
    }
    device.SetTextureStageState(TextureStageState::MagFilter, TexLinear);
    device.SetTextureStageState(TextureStageState::MinFilter, TexLinear);
    device.SetRenderState(RenderState::Lighting, 1);
    device.SetRenderState(RenderState::ZFunc, CmpLessEqual);
    return kOk;
}

}  // namespace lumora
