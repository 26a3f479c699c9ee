// The meshes of the scene and the textures their materials name.
//
// Every 3D object is a .x mesh file from "Graphics\": the glass, the two bonus objects and
// one cell mesh per block type and colour. The registry loads them all once at start and
// finds them again by file name. The textures the meshes' materials name are loaded into
// the mesh-texture registry for each rendering device. CellMeshes maps the seven cell
// colours to the meshes of the block type chosen in the options.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/RenderDevice.h"
#include "files/Options.h"  // the default block type
#include "system/GameFiles.h"  // the mesh names and the block types

namespace lumora {

class MeshFile;
class TextureRegistry;

// Reads one mesh file named as the game names it ("Graphics\\glass.x") into out.
using MeshFileLoader = std::function<bool(const std::string& gamePath, MeshFile& out)>;

// Names of the files of a game folder ("Graphics\\") whose extension matches ext (".x")
// ignoring letter case, as the Windows file search would find them, sorted by name so that
// the order is the same on every machine. Empty when the folder does not exist.
std::vector<std::string> ListGameFolder(const char* folder, const char* ext);

class MeshRegistry {
public:
    static constexpr unsigned kCapacity = 100;
    static constexpr unsigned kNameBytes = 255;  // a name holds at most 254 characters

    explicit MeshRegistry(MeshFileLoader loader);
    ~MeshRegistry();
    MeshRegistry(const MeshRegistry&) = delete;
    MeshRegistry& operator=(const MeshRegistry&) = delete;

    // Empties the registry, then loads every "*.x" file of the folder (ending with a
    // backslash) in name order; files that fail, and those beyond the 100th, are skipped.
    void LoadMeshFolder(const char* folder);
    // Loads folder + name into the next entry. Fails when the registry is full, the name
    // does not fit its slot or the loader fails; nothing is registered then.
    HRESULT_T LoadMesh(const char* folder, const char* name);
    // The mesh of the first entry whose name equals name byte for byte; null if none.
    MeshFile* FindMesh(const char* name) const;
    // Draws the mesh with the current world transform and no stage-0 texture bound before
    // it (its materials bind their own). Fails, drawing nothing, for a null mesh.
    HRESULT_T DrawMesh(RenderDevice& device, TextureRegistry& textures, MeshFile* mesh) const;
    // Destroys every mesh; the registry is empty afterwards.
    void FreeMeshes();
    // True when a material of a loaded mesh names the texture, compared ignoring letter case.
    bool NamesTexture(const std::string& name) const;

    unsigned Count() const { return count_; }
    const char* Name(unsigned i) const { return names_[i].data(); }

private:
    MeshFileLoader loader_;
    std::array<std::array<char, kNameBytes>, kCapacity> names_{};
    std::array<std::unique_ptr<MeshFile>, kCapacity> meshes_;
    unsigned count_ = 0;
};

// The texture files LoadMeshTextures put into the mesh-texture registry, so that they can
// be taken out again; the textures themselves belong to that registry.
class MeshTextures {
public:
    // Loads every "*.bmp" and then every "*.tga" file of the folder into the registry under
    // its bare file name; files that cannot be created or restored are skipped. Every file
    // loaded is recorded (there is no fixed limit, so none can be left behind unrecorded).
    // With loadNow given, only the files it accepts go into the device at once; the others
    // are deferred to their first lookup (TextureRegistry::Defer), so that pictures no mesh
    // draws take no memory, and are recorded as loaded.
    void LoadMeshTextures(RenderDevice& device, TextureRegistry& textures, const char* folder,
                          const std::function<bool(const std::string&)>& loadNow = {});
    // Invalidates the registry's device surfaces and destroys every recorded texture in
    // list order. Returns the combined result (negative when any step failed).
    HRESULT_T UnloadMeshTextures(TextureRegistry& textures);

    const std::vector<std::string>& Names() const { return names_; }

private:
    std::vector<std::string> names_;
};

// Cell meshes by colour 0..6; entries point into the MeshRegistry and own nothing.
struct CellMeshes {
    std::array<MeshFile*, 7> mesh{};
    std::array<MeshFile*, 7> mark{};  // the colour marks ("Colour marks"), any block type

    // The colour mark of a cell colour; null as ForColour.
    MeshFile* MarkFor(int colour) const {
        return (colour >= 0 && colour < 7) ? mark[colour] : nullptr;
    }

    // The mesh of a cell colour; null for a colour outside 0..6 or a mesh not loaded.
    MeshFile* ForColour(int colour) const {
        return (colour >= 0 && colour < 7) ? mesh[colour] : nullptr;
    }
};

// kBlockTypes and the cell mesh names (CellMeshName) are the game folder's, in GameFiles.h.
constexpr int kDefaultBlocksType = static_cast<int>(OptionRowOf(Option::BlocksType).fallback);

// The block type a stored setting stands for: the setting itself when it is one of the
// five types 0..4, otherwise the default type, so a damaged config.ini still shows cells.
int EffectiveBlocksType(int blocksType);


// Points every colour at the cell mesh of the block type (see EffectiveBlocksType).
void SelectCellMeshes(CellMeshes& cells, const MeshRegistry& meshes, int blocksType);

}  // namespace lumora
