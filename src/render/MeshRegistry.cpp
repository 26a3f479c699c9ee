/*
 * Turns a game folder into two sets of things to draw with: meshes held in fixed slots and
 * textures registered under their file names. Both start from the same sorted folder listing, and
 * a file that fails is passed over so the rest still load. Meshes are owned here and handed out as
 * plain pointers, which SelectCellMeshes stores per colour; freeing or reloading the meshes leaves
 * those pointers dangling, so the selection has to be made again afterwards. NamesTexture reads
 * the materials of the loaded meshes, so as a filter for LoadMeshTextures it is useful only once
 * the meshes are in.
 */
#include "render/MeshRegistry.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "files/GamePath.h"
#include "files/Log.h"
#include "device/MeshFile.h"
#include "device/TextureRegistry.h"

namespace lumora {

namespace {

bool EndsWithIgnoringCase(const std::string& name, const char* ext) {
    const size_t n = std::strlen(ext);
    // A name that is nothing but the extension, such as ".x", does not count as a match.
    if (name.size() <= n) return false;
    for (size_t i = 0; i < n; ++i) {
        // std::tolower is undefined for negative values, which a plain char above 127 can be,
        // hence the unsigned bytes.
        const unsigned char a = static_cast<unsigned char>(name[name.size() - n + i]);
        const unsigned char b = static_cast<unsigned char>(ext[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> ListGameFolder(const char* folder, const char* ext) {
    std::vector<std::string> names;
    std::error_code ec;
    const std::filesystem::path dir(ResolveGamePath(folder));
    // The error_code overloads report failure through ec instead of throwing, so a missing folder
    // ends the loop before its first pass.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string name = it->path().filename().string();
        if (EndsWithIgnoringCase(name, ext)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

MeshRegistry::MeshRegistry(MeshFileLoader loader) : loader_(std::move(loader)) {}

MeshRegistry::~MeshRegistry() = default;

void MeshRegistry::LoadMeshFolder(const char* folder) {
    FreeMeshes();
    for (const std::string& name : ListGameFolder(folder, ".x")) LoadMesh(folder, name.c_str());
}

HRESULT_T MeshRegistry::LoadMesh(const char* folder, const char* name) {
    if (count_ >= kCapacity || std::strlen(name) >= kNameBytes || !loader_) return kFail;
    // The file is read into a mesh of its own, so a failed load leaves the slot and the count as
    // they were.
    auto mesh = std::make_unique<MeshFile>();
    if (!loader_(std::string(folder) + name, *mesh)) {
        // The mesh is skipped; the scene draws without it.
        char line[kNameBytes + 64];
        std::snprintf(line, sizeof line, "Loading mesh: '%s' ... FAILED", name);
        WriteLog(line);
        return kFail;
    }
    std::snprintf(names_[count_].data(), kNameBytes, "%s", name);
    meshes_[count_] = std::move(mesh);
    ++count_;
    return kOk;
}

// The registry keeps ownership of the result, which is valid until FreeMeshes or the next
// LoadMeshFolder. Letter case counts here, unlike in NamesTexture.
MeshFile* MeshRegistry::FindMesh(const char* name) const {
    for (unsigned i = 0; i < count_; ++i)
        if (std::strcmp(names_[i].data(), name) == 0) return meshes_[i].get();
    return nullptr;
}

HRESULT_T MeshRegistry::DrawMesh(RenderDevice& device, TextureRegistry& textures,
                                 MeshFile* mesh) const {
    if (!mesh) return kFail;
    if (HRESULT_T hr = device.SetTexture(0); hr < 0) return hr;
    return mesh->Draw(device, textures);
}

void MeshRegistry::FreeMeshes() {
    for (unsigned i = 0; i < count_; ++i) {
        meshes_[i].reset();
        names_[i][0] = '\0';
    }
    count_ = 0;
}

bool MeshRegistry::NamesTexture(const std::string& name) const {
    const auto same = [&name](const std::string& other) {
        // The sizes are compared first because std::equal takes its length from other alone and
        // would read past the end of a shorter name.
        return other.size() == name.size() &&
               std::equal(other.begin(), other.end(), name.begin(), [](unsigned char a, unsigned char b) {
                   return std::tolower(a) == std::tolower(b);
               });
    };
    for (unsigned i = 0; i < count_; ++i)
        for (const Mesh& m : meshes_[i]->meshes)
            for (const MeshMaterial& mat : m.materials)
                if (same(mat.textureName)) return true;
    return false;
}

void MeshTextures::LoadMeshTextures(RenderDevice& device, TextureRegistry& textures,
                                    const char* folder,
                                    const std::function<bool(const std::string&)>& loadNow) {
    textures.SetTextureFolder(folder);
    // This forgets the names without destroying their textures, so a second load has to come after
    // UnloadMeshTextures.
    names_.clear();
    for (const char* ext : {".bmp", ".tga"}) {
        for (const std::string& name : ListGameFolder(folder, ext)) {
            if (textures.CreateTextureFromFile(name, true) < 0) continue;
            const bool now = !loadNow || loadNow(name);
            if ((now ? textures.Restore(name, device) : textures.Defer(name, device)) < 0) {
                textures.Destroy(name);  // nothing of an unreadable file stays registered
                continue;
            }
            names_.push_back(name);
        }
    }
    textures.SetTextureFolder("");
}

HRESULT_T MeshTextures::UnloadMeshTextures(TextureRegistry& textures) {
    HRESULT_T result = textures.InvalidateAll();
    // A failure does not stop the loop, and a success never overwrites an earlier failure; of
    // several failures the last is returned.
    for (const std::string& name : names_)
        if (HRESULT_T hr = textures.Destroy(name); hr < 0) result = hr;
    names_.clear();
    return result;
}

int EffectiveBlocksType(int blocksType) {
    return static_cast<int>(OptionInRange(Option::BlocksType, blocksType));
}

void SelectCellMeshes(CellMeshes& cells, const MeshRegistry& meshes, int blocksType) {
    const int type = EffectiveBlocksType(blocksType);
    for (int c = 0; c < 7; ++c) {
        // A mesh that was not loaded leaves a null entry, which DrawMesh answers with a failure.
        cells.mesh[c] = meshes.FindMesh(CellMeshName(type, c).c_str());
        cells.mark[c] = meshes.FindMesh(MarkMeshName(c).c_str());
    }
}

}  // namespace lumora
