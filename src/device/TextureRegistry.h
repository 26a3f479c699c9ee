// The framework's registry of mesh textures. A texture is created under its bare file
// name, read from the registry's texture folder at that moment ("Graphics\\" by default),
// and restored for a device, which loads it there. Lookups ignore letter case, as the
// meshes' materials name their textures in any case. Invalidating releases the device
// textures but keeps the entries, so that a rebuilt device can restore them again.
#pragma once

#include <string>
#include <vector>

#include "device/RenderDevice.h"

namespace lumora {

class TextureRegistry {
public:
    TextureRegistry() = default;
    ~TextureRegistry();
    TextureRegistry(const TextureRegistry&) = delete;
    TextureRegistry& operator=(const TextureRegistry&) = delete;

    // Folder that the following creations read from; it ends with a backslash or is empty.
    void SetTextureFolder(const std::string& folder) { folder_ = folder; }
    const std::string& TextureFolder() const { return folder_; }

    // Registers a texture under its bare file name, to be read from folder + name.
    // prefer32Bit is the creation's pixel-format wish (the device always loads 32-bit RGBA).
    // Fails for an empty name; a name already registered is kept and succeeds.
    HRESULT_T CreateTextureFromFile(const std::string& name, bool prefer32Bit = true);
    // Loads the named texture into the device (releasing a previous load); fails when the
    // name is unknown or the device cannot read the file.
    HRESULT_T Restore(const std::string& name, RenderDevice& device);
    // Like Restore, but the device loads the file only when Find first asks for the name: a
    // texture nothing looks up costs no memory. Fails when the name is unknown. A file the
    // device cannot read then shows as no texture, as an unregistered name does.
    HRESULT_T Defer(const std::string& name, RenderDevice& device);
    // Restores every entry; the result is the last failure, or success.
    HRESULT_T RestoreAll(RenderDevice& device);
    // The device texture of a name compared ignoring letter case; 0 when unknown or not restored.
    // A deferred texture is loaded here, on the first lookup.
    TextureHandle Find(const std::string& name) const;
    // Releases every device texture; the entries stay.
    HRESULT_T InvalidateAll();
    // Releases and removes one entry; fails when the name is unknown.
    HRESULT_T Destroy(const std::string& name);
    // Number of entries.
    size_t Count() const { return entries_.size(); }

private:
    struct Entry {
        std::string name;  // bare file name as created
        std::string path;  // folder + name at creation
        TextureHandle texture = 0;
        RenderDevice* device = nullptr;  // the device holding texture, or to load it into
        bool deferred = false;           // device set, loaded by the first Find
    };
    Entry* FindEntry(const std::string& name);
    const Entry* FindEntry(const std::string& name) const;
    static void Release(Entry& e);

    std::string folder_ = "Graphics\\";
    mutable std::vector<Entry> entries_;  // Find loads deferred textures
};

}  // namespace lumora
