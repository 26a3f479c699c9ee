// The rendering device the whole game draws through: a fixed-function device in the
// manner of the old Direct3D 7 pipeline. Matrices act on row vectors, the camera is
// left-handed, depth runs 0..1, and counter-clockwise faces are culled by default.
// One OpenGL implementation draws for real (platform/), a recording one serves tests.
#pragma once

#include <cstdint>
#include <string>

#include "device/Math3D.h"

namespace lumora {

// Result codes: negative on failure, as the game's drawing operations return them.
using HRESULT_T = int32_t;
constexpr HRESULT_T kOk = 0;
constexpr HRESULT_T kFail = -1;

// A texture owned by the device; 0 means "no texture".
using TextureHandle = uint32_t;

enum class TransformType { World, View, Projection };

// Render states the game uses, with Direct3D-style values.
enum class RenderState {
    ZEnable,          // 0/1
    ZWriteEnable,     // 0/1
    ZFunc,            // CompareFunc
    Lighting,         // 0/1
    ColorVertex,      // 0/1: vertex diffuse colour replaces the material diffuse
    SpecularEnable,   // 0/1
    Ambient,          // ARGB
    DitherEnable,     // 0/1 (kept for completeness; no visible effect here)
    CullMode,         // CullMode
    AlphaBlendEnable, // 0/1
    SrcBlend,         // BlendFactor
    DestBlend,        // BlendFactor
    Count
};

enum CompareFunc : uint32_t { CmpLessEqual = 4, CmpAlways = 8 };
enum CullMode : uint32_t { CullNone = 1, CullCW = 2, CullCCW = 3 };
enum BlendFactor : uint32_t {
    BlendZero = 1,  // the device's initial destination factor
    BlendOne = 2,
    BlendSrcColor = 3,
    BlendInvSrcColor = 4,
    BlendSrcAlpha = 5,
    BlendInvSrcAlpha = 6,
};

// Stage-0 texture states the game uses.
enum class TextureStageState {
    MagFilter,  // TexPoint / TexLinear
    MinFilter,  // TexPoint / TexLinear
    MipFilter,  // MipNone / MipPoint / MipLinear
    AddressU,   // TexAddress
    AddressV,   // TexAddress
    ColorOp,    // TexOp
    AlphaOp,    // TexOp
    Count
};

// Min/mag filters take TexPoint or TexLinear; the mip filter takes MipNone, MipPoint or MipLinear.
constexpr uint32_t MipNone = 1;
constexpr uint32_t MipPoint = 2;
constexpr uint32_t MipLinear = 3;
constexpr uint32_t TexPoint = 1;
constexpr uint32_t TexLinear = 2;
enum TexAddress : uint32_t { AddressWrap = 1, AddressClamp = 3 };
enum TexOp : uint32_t { OpModulate = 4 };  // texture x diffuse

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Material {
    ColorValue diffuse;
    ColorValue ambient;
    ColorValue specular;
    ColorValue emissive;
    float power = 0;
};

// Light 0 is the only light: directional.
struct Light {
    ColorValue diffuse;
    ColorValue specular;
    ColorValue ambient;
    Vec3 direction;  // the direction the light travels
};

struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0, maxZ = 1;
};

// The three vertex layouts, 32-bit floats, colours 32-bit ARGB.
struct SceneQuadVertex {  // 24 bytes
    float x, y, z;
    uint32_t diffuse;
    float u, v;
};
struct MeshVertex {  // 32 bytes
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
struct ScreenVertex {  // 32 bytes, pre-transformed
    float sx, sy, sz, rhw;
    uint32_t diffuse, specular;
    float u, v;
};
static_assert(sizeof(SceneQuadVertex) == 24);
static_assert(sizeof(MeshVertex) == 32);
static_assert(sizeof(ScreenVertex) == 32);

enum class VertexLayout { SceneQuad, Mesh, Screen };

// Vertices and indices that stay as they are for as long as they live at these addresses
// (a mesh loaded from its file): a device may keep its own copy of them under the key. A key
// is never given to other data; 0 means "no key".
struct StaticGeometry {
    uint64_t key = 0;
    VertexLayout layout = VertexLayout::Mesh;
    const void* vertices = nullptr;
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
};

// A fresh key for StaticGeometry, never handed out before.
uint64_t NewGeometryKey();

class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    // Once per frame; a failed BeginScene ends the frame.
    virtual HRESULT_T BeginScene() = 0;
    virtual HRESULT_T EndScene() = 0;
    // Clears colour (to black) and depth (to 1.0).
    virtual HRESULT_T Clear() = 0;

    virtual HRESULT_T SetTransform(TransformType type, const Matrix& m) = 0;
    virtual HRESULT_T GetTransform(TransformType type, Matrix& out) const = 0;
    virtual HRESULT_T GetViewport(Viewport& out) const = 0;

    virtual HRESULT_T SetRenderState(RenderState state, uint32_t value) = 0;
    virtual HRESULT_T GetRenderState(RenderState state, uint32_t& out) const = 0;
    // Stage 0 only.
    virtual HRESULT_T SetTextureStageState(TextureStageState state, uint32_t value) = 0;
    virtual HRESULT_T SetTexture(TextureHandle texture) = 0;
    // The stage-0 texture and the material last set, so that drawing code can put them back.
    virtual HRESULT_T GetTexture(TextureHandle& out) const {
        out = 0;
        return kFail;
    }
    virtual HRESULT_T GetMaterial(Material& out) const {
        out = Material{};
        return kFail;
    }
    virtual HRESULT_T SetMaterial(const Material& material) = 0;
    virtual HRESULT_T SetLight(const Light& light) = 0;
    virtual HRESULT_T LightEnable(bool on) = 0;

    // An indexed triangle list drawn straight from memory.
    virtual HRESULT_T DrawIndexedPrimitive(VertexLayout layout, const void* vertices,
                                           uint32_t vertexCount, const uint16_t* indices,
                                           uint32_t indexCount) = 0;

    // Triangles indices[first, first + count) of geometry that does not change (see
    // StaticGeometry). The same as drawing that range from memory, which is what a device
    // without copies of its own does.
    virtual HRESULT_T DrawStaticPrimitive(const StaticGeometry& geometry, uint32_t firstIndex,
                                          uint32_t indexCount) {
        if (!geometry.indices || firstIndex > geometry.indexCount ||
            indexCount > geometry.indexCount - firstIndex)
            return kFail;
        return DrawIndexedPrimitive(geometry.layout, geometry.vertices, geometry.vertexCount,
                                    geometry.indices + firstIndex, indexCount);
    }

    // A run of draws the scene expects to come again unchanged frame after frame (the glass's
    // settled cells). A device may keep the picture and depth the run leaves and put them back
    // while the run stays the same, rather than draw its triangles again; the frame shows the
    // same either way. Runs do not nest. Here the draws simply go out as they come.
    virtual void BeginStillRun() {}
    virtual void EndStillRun() {}

    // Creates a texture from a BMP, TGA or PNG file (path as the game names it, with
    // backslashes; the device resolves it). Returns 0 on failure.
    virtual TextureHandle CreateTextureFromFile(const std::string& path, uint32_t mipLevels) = 0;
    // Width and height of a texture's top level; 0, 0 for none or unknown.
    virtual void GetTextureSize(TextureHandle texture, uint32_t& width, uint32_t& height) const = 0;
    virtual void ReleaseTexture(TextureHandle texture) = 0;
};

}  // namespace lumora
