// A RenderDevice that draws nothing and keeps every call with its arguments, so that
// drawing code can be checked without a GPU. Each draw also keeps a copy of its vertices
// and indices and a snapshot of the state in force (transforms, render and stage states,
// texture, material, light). Textures are fakes: a handle, the path asked for and a size
// that tests choose (by file or per texture); files can be made to fail.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "device/DeviceState.h"
#include "device/RenderDevice.h"

namespace lumora {

enum class CallKind {
    BeginScene,
    EndScene,
    Clear,
    SetTransform,
    GetTransform,
    GetViewport,
    SetRenderState,
    GetRenderState,
    SetTextureStageState,
    SetTexture,
    GetTexture,
    SetMaterial,
    GetMaterial,
    SetLight,
    LightEnable,
    DrawIndexedPrimitive,
    CreateTextureFromFile,
    GetTextureSize,
    ReleaseTexture,
};

const char* CallKindName(CallKind kind);

// One device call. Only the fields that belong to the call's kind are meaningful.
struct RecordedCall {
    CallKind kind{};
    HRESULT_T result = kOk;
    TransformType transform{};      // SetTransform, GetTransform
    Matrix matrix;                  // SetTransform
    RenderState renderState{};      // SetRenderState, GetRenderState
    TextureStageState stageState{}; // SetTextureStageState
    uint32_t value = 0;             // the state value set, the mip levels asked for
    TextureHandle texture = 0;      // SetTexture, CreateTextureFromFile (its result), ReleaseTexture
    Material material;              // SetMaterial
    Light light;                    // SetLight
    bool enable = false;            // LightEnable
    std::string path;               // CreateTextureFromFile
    int drawIndex = -1;             // DrawIndexedPrimitive: index into Draws()
    uint64_t geometryKey = 0;       // DrawIndexedPrimitive through DrawStaticPrimitive: its key
};

// One DrawIndexedPrimitive with copies of its data and the state it drew with.
struct DrawRecord {
    VertexLayout layout{};
    std::vector<SceneQuadVertex> sceneQuadVertices;  // layout SceneQuad
    std::vector<MeshVertex> meshVertices;            // layout Mesh
    std::vector<ScreenVertex> screenVertices;        // layout Screen
    std::vector<uint16_t> indices;
    DeviceState state;
    bool inScene = false;  // drawn between BeginScene and EndScene
    uint64_t geometryKey = 0;  // the static geometry's key, 0 for a draw from memory

    uint32_t VertexCount() const;
    uint32_t TriangleCount() const { return static_cast<uint32_t>(indices.size() / 3); }
    // Position of vertex i as x, y, z (screen x, y, z for pre-transformed vertices).
    Vec3 Position(uint32_t i) const;
    // Diffuse colour of vertex i; opaque white for the mesh layout, which has none.
    uint32_t Diffuse(uint32_t i) const;
    void TexCoord(uint32_t i, float& u, float& v) const;
};

struct FakeTexture {
    std::string path;
    uint32_t mipLevels = 0;
    uint32_t width = 0, height = 0;
    bool released = false;
};

class RecordingDevice : public RenderDevice {
public:
    explicit RecordingDevice(uint32_t viewportWidth = 800, uint32_t viewportHeight = 600);

    HRESULT_T BeginScene() override;
    HRESULT_T EndScene() override;
    HRESULT_T Clear() override;
    HRESULT_T SetTransform(TransformType type, const Matrix& m) override;
    HRESULT_T GetTransform(TransformType type, Matrix& out) const override;
    HRESULT_T GetViewport(Viewport& out) const override;
    HRESULT_T SetRenderState(RenderState state, uint32_t value) override;
    HRESULT_T GetRenderState(RenderState state, uint32_t& out) const override;
    HRESULT_T SetTextureStageState(TextureStageState state, uint32_t value) override;
    HRESULT_T SetTexture(TextureHandle texture) override;
    HRESULT_T GetTexture(TextureHandle& out) const override;
    HRESULT_T SetMaterial(const Material& material) override;
    HRESULT_T GetMaterial(Material& out) const override;
    HRESULT_T SetLight(const Light& light) override;
    HRESULT_T LightEnable(bool on) override;
    HRESULT_T DrawIndexedPrimitive(VertexLayout layout, const void* vertices, uint32_t vertexCount,
                                   const uint16_t* indices, uint32_t indexCount) override;
    // Recorded as a DrawIndexedPrimitive of the range, with the geometry's key.
    HRESULT_T DrawStaticPrimitive(const StaticGeometry& geometry, uint32_t firstIndex,
                                  uint32_t indexCount) override;
    TextureHandle CreateTextureFromFile(const std::string& path, uint32_t mipLevels) override;
    void GetTextureSize(TextureHandle texture, uint32_t& width, uint32_t& height) const override;
    void ReleaseTexture(TextureHandle texture) override;

    // ---- test controls ----
    // Size of every texture created afterwards from a path not given its own size (default 256 x 256).
    void SetDefaultTextureSize(uint32_t width, uint32_t height);
    // Size of textures created afterwards from this exact path.
    void SetTextureSizeForPath(const std::string& path, uint32_t width, uint32_t height);
    // Changes the size of an existing texture.
    void SetTextureSize(TextureHandle texture, uint32_t width, uint32_t height);
    // Creation from this path fails (returns 0), as for a missing or unreadable file.
    void FailTexturePath(const std::string& path);
    // Calls of this kind return kFail from now on (or again succeed).
    void SetFailure(CallKind kind, bool fail);
    // Forgets the calls and draws recorded so far; state and textures stay.
    void ClearLog();

    // ---- inspection ----
    const std::vector<RecordedCall>& Calls() const { return calls_; }
    const std::vector<DrawRecord>& Draws() const { return draws_; }
    std::vector<RecordedCall> CallsOf(CallKind kind) const;
    size_t CountOf(CallKind kind) const;
    // The calls' kinds in order, by name ("SetTexture", ...), handy in failure messages.
    std::vector<std::string> CallNames() const;
    const DeviceState& State() const { return state_; }
    bool InScene() const { return inScene_; }
    // A texture ever created, or nullptr.
    const FakeTexture* Texture(TextureHandle texture) const;
    // Textures created and not yet released.
    size_t LiveTextureCount() const;

private:
    HRESULT_T Result(CallKind kind) const;
    RecordedCall& Log(CallKind kind) const;

    Viewport viewport_;
    DeviceState state_;
    bool inScene_ = false;
    mutable std::vector<RecordedCall> calls_;  // Get* calls are recorded too
    std::vector<DrawRecord> draws_;
    std::map<TextureHandle, FakeTexture> textures_;
    TextureHandle nextTexture_ = 1;
    uint32_t defaultWidth_ = 256, defaultHeight_ = 256;
    std::map<std::string, std::pair<uint32_t, uint32_t>> pathSizes_;
    std::vector<std::string> failingPaths_;
    std::vector<CallKind> failing_;
};

}  // namespace lumora
