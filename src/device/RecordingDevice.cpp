/*
 * Records device calls and imitates just enough of a device for drawing code to run against it.
 * Log appends an entry whose result comes from the failures set by the test; the method then fills
 * in its arguments and, where it can fail, changes or reports state only on kOk. A successful draw
 * also copies its geometry and the current state into draws_, and the call entry keeps its index
 * there. Textures live in a map whose entries stay after release, so they can still be inspected.
 */
#include "device/RecordingDevice.h"

#include <algorithm>
#include <cstring>

namespace lumora {

// There is no default case, so a kind added without a name here shows up as "?".
const char* CallKindName(CallKind kind) {
    switch (kind) {
        case CallKind::BeginScene: return "BeginScene";
        case CallKind::EndScene: return "EndScene";
        case CallKind::Clear: return "Clear";
        case CallKind::SetTransform: return "SetTransform";
        case CallKind::GetTransform: return "GetTransform";
        case CallKind::GetViewport: return "GetViewport";
        case CallKind::SetRenderState: return "SetRenderState";
        case CallKind::GetRenderState: return "GetRenderState";
        case CallKind::SetTextureStageState: return "SetTextureStageState";
        case CallKind::SetTexture: return "SetTexture";
        case CallKind::GetTexture: return "GetTexture";
        case CallKind::SetMaterial: return "SetMaterial";
        case CallKind::GetMaterial: return "GetMaterial";
        case CallKind::SetLight: return "SetLight";
        case CallKind::LightEnable: return "LightEnable";
        case CallKind::DrawIndexedPrimitive: return "DrawIndexedPrimitive";
        case CallKind::CreateTextureFromFile: return "CreateTextureFromFile";
        case CallKind::GetTextureSize: return "GetTextureSize";
        case CallKind::ReleaseTexture: return "ReleaseTexture";
    }
    return "?";
}

// Only the vector that matches layout is filled for a recorded draw, so the count must come from
// that one.
uint32_t DrawRecord::VertexCount() const {
    switch (layout) {
        case VertexLayout::SceneQuad: return static_cast<uint32_t>(sceneQuadVertices.size());
        case VertexLayout::Mesh: return static_cast<uint32_t>(meshVertices.size());
        case VertexLayout::Screen: return static_cast<uint32_t>(screenVertices.size());
    }
    return 0;
}

// The at() calls throw std::out_of_range for an index past the vertices, so a wrong index in a
// test shows up at once.
Vec3 DrawRecord::Position(uint32_t i) const {
    switch (layout) {
        case VertexLayout::SceneQuad: {
            const auto& v = sceneQuadVertices.at(i);
            return {v.x, v.y, v.z};
        }
        case VertexLayout::Mesh: {
            const auto& v = meshVertices.at(i);
            return {v.x, v.y, v.z};
        }
        case VertexLayout::Screen: {
            const auto& v = screenVertices.at(i);
            return {v.sx, v.sy, v.sz};
        }
    }
    return {};
}

uint32_t DrawRecord::Diffuse(uint32_t i) const {
    switch (layout) {
        case VertexLayout::SceneQuad: return sceneQuadVertices.at(i).diffuse;
        case VertexLayout::Mesh: return 0xFFFFFFFFu;
        case VertexLayout::Screen: return screenVertices.at(i).diffuse;
    }
    return 0;
}

// For a layout value outside the three cases, u and v are left untouched.
void DrawRecord::TexCoord(uint32_t i, float& u, float& v) const {
    switch (layout) {
        case VertexLayout::SceneQuad: u = sceneQuadVertices.at(i).u; v = sceneQuadVertices.at(i).v; return;
        case VertexLayout::Mesh: u = meshVertices.at(i).u; v = meshVertices.at(i).v; return;
        case VertexLayout::Screen: u = screenVertices.at(i).u; v = screenVertices.at(i).v; return;
    }
}

RecordingDevice::RecordingDevice(uint32_t viewportWidth, uint32_t viewportHeight) {
    viewport_.width = viewportWidth;
    viewport_.height = viewportHeight;
}

// Looks only at the kinds set through SetFailure; methods with further reasons to fail lower the
// result themselves after logging.
HRESULT_T RecordingDevice::Result(CallKind kind) const {
    return std::find(failing_.begin(), failing_.end(), kind) != failing_.end() ? kFail : kOk;
}

// Const, with calls_ mutable, so that the Get methods can record themselves too. The reference
// returned points into calls_ and holds only until the next Log or ClearLog, since growing the
// vector may move its entries. Callers write through it, so later changes to the result appear in
// the log.
RecordedCall& RecordingDevice::Log(CallKind kind) const {
    RecordedCall c;
    c.kind = kind;
    c.result = Result(kind);
    calls_.push_back(c);
    return calls_.back();
}

HRESULT_T RecordingDevice::BeginScene() {
    auto& c = Log(CallKind::BeginScene);
    // Scenes are not checked for nesting: a second BeginScene also succeeds, and one EndScene then
    // ends the scene. A call made to fail leaves the flag as it was.
    if (c.result == kOk) inScene_ = true;
    return c.result;
}

HRESULT_T RecordingDevice::EndScene() {
    auto& c = Log(CallKind::EndScene);
    if (c.result == kOk) inScene_ = false;
    return c.result;
}

HRESULT_T RecordingDevice::Clear() { return Log(CallKind::Clear).result; }

HRESULT_T RecordingDevice::SetTransform(TransformType type, const Matrix& m) {
    auto& c = Log(CallKind::SetTransform);
    // The arguments are recorded even when the call fails; only the state change below depends on
    // the result.
    c.transform = type;
    c.matrix = m;
    if (c.result == kOk) state_.TransformRef(type) = m;
    return c.result;
}

HRESULT_T RecordingDevice::GetTransform(TransformType type, Matrix& out) const {
    auto& c = Log(CallKind::GetTransform);
    c.transform = type;
    // On failure out is not written, so the caller keeps whatever it had put there, as
    // MeshFile::Draw does with its initial values.
    if (c.result == kOk) out = state_.TransformRef(type);
    return c.result;
}

HRESULT_T RecordingDevice::GetViewport(Viewport& out) const {
    auto& c = Log(CallKind::GetViewport);
    if (c.result == kOk) out = viewport_;
    return c.result;
}

HRESULT_T RecordingDevice::SetRenderState(RenderState state, uint32_t value) {
    auto& c = Log(CallKind::SetRenderState);
    c.renderState = state;
    c.value = value;
    // An invalid state fails even when no failure was set for this kind. It is tested before
    // state_ is touched, and since c refers to the log entry, the log shows the failure as well.
    if (!DeviceState::ValidState(state)) c.result = kFail;
    if (c.result == kOk) state_.Set(state, value);
    return c.result;
}

HRESULT_T RecordingDevice::GetRenderState(RenderState state, uint32_t& out) const {
    auto& c = Log(CallKind::GetRenderState);
    c.renderState = state;
    if (!DeviceState::ValidState(state)) c.result = kFail;
    if (c.result == kOk) out = state_.Get(state);
    return c.result;
}

HRESULT_T RecordingDevice::SetTextureStageState(TextureStageState state, uint32_t value) {
    auto& c = Log(CallKind::SetTextureStageState);
    c.stageState = state;
    c.value = value;
    if (!DeviceState::ValidState(state)) c.result = kFail;
    if (c.result == kOk) state_.Set(state, value);
    return c.result;
}

HRESULT_T RecordingDevice::SetTexture(TextureHandle texture) {
    auto& c = Log(CallKind::SetTexture);
    c.texture = texture;
    // Any handle is accepted, including 0 for none and one that was never created.
    if (c.result == kOk) state_.texture = texture;
    return c.result;
}

HRESULT_T RecordingDevice::GetTexture(TextureHandle& out) const {
    auto& c = Log(CallKind::GetTexture);
    if (c.result == kOk) out = state_.texture;
    return c.result;
}

HRESULT_T RecordingDevice::SetMaterial(const Material& material) {
    auto& c = Log(CallKind::SetMaterial);
    c.material = material;
    // Kept by value, so a draw's snapshot holds the material of that moment even if the caller
    // changes its own afterwards.
    if (c.result == kOk) state_.material = material;
    return c.result;
}

HRESULT_T RecordingDevice::GetMaterial(Material& out) const {
    auto& c = Log(CallKind::GetMaterial);
    if (c.result == kOk) out = state_.material;
    return c.result;
}

HRESULT_T RecordingDevice::SetLight(const Light& light) {
    auto& c = Log(CallKind::SetLight);
    c.light = light;
    if (c.result == kOk) state_.light = light;
    return c.result;
}

HRESULT_T RecordingDevice::LightEnable(bool on) {
    auto& c = Log(CallKind::LightEnable);
    c.enable = on;
    if (c.result == kOk) state_.lightEnabled = on;
    return c.result;
}

// Checks the call, then copies everything it used, so the caller may change or free its arrays
// afterwards. The vertices pointer must really point to the struct that layout names, because it
// is cast without a further check.
HRESULT_T RecordingDevice::DrawIndexedPrimitive(VertexLayout layout, const void* vertices,
                                                uint32_t vertexCount, const uint16_t* indices,
                                                uint32_t indexCount) {
    auto& c = Log(CallKind::DrawIndexedPrimitive);
    // A triangle list needs whole triangles and indices inside the vertex array.
    if (!vertices || !indices || indexCount % 3 != 0) c.result = kFail;
    // Stops at the first bad index. With 4 vertices, indices 0 to 3 pass and 4 fails. An
    // indexCount of 0 passes, giving a record with no triangles.
    for (uint32_t i = 0; c.result == kOk && i < indexCount; ++i)
        if (indices[i] >= vertexCount) c.result = kFail;
    // A refused draw stays in the call log with drawIndex -1 but gets no DrawRecord.
    if (c.result != kOk) return c.result;

    DrawRecord d;
    d.layout = layout;
    switch (layout) {
        case VertexLayout::SceneQuad: {
            auto* v = static_cast<const SceneQuadVertex*>(vertices);
            d.sceneQuadVertices.assign(v, v + vertexCount);
            break;
        }
        case VertexLayout::Mesh: {
            auto* v = static_cast<const MeshVertex*>(vertices);
            d.meshVertices.assign(v, v + vertexCount);
            break;
        }
        case VertexLayout::Screen: {
            auto* v = static_cast<const ScreenVertex*>(vertices);
            d.screenVertices.assign(v, v + vertexCount);
            break;
        }
    }
    d.indices.assign(indices, indices + indexCount);
    // A copy, not a reference: later state changes must not alter what this draw is seen to have
    // used.
    d.state = state_;
    // Drawing outside a scene is noted here rather than refused, so a test has to check this flag
    // itself.
    d.inScene = inScene_;
    // Taken before the push, when the size equals the position the new record will get.
    c.drawIndex = static_cast<int>(draws_.size());
    draws_.push_back(std::move(d));
    return c.result;
}

HRESULT_T RecordingDevice::DrawStaticPrimitive(const StaticGeometry& geometry, uint32_t firstIndex,
                                               uint32_t indexCount) {
    // Logged as the draw from memory it stands for, with the key it came under.
    const size_t before = calls_.size();
    // The base class may reach DrawIndexedPrimitive, which logs itself, or return without logging;
    // the size taken above tells the two apart.
    const HRESULT_T hr = RenderDevice::DrawStaticPrimitive(geometry, firstIndex, indexCount);
    if (calls_.size() == before) Log(CallKind::DrawIndexedPrimitive).result = hr;  // a range outside
    RecordedCall& c = calls_.back();
    // The newest entry is this draw in either case. The key goes on the call even if the draw
    // failed, but on a DrawRecord only if one was made.
    c.geometryKey = geometry.key;
    if (c.drawIndex >= 0) draws_[static_cast<size_t>(c.drawIndex)].geometryKey = geometry.key;
    return hr;
}

TextureHandle RecordingDevice::CreateTextureFromFile(const std::string& path, uint32_t mipLevels) {
    auto& c = Log(CallKind::CreateTextureFromFile);
    c.path = path;
    c.value = mipLevels;
    // Paths are compared exactly, so a different spelling of a failing path still succeeds.
    bool fails = c.result != kOk || path.empty() ||
                 std::find(failingPaths_.begin(), failingPaths_.end(), path) != failingPaths_.end();
    if (fails) {
        // Covers the failing paths and the empty path, for which Log had set kOk.
        c.result = kFail;
        c.texture = 0;
        return 0;
    }
    FakeTexture t;
    t.path = path;
    t.mipLevels = mipLevels;
    // The size is fixed at creation: the path's own size if one was set, otherwise the default at
    // this moment. Changing either later does not affect this texture.
    auto it = pathSizes_.find(path);
    t.width = it != pathSizes_.end() ? it->second.first : defaultWidth_;
    t.height = it != pathSizes_.end() ? it->second.second : defaultHeight_;
    // Handles start at 1 and are not reused after a release, so 0 is free to mean no texture and
    // an old handle cannot name a newer one. The same path loaded twice gives two handles.
    TextureHandle h = nextTexture_++;
    textures_[h] = t;
    c.texture = h;
    return h;
}

void RecordingDevice::GetTextureSize(TextureHandle texture, uint32_t& width, uint32_t& height) const {
    auto& c = Log(CallKind::GetTextureSize);
    c.texture = texture;
    auto it = textures_.find(texture);
    // Unknown and released textures both report 0 x 0.
    if (it == textures_.end() || it->second.released) {
        width = height = 0;
        return;
    }
    width = it->second.width;
    height = it->second.height;
}

void RecordingDevice::ReleaseTexture(TextureHandle texture) {
    auto& c = Log(CallKind::ReleaseTexture);
    c.texture = texture;
    auto it = textures_.find(texture);
    // The entry is marked, not erased, so Texture() can still show it. Releasing a texture twice
    // changes nothing more, and an unknown handle is only logged.
    if (it != textures_.end()) it->second.released = true;
    // Unbinds the texture if it is current, so later draws do not record a released handle. Draws
    // already recorded keep theirs.
    if (state_.texture == texture) state_.texture = 0;
}

void RecordingDevice::SetDefaultTextureSize(uint32_t width, uint32_t height) {
    defaultWidth_ = width;
    defaultHeight_ = height;
}

void RecordingDevice::SetTextureSizeForPath(const std::string& path, uint32_t width, uint32_t height) {
    pathSizes_[path] = {width, height};
}

void RecordingDevice::SetTextureSize(TextureHandle texture, uint32_t width, uint32_t height) {
    auto it = textures_.find(texture);
    // Unknown handles are ignored. A released texture can still be resized, though GetTextureSize
    // goes on reporting 0 x 0 for it.
    if (it == textures_.end()) return;
    it->second.width = width;
    it->second.height = height;
}

void RecordingDevice::FailTexturePath(const std::string& path) { failingPaths_.push_back(path); }

// Setting the same failure twice adds it once, so a single erase is enough to lift it.
void RecordingDevice::SetFailure(CallKind kind, bool fail) {
    auto it = std::find(failing_.begin(), failing_.end(), kind);
    if (fail && it == failing_.end()) failing_.push_back(kind);
    if (!fail && it != failing_.end()) failing_.erase(it);
}

// Both lists must go together, since drawIndex in a call points into draws_.
void RecordingDevice::ClearLog() {
    calls_.clear();
    draws_.clear();
}

// Returns copies, which stay valid while more calls are logged, unlike references taken from
// Calls().
std::vector<RecordedCall> RecordingDevice::CallsOf(CallKind kind) const {
    std::vector<RecordedCall> r;
    for (const auto& c : calls_)
        if (c.kind == kind) r.push_back(c);
    return r;
}

size_t RecordingDevice::CountOf(CallKind kind) const {
    return static_cast<size_t>(
        std::count_if(calls_.begin(), calls_.end(), [&](const RecordedCall& c) { return c.kind == kind; }));
}

std::vector<std::string> RecordingDevice::CallNames() const {
    std::vector<std::string> r;
    for (const auto& c : calls_) r.push_back(CallKindName(c.kind));
    return r;
}

// The pointer stays good while further textures are created, because map entries do not move and
// none are erased. A released texture is still found, so check its released flag.
const FakeTexture* RecordingDevice::Texture(TextureHandle texture) const {
    auto it = textures_.find(texture);
    return it == textures_.end() ? nullptr : &it->second;
}

// Counts entries not marked as released; 0 after teardown means that every texture created was
// also released.
size_t RecordingDevice::LiveTextureCount() const {
    return static_cast<size_t>(std::count_if(textures_.begin(), textures_.end(),
                                             [](const auto& p) { return !p.second.released; }));
}

}  // namespace lumora
