#include "platform/GlDevice.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <unordered_map>

#include "device/DeviceState.h"
#include "files/GamePath.h"
#include "platform/GlBuffers.h"
#include "platform/GlPrograms.h"
#include "platform/GlStateCache.h"
#include "platform/GlStillRun.h"
#include "platform/GlTextures.h"
#include "platform/SpriteTrim.h"

namespace lumora {

using namespace gl;

namespace {

// Everything in the state block that changes how a pre-transformed (screen) triangle comes
// out: two sprites alike in all of it can go out in one draw.
bool SameForScreenDraws(const DeviceState& a, const DeviceState& b) {
    if (a.texture != b.texture || a.stageStates != b.stageStates) return false;
    for (RenderState r : {RenderState::ZEnable, RenderState::ZWriteEnable, RenderState::ZFunc,
                          RenderState::SpecularEnable, RenderState::CullMode,
                          RenderState::AlphaBlendEnable, RenderState::SrcBlend, RenderState::DestBlend})
        if (a.Get(r) != b.Get(r)) return false;
    return true;
}

// Bit for bit the same state: what a draw of a still run depends on.
bool SameState(const DeviceState& a, const DeviceState& b) {
    return std::memcmp(&a.world, &b.world, sizeof a.world) == 0 &&
           std::memcmp(&a.view, &b.view, sizeof a.view) == 0 &&
           std::memcmp(&a.projection, &b.projection, sizeof a.projection) == 0 &&
           a.renderStates == b.renderStates && a.stageStates == b.stageStates && a.texture == b.texture &&
           std::memcmp(&a.material, &b.material, sizeof a.material) == 0 &&
           std::memcmp(&a.light, &b.light, sizeof a.light) == 0 && a.lightEnabled == b.lightEnabled;
}

// One draw of kept geometry asked for within a still run, with the state it was asked in.
struct RunDraw {
    DeviceState state;
    StaticGeometry geometry;
    uint32_t firstIndex = 0, indexCount = 0;

    bool Same(const RunDraw& o) const {
        return geometry.key == o.geometry.key && geometry.vertices == o.geometry.vertices &&
               geometry.vertexCount == o.geometry.vertexCount && geometry.indices == o.geometry.indices &&
               geometry.indexCount == o.geometry.indexCount && geometry.layout == o.geometry.layout &&
               firstIndex == o.firstIndex && indexCount == o.indexCount && SameState(state, o.state);
    }
};

// Whether a run can be kept as a picture and its depth: opaque, depth-tested and written
// alike, 3D. A blended draw would mix with what lies under it in the frame, which the kept
// picture does not have.
bool KeepableRun(const std::vector<RunDraw>& draws) {
    if (draws.empty()) return false;
    const DeviceState& first = draws.front().state;
    for (const RunDraw& d : draws) {
        const DeviceState& s = d.state;
        if (d.geometry.layout == VertexLayout::Screen || s.Get(RenderState::AlphaBlendEnable) != 0 ||
            s.Get(RenderState::ZEnable) == 0 || s.Get(RenderState::ZWriteEnable) == 0 ||
            s.Get(RenderState::ZFunc) != first.Get(RenderState::ZFunc))
            return false;
    }
    return true;
}

bool SameRun(const std::vector<RunDraw>& a, const std::vector<RunDraw>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i].Same(b[i])) return false;
    return true;
}

}  // namespace

struct GlRenderDevice::Impl {
    DeviceState state;
    GLuint program = 0, sampler = 0;  // program: the general one's id, 0 until initialised
    Program general;
    std::unordered_map<uint32_t, Program> variants;  // id 0: GL refused it, the general one serves
    Program* current = nullptr;                      // the program in use
    bool useVariants = true;
    BufferPair stream, statics, referenceStream;
    std::unordered_map<uint64_t, StaticEntry> staticEntries;
    bool clipControl = false;
    bool inScene = false;
    bool reference = false;
    int picX = 0, picY = 0, picW = 800, picH = 600, fbW = 800, fbH = 600;
    AppliedState applied;
    uint64_t stateChanges = 0;
    DrawCounts counts;
    GLuint fragmentQuery = 0;
    bool countingFragments = false;
    std::vector<FragmentTally> tallies;
    std::map<TextureHandle, Texture> textures;
    TextureHandle nextTexture = 1;
    // Screen triangles waiting to go out as one draw, with the state they were given in.
    struct Batch {
        bool open = false;
        DeviceState state;
        std::vector<ScreenVertex> vertices;
        std::vector<uint16_t> indices;
    } batch;
    // The still run being asked for, and the last one with its kept picture.
    struct StillRun {
        bool recording = false;
        std::vector<RunDraw> draws, last;
        bool kept = false;  // picture holds what `last` draws
        bool refused = false;  // GL would not make the target: runs go out as they come
        PictureRect rect;   // where in the picture `last` draws
        KeptPicture picture;
        std::unordered_map<uint64_t, std::array<float, 6>> bounds;  // per geometry key: lo, hi
    } run;

    // A uniform of the program in use, sent only when it changed.
    void SetInt(Uniform u, int value) {
        if (current->SetInt(u, value)) ++stateChanges;
    }
    void SetFloats(Uniform u, const float* v, int n) {
        if (current->SetFloats(u, v, n)) ++stateChanges;
    }
    void SetColour(Uniform u, const ColorValue& c) {
        if (current->SetColour(u, c)) ++stateChanges;
    }
    void ForgetApplied() {
        applied.valid = false;
        general.Forget();
        for (auto& [key, p] : variants) p.Forget();
    }
    // The program for this draw: the general one for the reference way, else the variant of
    // the state (made on first use).
    void UseProgram(const DeviceState& s, int layout, bool textured);

    void ApplyState(const DeviceState& s, int layout, GLuint vao);
    void UploadUniforms(const DeviceState& s, int layout);
    // Sets what a draw of this layout from these buffers needs, then draws.
    void Draw(const DeviceState& s, int layout, const BufferPair& from, GLintptr vertexOffset,
              GLintptr indexOffset, uint32_t indexCount);
    // Ends the fragment count of the draw begun at start and adds it to its kind's tally.
    void Tally(const DeviceState& s, int layout, std::chrono::steady_clock::time_point start);
    void StreamDraw(const DeviceState& s, int layout, const void* vertices, uint32_t vertexCount,
                    const uint16_t* indices, uint32_t indexCount);
    void QueueScreen(const ScreenVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                     uint32_t indexCount);
    void Flush();
    // Whether sprites in this state may leave out their fully transparent borders.
    bool CutsTransparentBorders(const DeviceState& s) const;
    const StaticEntry* Keep(const StaticGeometry& g);
    // Draws of a run as they would have gone out without it.
    void DrawRun(const std::vector<RunDraw>& draws);
    // The recorded draws out as they come, and no run recorded any more this time.
    void Spill();
    void EndRun();
    PictureRect RectOf(const std::vector<RunDraw>& draws);
    void ForgetKept() {
        run.kept = false;
        run.last.clear();
    }
};

GlRenderDevice::GlRenderDevice() : impl_(std::make_unique<Impl>()) {}

GlRenderDevice::~GlRenderDevice() {
    if (!impl_->program) return;
    for (auto& [h, t] : impl_->textures) glDeleteTextures(1, &t.id);
    for (auto& [key, p] : impl_->variants)
        if (p.id) glDeleteProgram(p.id);
    glDeleteSamplers(1, &impl_->sampler);
    if (impl_->fragmentQuery) glDeleteQueries(1, &impl_->fragmentQuery);
    impl_->stream.Destroy();
    impl_->statics.Destroy();
    impl_->referenceStream.Destroy();
    impl_->run.picture.Release();
    glDeleteProgram(impl_->program);
}

bool GlRenderDevice::Initialize() {
    Impl& d = *impl_;
    if (epoxy_gl_version() < 33) return false;
    if (!Link("", d.general)) return false;
    d.program = d.general.id;
    glUseProgram(d.program);
    d.current = &d.general;
    d.SetInt(uTexture, 0);

    d.stream.Create(kStreamVertexBytes, kStreamIndexBytes, GL_STREAM_DRAW);
    d.statics.Create(kStaticVertexBytes, kStaticIndexBytes, GL_STATIC_DRAW);
    d.referenceStream.Create(kVertexAlign, 4, GL_STREAM_DRAW);

    glGenSamplers(1, &d.sampler);
    glBindSampler(0, d.sampler);
    glActiveTexture(GL_TEXTURE0);

    d.clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    if (d.clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    d.SetInt(uDepthRemap, d.clipControl ? 0 : 1);  // the variants have it built in
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    ResetState();
    return glGetError() == GL_NO_ERROR;
}

void GlRenderDevice::SetPicture(int x, int y, int width, int height, int fbWidth, int fbHeight) {
    Impl& d = *impl_;
    d.Flush();
    d.picX = x;
    d.picY = y;
    d.picW = width > 0 ? width : 1;
    d.picH = height > 0 ? height : 1;
    d.fbW = fbWidth;
    d.fbH = fbHeight;
    d.ForgetKept();  // kept for another size or place
    glViewport(d.picX, d.fbH - d.picY - d.picH, d.picW, d.picH);
}

void GlRenderDevice::BeginStillRun() {
    Impl& d = *impl_;
    // Without clip control the kept picture would not come out pixel for pixel the same.
    if (!d.program || d.reference || d.run.recording || !d.clipControl || d.run.refused) return;
    d.Flush();
    d.run.recording = true;
    d.run.draws.clear();
}

void GlRenderDevice::EndStillRun() {
    if (impl_->run.recording) impl_->EndRun();
}

void GlRenderDevice::ResetState() {
    impl_->Flush();
    if (impl_->run.recording) impl_->Spill();
    impl_->ForgetKept();
    impl_->state = DeviceState{};
    impl_->applied = AppliedState{};
}

GlRenderDevice::Statistics GlRenderDevice::Stats() const {
    return {impl_->stateChanges, impl_->counts, impl_->tallies};
}

void GlRenderDevice::CountFragments(bool on) {
    Impl& d = *impl_;
    d.Flush();
    if (on && !d.fragmentQuery) glGenQueries(1, &d.fragmentQuery);
    d.countingFragments = on && d.fragmentQuery;
    d.tallies.clear();
}

void GlRenderDevice::SetReferenceDrawing(bool on) {
    impl_->Flush();
    if (impl_->reference != on) impl_->ForgetKept();
    impl_->reference = on;
    impl_->ForgetApplied();
}

void GlRenderDevice::Impl::ApplyState(const DeviceState& s, int layout, GLuint vao) {
    ApplyRenderStates(s, applied, stateChanges);
    ApplySamplerStates(s, sampler, applied, stateChanges);
    auto tex = textures.find(s.texture);
    GLuint id = tex == textures.end() ? 0 : tex->second.id;
    BindTexture(id, applied, stateChanges);
    UseProgram(s, layout, id != 0);
    SetInt(uHasTexture, id != 0);
    BindVertexArray(vao, applied, stateChanges);
    SetInt(uLayout, layout);
    applied.valid = true;
}

void GlRenderDevice::Impl::UseProgram(const DeviceState& s, int layout, bool textured) {
    Program* want = &general;
    if (!reference && useVariants) {
        const uint32_t key = VariantKey(s, layout, textured);
        auto it = variants.find(key);
        if (it == variants.end()) {
            it = variants.emplace(key, Program{}).first;
            if (Link(VariantDefines(key, !clipControl), it->second)) {
                glUseProgram(it->second.id);
                current = &it->second;
                SetInt(uTexture, 0);
                current = nullptr;  // bound below
            }
        }
        if (it->second.id) want = &it->second;
    }
    if (want != current || !applied.valid) {
        current = want;
        glUseProgram(want->id);
        ++stateChanges;
    }
}

void GlRenderDevice::Impl::UploadUniforms(const DeviceState& s, int layout) {
    const float picture[2] = {static_cast<float>(picW), static_cast<float>(picH)};
    SetFloats(uPicture, picture, 2);
    SetInt(uSpecular, s.Get(RenderState::SpecularEnable) != 0);
    if (layout == 2) return;  // pre-transformed vertices use nothing more
    // Row-vector matrices uploaded as they lie are their transposes, which GL's
    // column-vector order turns back into v * World * View * Proj.
    SetFloats(uWorld, &s.world.m[0][0], 16);
    SetFloats(uView, &s.view.m[0][0], 16);
    SetFloats(uProj, &s.projection.m[0][0], 16);
    SetInt(uLighting, s.Get(RenderState::Lighting) != 0);
    SetInt(uColorVertex, s.Get(RenderState::ColorVertex) != 0);
    SetInt(uLightOn, s.lightEnabled);
    uint32_t a = s.Get(RenderState::Ambient);
    const float ambient[4] = {((a >> 16) & 0xFF) / 255.0f, ((a >> 8) & 0xFF) / 255.0f, (a & 0xFF) / 255.0f,
                              ((a >> 24) & 0xFF) / 255.0f};
    SetFloats(uAmbient, ambient, 4);
    SetColour(uMatDiffuse, s.material.diffuse);
    SetColour(uMatAmbient, s.material.ambient);
    SetColour(uMatSpecular, s.material.specular);
    SetColour(uMatEmissive, s.material.emissive);
    SetFloats(uMatPower, &s.material.power, 1);
    Vec3 dir = Normalize(s.light.direction);
    const float lightDir[3] = {dir.x, dir.y, dir.z};
    SetFloats(uLightDir, lightDir, 3);
    SetColour(uLightDiffuse, s.light.diffuse);
    SetColour(uLightSpecular, s.light.specular);
    SetColour(uLightAmbient, s.light.ambient);
}

void GlRenderDevice::Impl::Draw(const DeviceState& s, int layout, const BufferPair& from,
                                GLintptr vertexOffset, GLintptr indexOffset, uint32_t indexCount) {
    const auto start = countingFragments ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    if (reference) ForgetApplied();  // every draw sends the whole state
    ApplyState(s, layout, from.vao[layout]);
    UploadUniforms(s, layout);
    if (countingFragments) glBeginQuery(GL_SAMPLES_PASSED, fragmentQuery);
    glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(indexOffset),
                             static_cast<GLint>(vertexOffset / Stride(layout)));
    ++counts.draws;
    if (current == &general) ++counts.generalDraws;
    if (countingFragments) Tally(s, layout, start);
}

void GlRenderDevice::Impl::Tally(const DeviceState& s, int layout, std::chrono::steady_clock::time_point start) {
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 n = 0;
    glGetQueryObjectui64v(fragmentQuery, GL_QUERY_RESULT, &n);
    FragmentTally t;
    t.layout = layout;
    t.texture = s.texture;
    t.blend = s.Get(RenderState::AlphaBlendEnable) != 0;
    t.minFilter = s.Get(TextureStageState::MinFilter);
    t.mipFilter = s.Get(TextureStageState::MipFilter);
    auto same = [&](const FragmentTally& o) {
        return o.layout == t.layout && o.texture == t.texture && o.blend == t.blend &&
               o.minFilter == t.minFilter && o.mipFilter == t.mipFilter;
    };
    auto it = std::find_if(tallies.begin(), tallies.end(), same);
    if (it == tallies.end()) it = tallies.insert(tallies.end(), t);
    ++it->draws;
    it->fragments += n;
    it->seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void GlRenderDevice::Impl::StreamDraw(const DeviceState& s, int layout, const void* vertices,
                                      uint32_t vertexCount, const uint16_t* indices,
                                      uint32_t indexCount) {
    const GLsizeiptr vbytes = Stride(layout) * vertexCount;
    const GLsizeiptr ibytes = 2 * static_cast<GLsizeiptr>(indexCount);
    if (reference) {
        // For reference, fresh storage of its own for every draw, as large as the draw.
        referenceStream.Allocate(vbytes, ibytes, GL_STREAM_DRAW);
        GLintptr voff = 0, ioff = 0;
        referenceStream.Append(vertices, vbytes, indices, ibytes, voff, ioff);
        Draw(s, layout, referenceStream, voff, ioff, indexCount);
        return;
    }
    if (!stream.Fits(vbytes, ibytes)) {
        // Full: new storage, at least twice what this draw needs.
        GLsizeiptr v = stream.vertexCapacity, i = stream.indexCapacity;
        while (v < 2 * vbytes) v *= 2;
        while (i < 2 * ibytes) i *= 2;
        stream.Allocate(v, i, GL_STREAM_DRAW);
        ++counts.streamRefills;
    }
    GLintptr voff = 0, ioff = 0;
    stream.Append(vertices, vbytes, indices, ibytes, voff, ioff);
    Draw(s, layout, stream, voff, ioff, indexCount);
}

void GlRenderDevice::Impl::QueueScreen(const ScreenVertex* vertices, uint32_t vertexCount,
                                       const uint16_t* indices, uint32_t indexCount) {
    // A blended sprite quad draws only where its picture is not fully transparent.
    ScreenVertex trimmed[4];
    if (vertexCount == 4 && indexCount == 6 && CutsTransparentBorders(state)) {
        const Texture& t = textures.find(state.texture)->second;
        std::copy(vertices, vertices + 4, trimmed);
        if (!TrimQuad(trimmed, indices, t.alpha, static_cast<int>(t.width), static_cast<int>(t.height))) {
            ++counts.queuedScreenDraws;
            ++counts.transparentSkipped;
            return;
        }
        vertices = trimmed;
    }
    if (batch.open && (!SameForScreenDraws(batch.state, state) ||
                       batch.vertices.size() + vertexCount > 65536))
        Flush();
    if (!batch.open) {
        batch.open = true;
        batch.state = state;
    }
    const auto base = static_cast<uint16_t>(batch.vertices.size());
    batch.vertices.insert(batch.vertices.end(), vertices, vertices + vertexCount);
    for (uint32_t i = 0; i < indexCount; ++i) batch.indices.push_back(static_cast<uint16_t>(indices[i] + base));
    ++counts.queuedScreenDraws;
}

bool GlRenderDevice::Impl::CutsTransparentBorders(const DeviceState& s) const {
    auto t = textures.find(s.texture);
    if (t == textures.end() || t->second.alpha.any.empty()) return false;
    const uint32_t mip = s.Get(TextureStageState::MipFilter);
    return s.Get(RenderState::AlphaBlendEnable) != 0 && s.Get(RenderState::SrcBlend) == BlendSrcAlpha &&
           s.Get(RenderState::DestBlend) == BlendInvSrcAlpha &&
           !(s.Get(RenderState::ZEnable) != 0 && s.Get(RenderState::ZWriteEnable) != 0) &&
           s.Get(TextureStageState::AddressU) == AddressClamp && s.Get(TextureStageState::AddressV) == AddressClamp &&
           mip != MipPoint && mip != MipLinear &&
           // Point sampling at a texel edge can fall either side with the cut quad's rounding.
           s.Get(TextureStageState::MinFilter) == TexLinear && s.Get(TextureStageState::MagFilter) == TexLinear;
}

void GlRenderDevice::Impl::Flush() {
    if (!batch.open) return;
    batch.open = false;
    StreamDraw(batch.state, 2, batch.vertices.data(), static_cast<uint32_t>(batch.vertices.size()),
               batch.indices.data(), static_cast<uint32_t>(batch.indices.size()));
    batch.vertices.clear();
    batch.indices.clear();
}

const StaticEntry* GlRenderDevice::Impl::Keep(const StaticGeometry& g) {
    const int layout = LayoutIndex(g.layout);
    auto it = staticEntries.find(g.key);
    if (it != staticEntries.end()) {
        const StaticEntry& e = it->second;
        if (e.vertices == g.vertices && e.vertexCount == g.vertexCount && e.indices == g.indices &&
            e.indexCount == g.indexCount && e.layout == layout)
            return &e;
        staticEntries.erase(it);  // the key came back with other arrays: take the new ones
    }
    const GLsizeiptr vbytes = Stride(layout) * g.vertexCount, ibytes = 2 * static_cast<GLsizeiptr>(g.indexCount);
    if (vbytes > kLargestStatic || ibytes > kLargestStatic) return nullptr;
    if (!statics.Fits(vbytes, ibytes)) {
        // Larger storage; what was kept is gone and comes back draw by draw.
        GLsizeiptr v = statics.vertexCapacity, i = statics.indexCapacity;
        if (statics.vertexUsed + vbytes + kVertexAlign > v) v *= 2;
        if (statics.indexUsed + ibytes + 4 > i) i *= 2;
        while (v < 2 * vbytes) v *= 2;
        while (i < 2 * ibytes) i *= 2;
        statics.Allocate(v, i, GL_STATIC_DRAW);
        staticEntries.clear();
    }
    StaticEntry e;
    e.vertices = g.vertices;
    e.vertexCount = g.vertexCount;
    e.indices = g.indices;
    e.indexCount = g.indexCount;
    e.layout = layout;
    statics.Append(g.vertices, vbytes, g.indices, ibytes, e.vertexOffset, e.indexOffset);
    ++counts.staticUploads;
    return &staticEntries.emplace(g.key, e).first->second;
}

void GlRenderDevice::Impl::DrawRun(const std::vector<RunDraw>& draws) {
    for (const RunDraw& r : draws) {
        const DeviceState& s = r.state;
        const StaticEntry* e = Keep(r.geometry);
        if (e)
            Draw(s, e->layout, statics, e->vertexOffset, e->indexOffset + 2 * static_cast<GLintptr>(r.firstIndex),
                 r.indexCount);
        else
            StreamDraw(s, LayoutIndex(r.geometry.layout), r.geometry.vertices, r.geometry.vertexCount,
                       r.geometry.indices + r.firstIndex, r.indexCount);
    }
}

void GlRenderDevice::Impl::Spill() {
    run.recording = false;
    DrawRun(run.draws);
    run.draws.clear();
    ForgetKept();
}

PictureRect GlRenderDevice::Impl::RectOf(const std::vector<RunDraw>& draws) {
    PictureRect all;
    for (const RunDraw& r : draws) {
        auto it = run.bounds.find(r.geometry.key);
        if (it == run.bounds.end()) {
            std::array<float, 6> b{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
            const size_t stride = static_cast<size_t>(Stride(LayoutIndex(r.geometry.layout)));
            const auto* bytes = static_cast<const uint8_t*>(r.geometry.vertices);
            for (uint32_t v = 0; v < r.geometry.vertexCount; ++v) {
                float p[3];
                std::memcpy(p, bytes + v * stride, sizeof p);  // x, y, z lead both 3D layouts
                for (int k = 0; k < 3; ++k) {
                    b[k] = std::min(b[k], p[k]);
                    b[3 + k] = std::max(b[3 + k], p[k]);
                }
            }
            it = run.bounds.emplace(r.geometry.key, b).first;
        }
        all = Union(all, ProjectedRect(r.state, &it->second[0], &it->second[3], picW, picH));
    }
    return all;
}

void GlRenderDevice::Impl::EndRun() {
    run.recording = false;
    std::vector<RunDraw>& draws = run.draws;
    const bool keepable = KeepableRun(draws);
    const bool same = keepable && SameRun(draws, run.last);
    const int viewX = picX, viewY = fbH - picY - picH;
    if (same && !run.kept) {
        // The second frame in a row with this run: keep its picture and depth from now on.
        if (!run.picture.BeginDrawing(picX, picY, picW, picH)) {
            run.refused = true;  // not asked again every frame
            ForgetApplied();      // making the target bound textures of its own
        } else {
            ForgetApplied();
            // The window's picture is stored top row first, a texture's bottom row first:
            // drawn with the origin at the top and the picture where it lies in the window,
            // each triangle's edges fall on the very pixels they fall on in the window.
            glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
            DrawRun(draws);
            glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
            run.picture.EndDrawing(viewX, viewY, picW, picH);
            run.rect = RectOf(draws);
            run.kept = true;
            ++counts.stillRunsKept;
        }
    }
    if (same && run.kept) {
        const DeviceState& s = draws.front().state;
        const auto start = countingFragments ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
        if (countingFragments) glBeginQuery(GL_SAMPLES_PASSED, fragmentQuery);
        run.picture.Show(run.rect, picW, picH, fbH, CompareToGl(s.Get(RenderState::ZFunc)), true);
        if (countingFragments) Tally(s, 3, start);
        glBindSampler(0, sampler);
        ForgetApplied();
        ++counts.stillRunsShown;
        draws.clear();
        return;
    }
    DrawRun(draws);
    run.kept = false;
    if (keepable)
        run.last.swap(draws);
    else
        run.last.clear();
    draws.clear();
}

HRESULT_T GlRenderDevice::BeginScene() {
    Impl& d = *impl_;
    if (!d.program) return kFail;
    d.Flush();
    d.inScene = true;
    // A new frame's changing vertices start again at the front of fresh storage.
    if (d.stream.vertexUsed > 0 || d.stream.indexUsed > 0)
        d.stream.Allocate(d.stream.vertexCapacity, d.stream.indexCapacity, GL_STREAM_DRAW);
    return kOk;
}

HRESULT_T GlRenderDevice::EndScene() {
    Impl& d = *impl_;
    if (!d.program) return kFail;
    d.Flush();
    if (d.run.recording) d.Spill();  // a run never ended: its draws still go out
    d.inScene = false;
    return kOk;
}

HRESULT_T GlRenderDevice::Clear() {
    Impl& d = *impl_;
    if (!d.program) return kFail;
    d.Flush();
    // The whole framebuffer, borders of a full-screen picture included.
    if (!d.applied.depthWrite) {
        glDepthMask(GL_TRUE);
        d.applied.valid = false;
    }
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return kOk;
}

HRESULT_T GlRenderDevice::SetTransform(TransformType type, const Matrix& m) {
    impl_->state.TransformRef(type) = m;
    return kOk;
}

HRESULT_T GlRenderDevice::GetTransform(TransformType type, Matrix& out) const {
    out = impl_->state.TransformRef(type);
    return kOk;
}

HRESULT_T GlRenderDevice::GetViewport(Viewport& out) const {
    out = Viewport{};
    out.width = static_cast<uint32_t>(impl_->picW);
    out.height = static_cast<uint32_t>(impl_->picH);
    return kOk;
}

HRESULT_T GlRenderDevice::SetRenderState(RenderState state, uint32_t value) {
    if (!DeviceState::ValidState(state)) return kFail;
    impl_->state.Set(state, value);
    return kOk;
}

HRESULT_T GlRenderDevice::GetRenderState(RenderState state, uint32_t& out) const {
    if (!DeviceState::ValidState(state)) return kFail;
    out = impl_->state.Get(state);
    return kOk;
}

HRESULT_T GlRenderDevice::SetTextureStageState(TextureStageState state, uint32_t value) {
    if (!DeviceState::ValidState(state)) return kFail;
    impl_->state.Set(state, value);
    return kOk;
}

HRESULT_T GlRenderDevice::SetTexture(TextureHandle texture) {
    impl_->state.texture = texture;
    return kOk;
}

HRESULT_T GlRenderDevice::GetTexture(TextureHandle& out) const {
    out = impl_->state.texture;
    return kOk;
}

HRESULT_T GlRenderDevice::SetMaterial(const Material& material) {
    impl_->state.material = material;
    return kOk;
}

HRESULT_T GlRenderDevice::GetMaterial(Material& out) const {
    out = impl_->state.material;
    return kOk;
}

HRESULT_T GlRenderDevice::SetLight(const Light& light) {
    impl_->state.light = light;
    return kOk;
}

HRESULT_T GlRenderDevice::LightEnable(bool on) {
    impl_->state.lightEnabled = on;
    return kOk;
}

HRESULT_T GlRenderDevice::DrawIndexedPrimitive(VertexLayout layout, const void* vertices,
                                               uint32_t vertexCount, const uint16_t* indices,
                                               uint32_t indexCount) {
    Impl& d = *impl_;
    if (!d.program || !vertices || !indices || indexCount % 3 != 0) return kFail;
    if (indexCount == 0) return kOk;
    const int l = LayoutIndex(layout);
    if (d.run.recording) d.Spill();  // vertices of the moment: the run cannot be kept this time
    ++d.counts.calls;
    // Sprites of a frame go out together while nothing that shows in them changes.
    if (l == 2 && d.inScene && !d.reference) {
        d.QueueScreen(static_cast<const ScreenVertex*>(vertices), vertexCount, indices, indexCount);
        return kOk;
    }
    d.Flush();
    d.StreamDraw(d.state, l, vertices, vertexCount, indices, indexCount);
    return kOk;
}

HRESULT_T GlRenderDevice::DrawStaticPrimitive(const StaticGeometry& geometry, uint32_t firstIndex,
                                              uint32_t indexCount) {
    Impl& d = *impl_;
    if (!d.program || !geometry.vertices || !geometry.indices || firstIndex > geometry.indexCount ||
        indexCount > geometry.indexCount - firstIndex || indexCount % 3 != 0)
        return kFail;
    if (indexCount == 0) return kOk;
    if (d.reference || geometry.key == 0) return RenderDevice::DrawStaticPrimitive(geometry, firstIndex, indexCount);
    if (d.run.recording) {
        ++d.counts.calls;
        d.run.draws.push_back(RunDraw{d.state, geometry, firstIndex, indexCount});
        return kOk;
    }
    const StaticEntry* kept = d.Keep(geometry);
    if (!kept) return RenderDevice::DrawStaticPrimitive(geometry, firstIndex, indexCount);
    ++d.counts.calls;
    d.Flush();
    d.Draw(d.state, kept->layout, d.statics, kept->vertexOffset,
           kept->indexOffset + 2 * static_cast<GLintptr>(firstIndex), indexCount);
    return kOk;
}

TextureHandle GlRenderDevice::CreateTextureFromFile(const std::string& path, uint32_t mipLevels) {
    Impl& d = *impl_;
    if (!d.program || path.empty()) return 0;
    Texture t;
    if (!LoadTexture(ResolveGamePath(path), mipLevels, t)) return 0;
    TextureHandle h = d.nextTexture++;
    t.file = path;
    d.textures[h] = std::move(t);
    // Put back the binding the state cache believes in.
    glBindTexture(GL_TEXTURE_2D, d.applied.texture);
    return h;
}

void GlRenderDevice::GetTextureSize(TextureHandle texture, uint32_t& width, uint32_t& height) const {
    auto it = impl_->textures.find(texture);
    width = it == impl_->textures.end() ? 0 : it->second.width;
    height = it == impl_->textures.end() ? 0 : it->second.height;
}

std::string GlRenderDevice::TextureFile(TextureHandle texture) const {
    auto it = impl_->textures.find(texture);
    return it == impl_->textures.end() ? std::string() : it->second.file;
}

void GlRenderDevice::ReleaseTexture(TextureHandle texture) {
    Impl& d = *impl_;
    auto it = d.textures.find(texture);
    if (it == d.textures.end()) return;
    d.Flush();  // a waiting sprite may use it
    if (d.run.recording) d.Spill();
    d.ForgetKept();  // a kept picture may show it
    if (d.applied.texture == it->second.id) d.applied.valid = false;
    glDeleteTextures(1, &it->second.id);
    d.textures.erase(it);
    if (d.state.texture == texture) d.state.texture = 0;
}

bool GlRenderDevice::ReadPicture(std::vector<uint32_t>& argb, int& width, int& height) const {
    Impl& d = *impl_;
    d.Flush();
    width = d.picW;
    height = d.picH;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(d.picX, d.fbH - d.picY - d.picH, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    argb.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
            argb[static_cast<size_t>(y) * width + x] =
                (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
    return glGetError() == GL_NO_ERROR;
}

}  // namespace lumora
