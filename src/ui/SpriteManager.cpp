/*
 * Keeps loaded textures in slots filled from 0 upward and draws them as screen rectangles. A
 * request looks in the name index, then among the failed names, and only then goes to the device.
 * The index keys are views into the stored names, so a slot's name must stay unchanged while its
 * entry exists. Drawing turns client fractions into pixels, sets the device states it needs and
 * puts part of them back, and the text drawing builds on what it leaves alone.
 */
#include "ui/SpriteManager.h"

#include <cstdio>
#include <cstring>

#include "files/Log.h"

namespace lumora {

namespace {

// Copies at most capacity - 1 bytes and terminates.
template <size_t N>
void CopyText(std::array<char, N>& out, const char* text) {
    size_t n = std::strlen(text);
    if (n > N - 1) n = N - 1;
    // memmove rather than memcpy allows text to point into out itself.
    std::memmove(out.data(), text, n);
    out[n] = '\0';
}

}  // namespace

CSpriteManager::CSpriteManager() { index_.reserve(kMaxTextures); }

// Both pointers are borrowed, and the registry is left as it is. Before a switch to another
// device, DeleteAllTextures must run with the old one still bound, or old handles would be handed
// out and later released on the new device.
void CSpriteManager::Initialize(PlatformServices* platform, RenderDevice* device) {
    platform_ = platform;
    device_ = device;
}

// mipLevels counts only on the request that loads the file; later requests get the same texture
// whatever they ask for.
TextureHandle CSpriteManager::GetTexture(const char* name, uint32_t mipLevels) {
    if (name == nullptr) return 0;
    auto found = index_.find(std::string_view(name));
    if (found != index_.end()) return textures_[found->second];
    if (!failed_.empty() && failed_.find(std::string_view(name)) != failed_.end()) return 0;
    LoadTextureFile(name, mipLevels);
    // LoadTextureFile reports nothing back, so a name still missing from the index is how a
    // failure of any kind shows.
    found = index_.find(std::string_view(name));
    return found != index_.end() ? textures_[found->second] : 0;
}

void CSpriteManager::LoadTextureFile(const char* name, uint32_t mipLevels) {
    char line[kNameBytes + 96];
    // Slots 0 to 749 are valid, so this must come before count_ is used as an index.
    if (count_ >= kMaxTextures) {
        WriteLog("Overflow error: maximum textures count");
        return;
    }
    // emplace would ignore a second entry of the same name, leaving the new slot out of reach of
    // any lookup.
    if (index_.count(std::string_view(name)) != 0) return;
    // A name that does not fit its slot could never be found again, so it would load anew
    // on every request; it is refused like an unreadable file.
    const bool fits = std::strlen(name) < kNameBytes;
    const TextureHandle texture =
        (fits && device_ != nullptr) ? device_->CreateTextureFromFile(name, mipLevels) : 0;
    if (texture == 0) {
        std::snprintf(line, sizeof line, "Loading image: '%s' ... FAILED", name);
        WriteLog(line);
        // Without a device nothing was tried: the file may well load once there is one.
        if (device_ != nullptr && failed_.size() < kMaxTextures) failed_.emplace(name);
        return;
    }
    textures_[count_] = texture;
    // The name is copied first because the key must view the slot's own copy; the caller's string
    // may be gone by the next lookup.
    CopyText(names_[count_], name);
    index_.emplace(std::string_view(names_[count_].data()), count_);
    ++count_;
    std::snprintf(line, sizeof line, "Loading image: '%s' ... OK (%d loaded) (%s)", name,
                  static_cast<int>(count_), "32 bit");
    WriteLog(line);
}

void CSpriteManager::DeleteAllTextures() {
    for (unsigned i = 0; i < count_; ++i) {
        if (textures_[i] != 0 && device_ != nullptr) device_->ReleaseTexture(textures_[i]);
        textures_[i] = 0;
        names_[i][0] = '\0';
    }
    // The keys view names that were just blanked, so no lookup may come between the loop and this.
    index_.clear();
    failed_.clear();
    count_ = 0;
    WriteLog("CSpriteManager::DeleteAllTextures()");
}

void CSpriteManager::GetClientSize(int& width, int& height) const {
    // Zeroed first, so that without a platform callers see 0 x 0, which the text drawing tests for
    // before dividing.
    width = 0;
    height = 0;
    if (platform_ != nullptr) platform_->GetClientSize(width, height);
}

void CSpriteManager::GetTextureSize(TextureHandle texture, uint32_t& width,
                                    uint32_t& height) const {
    width = 0;
    height = 0;
    if (texture != 0 && device_ != nullptr) device_->GetTextureSize(texture, width, height);
}

HRESULT_T CSpriteManager::DrawSprite(TextureHandle texture, float x, float y, float width,
                                     float height, float uLeft, float vTop, float uRight,
                                     float vBottom, uint32_t colour, unsigned options) {
    if (device_ == nullptr) return kFail;
    RenderDevice& dev = *device_;

    int cw = 0, ch = 0;
    GetClientSize(cw, ch);
    // In a client area 800 wide, x = 0.5 and width = 0.1 give centre 400 and 80 pixels, so left is
    // 400 - 40 - 0.5 = 359.5.
    const float centreX = x * static_cast<float>(cw);
    const float centreY = y * static_cast<float>(ch);
    float pixelW = width * static_cast<float>(cw);
    float pixelH = height * static_cast<float>(ch);
    if (options & NaturalSize) {
        uint32_t tw = 0, th = 0;
        GetTextureSize(texture, tw, th);
        // The given width and height are dropped: a u span of 0.5 on a texture 256 wide gives 128
        // pixels.
        pixelW = (uRight - uLeft) * static_cast<float>(tw);
        pixelH = (vBottom - vTop) * static_cast<float>(th);
    }
    // The half-pixel shift puts texel centres on pixel centres.
    const float left = centreX - pixelW / 2 - 0.5f;
    const float top = centreY - pixelH / 2 - 0.5f;
    const float right = left + pixelW;
    const float bottom = top + pixelH;

    const ScreenVertex vertices[4] = {
        {left, bottom, 0.9f, 1.0f, colour, 0, uLeft, vBottom},
        {right, bottom, 0.9f, 1.0f, colour, 0, uRight, vBottom},
        {left, top, 0.9f, 1.0f, colour, 0, uLeft, vTop},
        {right, top, 0.9f, 1.0f, colour, 0, uRight, vTop},
    };
    // Top left, top right, bottom left, then bottom right, bottom left, top right: both triangles
    // run clockwise on screen, so CullCCW keeps them.
    static const uint16_t kIndices[6] = {2, 3, 0, 1, 0, 3};

    // The early returns come before any render state is changed, so they have nothing to restore.
    HRESULT_T hr = dev.SetTransform(TransformType::World, Matrix::Identity());
    if (hr < 0) return hr;
    hr = dev.SetTexture(texture);
    if (hr < 0) return hr;

    uint32_t savedZ = 0, savedLighting = 0, savedCull = 0;
    dev.GetRenderState(RenderState::ZEnable, savedZ);
    dev.GetRenderState(RenderState::Lighting, savedLighting);
    dev.GetRenderState(RenderState::CullMode, savedCull);
    dev.SetRenderState(RenderState::ZEnable, 0);
    dev.SetRenderState(RenderState::Lighting, 0);
    dev.SetRenderState(RenderState::CullMode, CullCCW);
    // Clamping keeps filtering at a picture's edge from mixing in texels of the opposite edge.
    dev.SetTextureStageState(TextureStageState::AddressU, AddressClamp);
    dev.SetTextureStageState(TextureStageState::AddressV, AddressClamp);

    uint32_t savedBlend = 0;
    // Without this bit the caller's blend state stays in force; DrawTextString relies on that,
    // switching blending on itself around each glyph.
    if (options & AlphaBlend) {
        dev.GetRenderState(RenderState::AlphaBlendEnable, savedBlend);
        dev.SetRenderState(RenderState::AlphaBlendEnable, 1);
        dev.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
        dev.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
        dev.SetTextureStageState(TextureStageState::ColorOp, OpModulate);
        dev.SetTextureStageState(TextureStageState::AlphaOp, OpModulate);
    }

    // The result is held back until the states are restored, so a failed draw does not leave depth
    // test or culling off for what follows.
    hr = dev.DrawIndexedPrimitive(VertexLayout::Screen, vertices, 4, kIndices, 6);

    if (options & AlphaBlend) dev.SetRenderState(RenderState::AlphaBlendEnable, savedBlend);
    // Addressing is set to wrap rather than to a saved value, so code that needs another mode must
    // set it again after a sprite.
    dev.SetTextureStageState(TextureStageState::AddressU, AddressWrap);
    dev.SetTextureStageState(TextureStageState::AddressV, AddressWrap);
    dev.SetRenderState(RenderState::Lighting, savedLighting);
    dev.SetRenderState(RenderState::CullMode, savedCull);
    dev.SetRenderState(RenderState::ZEnable, savedZ);
    return hr;
}

}  // namespace lumora
