// The state block both devices keep: transforms, render states, stage-0 states, texture,
// material and light, with the initial values a freshly created device has.
#pragma once

#include <array>
#include <cstddef>

#include "device/RenderDevice.h"

namespace lumora {

// Both state arrays are indexed directly by their enum's value, with Count as the size, so a new
// state placed before Count gets its slot automatically. The matrices start as identity.
struct DeviceState {
    Matrix world, view, projection;
    std::array<uint32_t, static_cast<size_t>(RenderState::Count)> renderStates{};
    std::array<uint32_t, static_cast<size_t>(TextureStageState::Count)> stageStates{};
    TextureHandle texture = 0;
    Material material;
    Light light;
    bool lightEnabled = false;

    // States not set here stay 0 from the arrays' initializers.
    DeviceState() {
        Set(RenderState::ZEnable, 1);  // the frame always asks for a depth buffer
        Set(RenderState::ZWriteEnable, 1);
        Set(RenderState::ZFunc, CmpLessEqual);
        Set(RenderState::Lighting, 1);
        Set(RenderState::ColorVertex, 1);
        Set(RenderState::SpecularEnable, 0);
        Set(RenderState::Ambient, 0);
        Set(RenderState::DitherEnable, 0);
        Set(RenderState::CullMode, CullCCW);
        Set(RenderState::AlphaBlendEnable, 0);
        // One and Zero give source * 1 + destination * 0, so turning blending on without choosing
        // factors still draws the plain source colour.
        Set(RenderState::SrcBlend, BlendOne);
        Set(RenderState::DestBlend, BlendZero);
        Set(TextureStageState::MagFilter, TexPoint);
        Set(TextureStageState::MinFilter, TexPoint);
        Set(TextureStageState::MipFilter, MipNone);
        Set(TextureStageState::AddressU, AddressWrap);
        Set(TextureStageState::AddressV, AddressWrap);
        Set(TextureStageState::ColorOp, OpModulate);
        Set(TextureStageState::AlphaOp, OpModulate);
    }

    // Get and Set do not check the index; a state of uncertain origin has to pass ValidState
    // first.
    uint32_t Get(RenderState s) const { return renderStates[static_cast<size_t>(s)]; }
    uint32_t Get(TextureStageState s) const { return stageStates[static_cast<size_t>(s)]; }
    void Set(RenderState s, uint32_t v) { renderStates[static_cast<size_t>(s)] = v; }
    void Set(TextureStageState s, uint32_t v) { stageStates[static_cast<size_t>(s)] = v; }

    // Any type other than World or View selects the projection. The reference points into this
    // block, so writing through it changes the state.
    Matrix& TransformRef(TransformType t) {
        return t == TransformType::World ? world : t == TransformType::View ? view : projection;
    }
    const Matrix& TransformRef(TransformType t) const {
        return t == TransformType::World ? world : t == TransformType::View ? view : projection;
    }

    // The cast to an unsigned type turns a negative value into a huge one, so one comparison
    // rejects both ends; Count itself is rejected too.
    static bool ValidState(RenderState s) {
        return static_cast<size_t>(s) < static_cast<size_t>(RenderState::Count);
    }
    static bool ValidState(TextureStageState s) {
        return static_cast<size_t>(s) < static_cast<size_t>(TextureStageState::Count);
    }
};

}  // namespace lumora
