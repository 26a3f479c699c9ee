// The game's mesh-file object: what a DirectX .x file holds, as plain data. Frames form
// a tree (stored parent first) and carry their matrices; meshes carry MeshVertex arrays,
// 16-bit triangle-list indices and up to 16 materials, with subsets naming which index
// range uses which material. Drawing applies the frame matrices on top of the current
// world transform; see Draw.
#pragma once

#include <string>
#include <vector>

#include "device/RenderDevice.h"

namespace lumora {

class TextureRegistry;

constexpr size_t kMaxMeshMaterials = 16;

struct MeshMaterial {
    Material material;
    std::string textureName;  // bare file name, "" for none
    bool IsTranslucent() const { return material.diffuse.a < 1.0f; }
};

// A run of triangles drawn with one material.
struct MeshSubset {
    uint32_t material = 0;     // index into the mesh's materials
    uint32_t firstIndex = 0;   // into the mesh's indices
    uint32_t indexCount = 0;
};

// The key a mesh's geometry goes to the device under: made on first draw; a copy of the mesh
// starts without one, since its arrays live elsewhere.
class GeometryKeySlot {
public:
    GeometryKeySlot() = default;
    GeometryKeySlot(const GeometryKeySlot&) {}
    GeometryKeySlot& operator=(const GeometryKeySlot&) {
        key_ = 0;
        return *this;
    }
    uint64_t Get() const {
        if (key_ == 0) key_ = NewGeometryKey();
        return key_;
    }
    // After the arrays' contents were changed in place.
    void Renew() { key_ = 0; }

private:
    mutable uint64_t key_ = 0;
};

// Once drawn, a mesh's vertices and indices are taken to stay as they are while they live
// where they are; code that changes them in place calls geometryKey.Renew().
struct Mesh {
    std::string name;
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  // triangle list
    std::vector<MeshMaterial> materials;  // at most kMaxMeshMaterials
    std::vector<MeshSubset> subsets;
    GeometryKeySlot geometryKey;
    // True when any material has a diffuse alpha below 1.
    bool HasTranslucentMaterial() const;
};

struct MeshFrame {
    std::string name;
    Matrix transform;          // relative to the parent frame
    int parent = -1;           // index of the parent frame, -1 for a root
    std::vector<uint32_t> meshes;  // indices into MeshFile::meshes
};

class MeshFile {
public:
    std::vector<MeshFrame> frames;  // parents always come before their children
    std::vector<Mesh> meshes;

    void Clear() {
        frames.clear();
        meshes.clear();
    }
    bool Empty() const { return meshes.empty(); }

    // The product of a frame's matrices from itself up to its root (its own first), i.e.
    // its placement relative to the world transform the file is drawn with.
    Matrix FrameToRoot(size_t frame) const;

    // Draws on top of the current world transform: first every mesh whose materials are
    // all opaque, then, with alpha blending source alpha / inverse source alpha, every mesh
    // with a translucent material. Each subset gets its material and the registry's texture
    // of its texture name (none when not found). Afterwards the world transform, texture,
    // material and the three blend states are as they were. Returns the first failure.
    HRESULT_T Draw(RenderDevice& device, const TextureRegistry& textures) const;

private:
    HRESULT_T DrawPass(RenderDevice& device, const TextureRegistry& textures, const Matrix& base,
                       bool translucent) const;
};

// The mesh file as a flat run of bytes (little-endian counts and floats), for handing a
// mesh from the import process to the game.
std::string EncodeMeshFile(const MeshFile& mesh);

// Reads what EncodeMeshFile wrote. The bytes come from a process that read an untrusted
// file, so everything is checked: counts against the bytes left, frame parents before
// their children, mesh and material references in range, every index inside its mesh's
// vertices, every subset inside its mesh's indices, at most 65536 vertices and
// kMaxMeshMaterials materials a mesh. False (out cleared) for anything else.
bool DecodeMeshFile(const std::string& bytes, MeshFile& out);

}  // namespace lumora
