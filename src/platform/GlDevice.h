// The OpenGL 3.3 core rendering device: one shader program that gives the fixed-function
// results the game relies on (row-vector matrices, left-handed camera, depth 0..1,
// counter-clockwise faces culled, one directional light with ambient and specular, vertex
// colour, a modulating texture stage, two blend pairs, pre-transformed screen vertices on
// Direct3D's pixel centres). GL state and uniforms are sent only when they change; static
// geometry (meshes) is kept in GL buffers from its first draw; other vertices go into one
// streaming buffer per frame at rising offsets; sprites drawn one after another with the same
// texture and states go out as one draw. Needs a current GL 3.3 core context.
#pragma once

#include <memory>
#include <vector>

#include "device/RenderDevice.h"

namespace lumora {

class GlRenderDevice : public RenderDevice {
public:
    GlRenderDevice();
    ~GlRenderDevice() override;

    // Builds the shader program and buffers in the current context; false on failure.
    bool Initialize();
    // Where the game's picture lies in the window's framebuffer (pixels from the top-left)
    // and the framebuffer's full size. The viewport the game sees is the picture's size.
    void SetPicture(int x, int y, int width, int height, int framebufferWidth,
                    int framebufferHeight);
    // Back to the state of a freshly created device (after a rebuild).
    void ResetState();
    // What the device did, for tests and benchmarks only. Sprites still waiting in a batch
    // are counted once the batch goes out (EndScene sends it).
    struct DrawCounts {
        uint64_t calls = 0;              // draws asked for that reached GL
        uint64_t draws = 0;              // glDraw* calls issued
        uint64_t queuedScreenDraws = 0;  // screen draws that joined a batch
        uint64_t staticUploads = 0;      // static geometry copied into GL buffers
        uint64_t streamRefills = 0;      // fresh streaming storage taken within a frame
        uint64_t transparentSkipped = 0; // sprite quads left out as wholly transparent
        uint64_t generalDraws = 0;       // draws made with the general program, not their state's own
        uint64_t stillRunsKept = 0;      // still runs drawn into a kept picture
        uint64_t stillRunsShown = 0;     // still runs put back from their kept picture
    };
    // Fragments drawn by one kind of draw, and the time its draws took from the state sent to
    // the fragments counted (each waits for its count, so with the software rasteriser on the
    // drawing thread alone, LP_NUM_THREADS=0, that is the draws' whole work).
    struct FragmentTally {
        int layout = 0;            // 0 scene quad, 1 mesh, 2 screen, 3 a still run put back
        TextureHandle texture = 0;
        bool blend = false;
        uint32_t minFilter = 0, mipFilter = 0;
        uint64_t draws = 0, fragments = 0;
        double seconds = 0;
    };
    struct Statistics {
        // GL calls issued for state changes (to check that unchanged state costs nothing).
        uint64_t stateChanges = 0;
        DrawCounts counts;  // from the device's creation
        // Per kind of draw since fragment counting was last switched on.
        std::vector<FragmentTally> fragments;
    };
    Statistics Stats() const;
    // Fragment counting on or off (each draw waits for its count: for measuring only); either
    // way the fragments counted so far are dropped.
    void CountFragments(bool on);
    // On: every primitive goes out by itself with the whole state and every uniform sent
    // again and its vertices copied afresh, as a yardstick for the picture of the normal way.
    void SetReferenceDrawing(bool on);
    // The game's picture as it stands in the framebuffer: ARGB pixels, top row first.
    bool ReadPicture(std::vector<uint32_t>& argb, int& width, int& height) const;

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
    HRESULT_T DrawStaticPrimitive(const StaticGeometry& geometry, uint32_t firstIndex,
                                  uint32_t indexCount) override;
    // A run that is the same, draw for draw and state for state, as the one of the frame before
    // is put back from the picture and depth kept of it (made on its second frame); any other
    // run goes out as it comes. Only opaque, depth-written 3D runs of kept geometry are kept.
    void BeginStillRun() override;
    void EndStillRun() override;
    // Reads BMP, TGA or PNG through the game folder; mip levels are made by GL.
    TextureHandle CreateTextureFromFile(const std::string& path, uint32_t mipLevels) override;
    void GetTextureSize(TextureHandle texture, uint32_t& width, uint32_t& height) const override;
    // The file a texture was read from, as the game named it ("" for none): for benchmarks.
    std::string TextureFile(TextureHandle texture) const;
    void ReleaseTexture(TextureHandle texture) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumora
