/*
 * Keeps a list of named textures, each registered only, deferred to a device, or loaded. Creation
 * records just name and path; Restore loads at once, while Defer leaves the load to the first
 * Find. Both begin with Release, which takes an entry back to registered only. Entries hold a
 * plain pointer to their device, so it must outlive them unless InvalidateAll runs first.
 */
#include "device/TextureRegistry.h"

#include <algorithm>
#include <cctype>

namespace lumora {

namespace {
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               // Taken as unsigned char because tolower does not accept negative values, which
               // bytes above 127 could become.
               return std::tolower(x) == std::tolower(y);
           });
}
}  // namespace

TextureRegistry::~TextureRegistry() { InvalidateAll(); }

TextureRegistry::Entry* TextureRegistry::FindEntry(const std::string& name) {
    for (auto& e : entries_)
        if (SameIgnoringCase(e.name, name)) return &e;
    return nullptr;
}

const TextureRegistry::Entry* TextureRegistry::FindEntry(const std::string& name) const {
    for (const auto& e : entries_)
        if (SameIgnoringCase(e.name, name)) return &e;
    return nullptr;
}

void TextureRegistry::Release(Entry& e) {
    if (e.texture && e.device) e.device->ReleaseTexture(e.texture);
    e.texture = 0;
    e.device = nullptr;
    e.deferred = false;
}

HRESULT_T TextureRegistry::CreateTextureFromFile(const std::string& name, bool /*prefer32Bit*/) {
    if (name.empty()) return kFail;
    // The first path stays: after "Wall.bmp", creating "wall.BMP" from another folder succeeds but
    // changes nothing.
    if (FindEntry(name)) return kOk;
    Entry e;
    e.name = name;
    e.path = folder_ + name;
    entries_.push_back(std::move(e));
    return kOk;
}

HRESULT_T TextureRegistry::Restore(const std::string& name, RenderDevice& device) {
    Entry* e = FindEntry(name);
    if (!e) return kFail;
    // Released before the load, so a failed load leaves the entry without a texture.
    Release(*e);
    // Mesh textures get a full mip chain; the device makes the levels.
    TextureHandle t = device.CreateTextureFromFile(e->path, 0);
    if (!t) return kFail;
    e->texture = t;
    e->device = &device;
    return kOk;
}

HRESULT_T TextureRegistry::Defer(const std::string& name, RenderDevice& device) {
    Entry* e = FindEntry(name);
    if (!e) return kFail;
    Release(*e);
    e->device = &device;
    e->deferred = true;
    return kOk;
}

HRESULT_T TextureRegistry::RestoreAll(RenderDevice& device) {
    HRESULT_T result = kOk;
    for (auto& e : entries_) {
        HRESULT_T r = Restore(e.name, device);
        // A failure does not stop the loop, and a later success does not hide it.
        if (r < 0) result = r;
    }
    return result;
}

TextureHandle TextureRegistry::Find(const std::string& name) const {
    Entry* e = const_cast<TextureRegistry*>(this)->FindEntry(name);
    if (!e) return 0;
    if (e->deferred) {
        // Cleared before the load, so an unreadable file is tried once; later lookups return 0
        // until Restore or Defer runs again.
        e->deferred = false;
        e->texture = e->device->CreateTextureFromFile(e->path, 0);
        if (!e->texture) e->device = nullptr;
    }
    return e->texture;
}

HRESULT_T TextureRegistry::InvalidateAll() {
    for (auto& e : entries_) Release(e);
    return kOk;
}

HRESULT_T TextureRegistry::Destroy(const std::string& name) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (SameIgnoringCase(it->name, name)) {
            Release(*it);
            entries_.erase(it);
            return kOk;
        }
    return kFail;
}

}  // namespace lumora
