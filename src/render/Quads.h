// Scene quads: textured four-cornered polygons in world space, the stuff the backgrounds
// are made of. Corners always come in the order bottom-left, bottom-right, top-left,
// top-right; the two triangles are clockwise as seen from the camera.
#pragma once

#include <cstdint>

#include "device/RenderDevice.h"

namespace lumora {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// The one quad every scene quad is drawn from: its colours, texture coordinates and indices.
struct QuadTemplateData {
    SceneQuadVertex vertices[4];
    uint32_t vertexCount;
    uint16_t indices[6];
    uint32_t indexCount;
};
inline constexpr QuadTemplateData QuadTemplate = {
    {{-0.5f, -0.5f, 0.0f, kOpaqueWhite, 0.0f, 1.0f},
     {0.5f, -0.5f, 0.0f, kOpaqueWhite, 1.0f, 1.0f},
     {-0.5f, 0.5f, 0.0f, kOpaqueWhite, 0.0f, 0.0f},
     {0.5f, 0.5f, 0.0f, kOpaqueWhite, 1.0f, 0.0f}},
    4,
    {2, 3, 0, 1, 0, 3},
    6,
};

// A corner of a scrolling quad: its place and its colour.
struct QuadCorner {
    float x, y, z;
    uint32_t colour;
};

// Texture offset of a scrolling quad after t seconds at the given speed (repeats per
// second along the span): runs from 0 toward span * sign(speed) once every 1/|speed|
// seconds and starts again; 0 when the speed is 0.
float ScrollOffset(float t, float span, float speed);

// A quad whose texture repeats span times in each direction and drifts at su, sv.
// Returns the draw's result, or the failure of binding the texture.
HRESULT_T DrawScrollingQuad(RenderDevice& device, TextureHandle texture,
                            const QuadCorner corners[4], float t, float span, float su,
                            float sv);

// A quad with the template's texture coordinates at the given corners, world = identity.
// Returns the draw's result, or the failure of setting the world transform.
HRESULT_T DrawQuad(RenderDevice& device, TextureHandle texture, const Vec3 corners[4]);

// DrawQuad of a w x h rectangle centred at (x, y) in the plane at depth z.
HRESULT_T DrawCentredQuad(RenderDevice& device, TextureHandle texture, float x, float y,
                          float w, float h, float z);

}  // namespace lumora
