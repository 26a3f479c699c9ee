/*
 * Builds four-cornered textured quads and draws them unlit, either with a texture that drifts over
 * time or with the template's own texture coordinates. DrawCentredQuad works out corners and
 * passes them to DrawQuad, while DrawScrollingQuad takes its shift from ScrollOffset. Both drawing
 * paths put the lighting state back, but the material, texture and world transform they set stay
 * on the device.
 */
#include "render/Quads.h"

#include <cmath>

namespace lumora {

// The shift grows from 0 towards span over 1/speed units of time, then starts again, so it stays
// small however large t gets. With span 4 and speed 0.025 the period is 40: t = 50 leaves 10,
// giving 4 * 0.025 * 10 = 1. A speed of -0.025 gives -1.
float ScrollOffset(float t, float span, float speed) {
    // A zero speed has no period to divide by.
    if (speed == 0.0f) return 0.0f;
    const float period = 1.0f / speed;
    return span * speed * (t - period * std::trunc(t / period));
}

namespace {

Material WhiteMaterial() {
    Material m;
    m.diffuse = {1, 1, 1, 1};
    m.ambient = {1, 1, 1, 1};
    return m;
}

}  // namespace

HRESULT_T DrawScrollingQuad(RenderDevice& device, TextureHandle texture,
                            const QuadCorner corners[4], float t, float span, float su,
                            float sv) {
    const float ou = ScrollOffset(t, span, su);
    const float ov = ScrollOffset(t, span, sv);
    // Corners come as left and right of one edge, then left and right of the opposite one; the
    // first edge gets the larger v.
    const float uv[4][2] = {
        {ou, span + ov}, {span + ou, span + ov}, {ou, ov}, {span + ou, ov}};
    SceneQuadVertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = {corners[i].x, corners[i].y, corners[i].z, corners[i].colour, uv[i][0], uv[i][1]};

    device.SetMaterial(WhiteMaterial());
    // Leaving here is harmless to the render states, as none has been changed yet.
    if (HRESULT_T hr = device.SetTexture(texture); hr < 0) return hr;

    uint32_t colourVertex = 0, lighting = 0;
    device.GetRenderState(RenderState::ColorVertex, colourVertex);
    device.GetRenderState(RenderState::Lighting, lighting);
    device.SetRenderState(RenderState::ColorVertex, 1);
    device.SetRenderState(RenderState::Lighting, 0);
    const HRESULT_T hr = device.DrawIndexedPrimitive(VertexLayout::SceneQuad, v, 4,
                                                     QuadTemplate.indices, QuadTemplate.indexCount);
    device.SetRenderState(RenderState::ColorVertex, colourVertex);
    device.SetRenderState(RenderState::Lighting, lighting);
    return hr;
}

HRESULT_T DrawQuad(RenderDevice& device, TextureHandle texture, const Vec3 corners[4]) {
    SceneQuadVertex v[4];
    for (int i = 0; i < 4; ++i) {
        // The template supplies everything but the position, which is overwritten below.
        v[i] = QuadTemplate.vertices[i];
        v[i].x = corners[i].x;
        v[i].y = corners[i].y;
        v[i].z = corners[i].z;
    }
    device.SetTexture(texture);  // a failed bind draws the quad untextured
    // Corners are taken as world coordinates; a caller with its own world transform must set it
    // again afterwards.
    if (HRESULT_T hr = device.SetTransform(TransformType::World, Matrix::Identity()); hr < 0)
        return hr;

    uint32_t lighting = 0;
    device.GetRenderState(RenderState::Lighting, lighting);
    device.SetRenderState(RenderState::Lighting, 0);
    const HRESULT_T hr = device.DrawIndexedPrimitive(VertexLayout::SceneQuad, v, 4,
                                                     QuadTemplate.indices, QuadTemplate.indexCount);
    device.SetRenderState(RenderState::Lighting, lighting);
    return hr;
}

HRESULT_T DrawCentredQuad(RenderDevice& device, TextureHandle texture, float x, float y,
                          float w, float h, float z) {
    // Centre (0, -4) with size 50 by 2.5 spans x from -25 to 25 and y from -5.25 to -2.75.
    const Vec3 corners[4] = {{x - w / 2, y - h / 2, z},
                             {x + w / 2, y - h / 2, z},
                             {x - w / 2, y + h / 2, z},
                             {x + w / 2, y + h / 2, z}};
    return DrawQuad(device, texture, corners);
}

}  // namespace lumora
