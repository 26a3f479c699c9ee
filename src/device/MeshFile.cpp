/*
 * Draws a tree of frames and their meshes through a RenderDevice, and turns the same data into
 * bytes and back. Draw saves the device state it will change, runs DrawPass for opaque meshes and,
 * if needed, again for translucent ones, then puts the state back. EncodeMeshFile writes through
 * Writer and DecodeMeshFile reads through Reader in the same field order, so a change on one side
 * needs the same change on the other. The decoder checks references between the parts and leaves
 * its output empty on failure.
 */
#include "device/MeshFile.h"

#include <atomic>

#include "device/TextureRegistry.h"

#include <cstring>

namespace lumora {

// Counts up before returning, so the first key is 1; GeometryKeySlot relies on this, since it
// takes 0 to mean that no key has been made yet. The atomic counter keeps keys distinct across
// threads.
uint64_t NewGeometryKey() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

bool Mesh::HasTranslucentMaterial() const {
    for (const auto& m : materials)
        if (m.IsTranslucent()) return true;
    return false;
}

// Multiplies on the right while climbing: frame 2 with parent 0 gives frames[2].transform *
// frames[0].transform. The climb ends at parent -1 or at an index outside the array. Parents must
// stand before their children, since a cycle of parents would never end.
Matrix MeshFile::FrameToRoot(size_t frame) const {
    Matrix m;
    for (int f = static_cast<int>(frame); f >= 0 && f < static_cast<int>(frames.size());
         f = frames[f].parent)
        m = m * frames[f].transform;
    return m;
}

// One translucent material puts the whole mesh in the translucent pass, so a mesh's subsets are
// not split between the two passes.
HRESULT_T MeshFile::DrawPass(RenderDevice& device, const TextureRegistry& textures,
                             const Matrix& base, bool translucent) const {
    HRESULT_T result = kOk;
    for (size_t f = 0; f < frames.size(); ++f) {
        const MeshFrame& frame = frames[f];
        bool worldSet = false;
        for (uint32_t meshIndex : frame.meshes) {
            if (meshIndex >= meshes.size()) continue;
            const Mesh& mesh = meshes[meshIndex];
            if (mesh.HasTranslucentMaterial() != translucent || mesh.vertices.empty()) continue;
            // Set only once the frame has a mesh with vertices for this pass, so other frames cost
            // no device call. A failure ends the pass, because the meshes would otherwise be drawn
            // with the wrong placement.
            if (!worldSet) {
                HRESULT_T r = device.SetTransform(TransformType::World, FrameToRoot(f) * base);
                if (r < 0) return r;
                worldSet = true;
            }
            for (const MeshSubset& s : mesh.subsets) {
                if (s.indexCount == 0 || s.firstIndex + s.indexCount > mesh.indices.size()) continue;
                if (s.material < mesh.materials.size()) {
                    const MeshMaterial& mat = mesh.materials[s.material];
                    device.SetMaterial(mat.material);
                    device.SetTexture(mat.textureName.empty() ? 0 : textures.Find(mat.textureName));
                } else {
                    // The material already in force on the device stays; only the texture is
                    // switched off.
                    device.SetTexture(0);
                }
                // Describes the mesh's whole arrays and passes the subset's range separately, so
                // all subsets of a mesh share one key.
                StaticGeometry geometry;
                geometry.key = mesh.geometryKey.Get();
                geometry.layout = VertexLayout::Mesh;
                geometry.vertices = mesh.vertices.data();
                geometry.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
                geometry.indices = mesh.indices.data();
                geometry.indexCount = static_cast<uint32_t>(mesh.indices.size());
                HRESULT_T r = device.DrawStaticPrimitive(geometry, s.firstIndex, s.indexCount);
                // A failed draw does not stop the remaining ones; the first failure is kept for
                // the caller.
                if (r < 0 && result == kOk) result = r;
            }
        }
    }
    return result;
}

HRESULT_T MeshFile::Draw(RenderDevice& device, const TextureRegistry& textures) const {
    // Keep what drawing changes, to put it back afterwards.
    Matrix world;
    HRESULT_T r = device.GetTransform(TransformType::World, world);
    if (r < 0) return r;
    // From here on a failed query does not stop the draw. The initial values are what gets
    // restored if a query writes nothing, while the material is put back only if it was read.
    TextureHandle texture = 0;
    device.GetTexture(texture);
    Material material;
    bool haveMaterial = device.GetMaterial(material) >= 0;
    uint32_t blend = 0, src = BlendOne, dst = BlendZero;
    device.GetRenderState(RenderState::AlphaBlendEnable, blend);
    device.GetRenderState(RenderState::SrcBlend, src);
    device.GetRenderState(RenderState::DestBlend, dst);

    HRESULT_T result = DrawPass(device, textures, world, false);

    bool anyTranslucent = false;
    for (const auto& m : meshes) anyTranslucent = anyTranslucent || m.HasTranslucentMaterial();
    // The blend states change only around this pass; the opaque pass runs with whatever blending
    // the caller has set.
    if (anyTranslucent) {
        device.SetRenderState(RenderState::AlphaBlendEnable, 1);
        device.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
        device.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
        HRESULT_T t = DrawPass(device, textures, world, true);
        if (result == kOk) result = t;
        device.SetRenderState(RenderState::AlphaBlendEnable, blend);
        device.SetRenderState(RenderState::SrcBlend, src);
        device.SetRenderState(RenderState::DestBlend, dst);
    }

    // Reached even after a failed pass, so a frame's matrix does not stay behind as the caller's
    // world transform.
    device.SetTransform(TransformType::World, world);
    device.SetTexture(texture);
    if (haveMaterial) device.SetMaterial(material);
    return result;
}

namespace {

constexpr char kMeshMagic[8] = {'L', 'M', 'S', 'H', 'x', '0', '0', '1'};
// A 16-bit index reaches 0 to 65535, so further vertices could not be addressed.
constexpr size_t kMaxMeshVertices = 65536;

class Writer {
public:
    void Bytes(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
    // Low byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
    void U32(uint32_t v) {
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        Bytes(b, 4);
    }
    void F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    // The length goes first and no terminator follows, so a string may hold zero bytes.
    void Text(const std::string& s) {
        U32(static_cast<uint32_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    void Colour(const ColorValue& c) {
        F32(c.r);
        F32(c.g);
        F32(c.b);
        F32(c.a);
    }
    std::string out;
};

// Walks the bytes without copying them, so the string given must outlive the Reader. p_ and left_
// have to move together, as the bounds checks look at left_ alone.
class Reader {
public:
    explicit Reader(const std::string& s) : p_(s.data()), left_(s.size()) {}
    bool Bytes(void* dst, size_t n) {
        // Tested before anything moves, so a read that is too long leaves the position and the
        // destination as they were.
        if (n > left_) return false;
        if (n) std::memcpy(dst, p_, n);
        p_ += n;
        left_ -= n;
        return true;
    }
    bool U32(uint32_t& v) {
        unsigned char b[4];
        if (!Bytes(b, 4)) return false;
        // Each byte is widened to uint32_t before its shift; as an int, a top byte of 128 or more
        // would be shifted into the sign bit.
        v = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
        return true;
    }
    bool F32(float& f) {
        uint32_t v;
        if (!U32(v)) return false;
        std::memcpy(&f, &v, 4);
        return true;
    }
    // A count of items each at least itemBytes long: never more than the bytes left hold,
    // so a lying count cannot make the game reserve memory.
    bool Count(uint32_t& n, size_t itemBytes) { return U32(n) && n <= left_ / itemBytes; }
    bool Text(std::string& s) {
        uint32_t n;
        // At one byte per item, Count limits n to the bytes left, so the copy below stays inside
        // the input.
        if (!Count(n, 1)) return false;
        s.assign(p_, n);
        p_ += n;
        left_ -= n;
        return true;
    }
    bool Colour(ColorValue& c) { return F32(c.r) && F32(c.g) && F32(c.b) && F32(c.a); }
    bool AtEnd() const { return left_ == 0; }

private:
    const char* p_;
    size_t left_;
};

// Vertices are read before indices and materials before subsets, because each later part is
// checked against the size of the earlier one. On failure the mesh is left partly filled and the
// caller drops it.
bool DecodeMesh(Reader& r, Mesh& mesh) {
    uint32_t n;
    if (!r.Text(mesh.name)) return false;
    // The file holds eight floats per vertex; sizeof(MeshVertex) is the right measure only while
    // the struct holds nothing else.
    if (!r.Count(n, sizeof(MeshVertex)) || n > kMaxMeshVertices) return false;
    mesh.vertices.resize(n);
    for (MeshVertex& v : mesh.vertices)
        if (!(r.F32(v.x) && r.F32(v.y) && r.F32(v.z) && r.F32(v.nx) && r.F32(v.ny) && r.F32(v.nz) &&
              r.F32(v.u) && r.F32(v.v)))
            return false;
    if (!r.Count(n, 2)) return false;
    mesh.indices.resize(n);
    for (uint16_t& i : mesh.indices) {
        unsigned char b[2];
        if (!r.Bytes(b, 2)) return false;
        i = static_cast<uint16_t>(b[0] | b[1] << 8);
        if (i >= mesh.vertices.size()) return false;
    }
    // Four bytes is a loose minimum for a material, so the real limit here is kMaxMeshMaterials.
    if (!r.Count(n, 4) || n > kMaxMeshMaterials) return false;
    mesh.materials.resize(n);
    for (MeshMaterial& m : mesh.materials)
        if (!(r.Colour(m.material.diffuse) && r.Colour(m.material.ambient) && r.Colour(m.material.specular) &&
              r.Colour(m.material.emissive) && r.F32(m.material.power) && r.Text(m.textureName)))
            return false;
    if (!r.Count(n, 12)) return false;
    mesh.subsets.resize(n);
    for (MeshSubset& s : mesh.subsets) {
        if (!(r.U32(s.material) && r.U32(s.firstIndex) && r.U32(s.indexCount))) return false;
        // The start is checked first so that the subtraction cannot wrap. With 6 indices and
        // firstIndex 4, two remain, so an indexCount of 3 is refused.
        if (s.material >= mesh.materials.size() || s.firstIndex > mesh.indices.size() ||
            s.indexCount > mesh.indices.size() - s.firstIndex)
            return false;
    }
    return true;
}

}  // namespace

// Checks no limits itself: a mesh with 17 materials is written, but DecodeMeshFile refuses it.
std::string EncodeMeshFile(const MeshFile& file) {
    Writer w;
    w.Bytes(kMeshMagic, sizeof kMeshMagic);
    w.U32(static_cast<uint32_t>(file.frames.size()));
    for (const MeshFrame& f : file.frames) {
        w.Text(f.name);
        for (const auto& row : f.transform.m)
            for (float v : row) w.F32(v);
        // A root's -1 is written as 0xFFFFFFFF and becomes -1 again when decoded.
        w.U32(static_cast<uint32_t>(f.parent));
        w.U32(static_cast<uint32_t>(f.meshes.size()));
        for (uint32_t m : f.meshes) w.U32(m);
    }
    w.U32(static_cast<uint32_t>(file.meshes.size()));
    for (const Mesh& mesh : file.meshes) {
        w.Text(mesh.name);
        w.U32(static_cast<uint32_t>(mesh.vertices.size()));
        for (const MeshVertex& v : mesh.vertices)
            for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v}) w.F32(f);
        w.U32(static_cast<uint32_t>(mesh.indices.size()));
        for (uint16_t i : mesh.indices) {
            unsigned char b[2] = {static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8)};
            w.Bytes(b, 2);
        }
        w.U32(static_cast<uint32_t>(mesh.materials.size()));
        for (const MeshMaterial& m : mesh.materials) {
            w.Colour(m.material.diffuse);
            w.Colour(m.material.ambient);
            w.Colour(m.material.specular);
            w.Colour(m.material.emissive);
            w.F32(m.material.power);
            w.Text(m.textureName);
        }
        w.U32(static_cast<uint32_t>(mesh.subsets.size()));
        for (const MeshSubset& s : mesh.subsets) {
            w.U32(s.material);
            w.U32(s.firstIndex);
            w.U32(s.indexCount);
        }
    }
    // Returning a member would copy it, since only whole local objects are moved out implicitly.
    return std::move(w.out);
}

bool DecodeMeshFile(const std::string& bytes, MeshFile& out) {
    out.Clear();
    Reader r(bytes);
    char magic[sizeof kMeshMagic];
    uint32_t frames = 0, meshes = 0;
    // The smallest frame takes 76 bytes: 4 for the name's length, 64 for the matrix, and 8 for the
    // parent and the mesh count.
    bool ok = r.Bytes(magic, sizeof magic) && std::memcmp(magic, kMeshMagic, sizeof magic) == 0 &&
              r.Count(frames, 4 + 64 + 8);
    // Frames come before meshes in the bytes, so their mesh references are collected here and
    // checked once the meshes have been read.
    std::vector<uint32_t> meshRefs;
    for (uint32_t f = 0; ok && f < frames; ++f) {
        MeshFrame frame;
        uint32_t parent = 0, count = 0;
        ok = r.Text(frame.name);
        for (auto& row : frame.transform.m)
            for (float& v : row) ok = ok && r.F32(v);
        ok = ok && r.U32(parent) && r.Count(count, 4);
        frame.parent = static_cast<int32_t>(parent);
        // A frame's parent comes before it; -1 marks a root.
        ok = ok && frame.parent >= -1 && frame.parent < static_cast<int>(f);
        for (uint32_t k = 0; ok && k < count; ++k) {
            uint32_t m = 0;
            ok = r.U32(m);
            frame.meshes.push_back(m);
            meshRefs.push_back(m);
        }
        if (ok) out.frames.push_back(std::move(frame));
    }
    // The smallest mesh is five zero counts, 20 bytes: name length, vertices, indices, materials
    // and subsets.
    ok = ok && r.Count(meshes, 4 * 5);
    for (uint32_t m = 0; ok && m < meshes; ++m) {
        Mesh mesh;
        ok = DecodeMesh(r, mesh);
        if (ok) out.meshes.push_back(std::move(mesh));
    }
    for (uint32_t m : meshRefs) ok = ok && m < out.meshes.size();
    // Bytes left over after the last mesh make the whole input invalid.
    ok = ok && r.AtEnd();
    if (!ok) out.Clear();
    return ok;
}

}  // namespace lumora
