// Mesh textures in the registry and the drawing order and state handling of a mesh file.
#include <gtest/gtest.h>

#include "device/MeshFile.h"
#include "device/RecordingDevice.h"
#include "device/TextureRegistry.h"

using namespace lumora;

TEST(TextureRegistry, CreatesFromItsFolderFindsIgnoringCaseAndRestoresAfterInvalidate) {
    RecordingDevice dev;
    TextureRegistry reg;
    EXPECT_EQ(reg.TextureFolder(), "Graphics\\");
    reg.SetTextureFolder("Graphics\\");
    ASSERT_EQ(reg.CreateTextureFromFile("cell_a.bmp"), kOk);
    ASSERT_EQ(reg.CreateTextureFromFile("glass.tga"), kOk);
    reg.SetTextureFolder("");  // the folder counts at creation, not at restore
    EXPECT_EQ(reg.Find("CELL_A.BMP"), 0u);  // created but not restored yet
    ASSERT_EQ(reg.Restore("cell_a.bmp", dev), kOk);
    ASSERT_EQ(reg.Restore("GLASS.TGA", dev), kOk);
    ASSERT_NE(dev.Texture(reg.Find("Cell_A.bmp")), nullptr);
    EXPECT_EQ(dev.Texture(reg.Find("Cell_A.bmp"))->path, "Graphics\\cell_a.bmp");
    ASSERT_NE(dev.Texture(reg.Find("glass.TGA")), nullptr);
    EXPECT_EQ(dev.Texture(reg.Find("glass.TGA"))->path, "Graphics\\glass.tga");
    EXPECT_EQ(reg.Find("other.bmp"), 0u);

    ASSERT_EQ(reg.InvalidateAll(), kOk);
    EXPECT_EQ(dev.LiveTextureCount(), 0u);
    EXPECT_EQ(reg.Find("cell_a.bmp"), 0u);
    EXPECT_EQ(reg.Count(), 2u);
    EXPECT_EQ(reg.RestoreAll(dev), kOk);
    EXPECT_NE(reg.Find("cell_a.bmp"), 0u);
    EXPECT_EQ(dev.LiveTextureCount(), 2u);

    ASSERT_EQ(reg.Destroy("CELL_A.bmp"), kOk);
    EXPECT_EQ(reg.Count(), 1u);
    EXPECT_EQ(dev.LiveTextureCount(), 1u);
    EXPECT_LT(reg.Destroy("cell_a.bmp"), 0);
}

TEST(TextureRegistry, FailsForUnknownNamesAndUnreadableFiles) {
    RecordingDevice dev;
    dev.FailTexturePath("Graphics\\broken.bmp");
    TextureRegistry reg;
    EXPECT_LT(reg.CreateTextureFromFile(""), 0);
    EXPECT_LT(reg.Restore("never.bmp", dev), 0);
    ASSERT_EQ(reg.CreateTextureFromFile("broken.bmp"), kOk);
    EXPECT_LT(reg.Restore("broken.bmp", dev), 0);
    EXPECT_EQ(reg.Find("broken.bmp"), 0u);
    // Restoring twice does not leak the first device texture.
    ASSERT_EQ(reg.CreateTextureFromFile("ok.bmp"), kOk);
    reg.Restore("ok.bmp", dev);
    reg.Restore("ok.bmp", dev);
    EXPECT_EQ(dev.LiveTextureCount(), 1u);
}

// A deferred texture goes into the device at its first lookup, once, and only then; a file the
// device cannot read shows as no texture and is not tried again.
TEST(TextureRegistry, DeferredTextureLoadsAtItsFirstLookupOnly) {
    RecordingDevice dev;
    dev.FailTexturePath("Graphics\\broken.bmp");
    TextureRegistry reg;
    EXPECT_LT(reg.Defer("never.bmp", dev), 0);
    for (const char* name : {"late.bmp", "broken.bmp", "unused.tga"}) ASSERT_EQ(reg.CreateTextureFromFile(name), kOk);
    for (const char* name : {"late.bmp", "broken.bmp", "unused.tga"}) ASSERT_EQ(reg.Defer(name, dev), kOk);
    EXPECT_EQ(dev.LiveTextureCount(), 0u);

    const TextureHandle late = reg.Find("LATE.BMP");
    ASSERT_NE(dev.Texture(late), nullptr);
    EXPECT_EQ(dev.Texture(late)->path, "Graphics\\late.bmp");
    EXPECT_EQ(dev.Texture(late)->mipLevels, 0u);  // the whole chain, as Restore asks
    EXPECT_EQ(reg.Find("late.bmp"), late);
    EXPECT_EQ(reg.Find("broken.bmp"), 0u);
    EXPECT_EQ(reg.Find("broken.bmp"), 0u);
    EXPECT_EQ(dev.LiveTextureCount(), 1u);  // unused.tga was never looked up

    // Invalidating drops what is deferred as well: nothing loads into a device that is gone.
    ASSERT_EQ(reg.Defer("unused.tga", dev), kOk);
    ASSERT_EQ(reg.InvalidateAll(), kOk);
    EXPECT_EQ(reg.Find("unused.tga"), 0u);
    EXPECT_EQ(dev.LiveTextureCount(), 0u);
    EXPECT_EQ(reg.Count(), 3u);
}

namespace {

Mesh Triangle(const char* name, float alpha, const char* texture) {
    Mesh m;
    m.name = name;
    m.vertices = {{0, 0, 0, 0, 0, -1, 0, 0}, {0, 1, 0, 0, 0, -1, 0, 1}, {1, 0, 0, 0, 0, -1, 1, 0}};
    m.indices = {0, 1, 2};
    MeshMaterial mat;
    mat.material.diffuse = {1, 0, 0, alpha};
    mat.material.ambient = mat.material.diffuse;
    mat.textureName = texture;
    m.materials = {mat};
    m.subsets = {{0, 0, 3}};
    return m;
}

// Root frame translated by (0, 0, 10) holding the translucent mesh first, with a child
// frame scaled by 2 holding the opaque one.
MeshFile TwoFrameFile() {
    MeshFile f;
    f.meshes.push_back(Triangle("glassy", 0.5f, "GLASS.TGA"));
    f.meshes.push_back(Triangle("solid", 1.0f, "nowhere.bmp"));
    MeshFrame root;
    root.name = "root";
    root.transform = Translation(0, 0, 10);
    root.meshes = {0};
    MeshFrame child;
    child.name = "child";
    child.transform = Scaling(2, 2, 2);
    child.parent = 0;
    child.meshes = {1};
    f.frames = {root, child};
    return f;
}

}  // namespace

TEST(MeshFile, DrawsOpaqueMeshesFirstThenTranslucentOnesBlendedOnTopOfTheWorld) {
    RecordingDevice dev;
    TextureRegistry reg;
    reg.CreateTextureFromFile("glass.tga");
    reg.Restore("glass.tga", dev);
    MeshFile file = TwoFrameFile();

    Matrix world = Translation(1, 2, 3);
    dev.SetTransform(TransformType::World, world);
    ASSERT_EQ(file.Draw(dev, reg), kOk);

    ASSERT_EQ(dev.Draws().size(), 2u);
    const DrawRecord& opaque = dev.Draws()[0];
    const DrawRecord& glassy = dev.Draws()[1];
    // The child frame's matrix, then its parent's, then the world in force.
    EXPECT_EQ(opaque.state.world, Scaling(2, 2, 2) * Translation(0, 0, 10) * world);
    EXPECT_EQ(opaque.state.Get(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(opaque.state.texture, 0u);  // its texture is not in the registry
    EXPECT_EQ(glassy.state.world, Translation(0, 0, 10) * world);
    EXPECT_EQ(glassy.state.Get(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(glassy.state.Get(RenderState::SrcBlend), BlendSrcAlpha);
    EXPECT_EQ(glassy.state.Get(RenderState::DestBlend), BlendInvSrcAlpha);
    EXPECT_EQ(glassy.state.texture, reg.Find("glass.tga"));
    EXPECT_FLOAT_EQ(glassy.state.material.diffuse.a, 0.5f);
}

TEST(MeshFile, PutsBackWorldTextureMaterialAndBlendStates) {
    RecordingDevice dev;
    TextureRegistry reg;
    MeshFile file = TwoFrameFile();
    Material before;
    before.diffuse = {0.25f, 0.5f, 0.75f, 1};
    dev.SetMaterial(before);
    dev.SetTexture(42);
    dev.SetRenderState(RenderState::AlphaBlendEnable, 1);
    dev.SetRenderState(RenderState::SrcBlend, BlendOne);
    dev.SetRenderState(RenderState::DestBlend, BlendInvSrcColor);
    Matrix world = RotationX(0.3f);
    dev.SetTransform(TransformType::World, world);

    ASSERT_EQ(file.Draw(dev, reg), kOk);
    const DeviceState& s = dev.State();
    EXPECT_EQ(s.world, world);
    EXPECT_EQ(s.texture, 42u);
    EXPECT_FLOAT_EQ(s.material.diffuse.b, 0.75f);
    EXPECT_EQ(s.Get(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(s.Get(RenderState::SrcBlend), BlendOne);
    EXPECT_EQ(s.Get(RenderState::DestBlend), BlendInvSrcColor);
}

TEST(MeshFile, ReportsAFailedDrawAndStillRestores) {
    RecordingDevice dev;
    TextureRegistry reg;
    MeshFile file = TwoFrameFile();
    dev.SetFailure(CallKind::DrawIndexedPrimitive, true);
    EXPECT_LT(file.Draw(dev, reg), 0);
    EXPECT_EQ(dev.State().world, Matrix::Identity());
    EXPECT_EQ(dev.State().Get(RenderState::AlphaBlendEnable), 0u);
}
