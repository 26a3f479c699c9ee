#include "device/MeshFile.h"

#include <atomic>

#include "device/TextureRegistry.h"

namespace lumora {

uint64_t NewGeometryKey() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

bool Mesh::HasTranslucentMaterial() const {
    for (const auto& m : materials)
        if (m.IsTranslucent()) return true;
    return false;
}

Matrix MeshFile::FrameToRoot(size_t frame) const {
    Matrix m;
    for (int f = static_cast<int>(frame); f >= 0 && f < static_cast<int>(frames.size());
         f = frames[f].parent)
        m = m * frames[f].transform;
    return m;
}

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
                    device.SetTexture(0);
                }
                StaticGeometry geometry;
                geometry.key = mesh.geometryKey.Get();
                geometry.layout = VertexLayout::Mesh;
                geometry.vertices = mesh.vertices.data();
                geometry.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
                geometry.indices = mesh.indices.data();
                geometry.indexCount = static_cast<uint32_t>(mesh.indices.size());
                HRESULT_T r = device.DrawStaticPrimitive(geometry, s.firstIndex, s.indexCount);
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

    device.SetTransform(TransformType::World, world);
    device.SetTexture(texture);
    if (haveMaterial) device.SetMaterial(material);
    return result;
}

}  // namespace lumora
