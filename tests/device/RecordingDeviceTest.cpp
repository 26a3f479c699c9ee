// The recording device keeps calls, state and fake textures the way drawing tests rely on.
#include <gtest/gtest.h>

#include "device/RecordingDevice.h"

using namespace lumora;

// The device is asked before any call is made, so the table holds what it sets up on its own.
// Render states go through the getter, the two texture stage states through State().
TEST(RecordingDevice, StartsWithTheStatesOfAFreshDevice) {
    RecordingDevice dev;
    struct Case { RenderState state; uint32_t value; } cases[] = {
        {RenderState::ZEnable, 1},          {RenderState::ZWriteEnable, 1},
        {RenderState::ZFunc, CmpLessEqual}, {RenderState::Lighting, 1},
        {RenderState::ColorVertex, 1},      {RenderState::SpecularEnable, 0},
        {RenderState::CullMode, CullCCW},   {RenderState::AlphaBlendEnable, 0},
        {RenderState::SrcBlend, BlendOne},  {RenderState::DestBlend, BlendZero},
    };
    for (const auto& c : cases) {
        // Neither 0 nor 1, so for those rows a getter that returns kOk without filling v is
        // caught.
        uint32_t v = 99;
        // A failed read ends the test here, since comparing v would then tell nothing.
        ASSERT_EQ(dev.GetRenderState(c.state, v), kOk);
        EXPECT_EQ(v, c.value) << static_cast<int>(c.state);
    }
    EXPECT_EQ(dev.State().Get(TextureStageState::MipFilter), MipNone);
    EXPECT_EQ(dev.State().Get(TextureStageState::ColorOp), OpModulate);
    Viewport vp;
    ASSERT_EQ(dev.GetViewport(vp), kOk);
    EXPECT_EQ(vp.width, 800u);
    EXPECT_EQ(vp.height, 600u);
}

TEST(RecordingDevice, ReadValuesCanBePutBackAndTransformsRoundTrip) {
    RecordingDevice dev;
    dev.SetRenderState(RenderState::Ambient, 0xFF8C8C8C);
    uint32_t ambient = 0;
    dev.GetRenderState(RenderState::Ambient, ambient);
    // Clearing the state between the read and the write back means the last check can only pass
    // through the saved value, not through the first write.
    dev.SetRenderState(RenderState::Ambient, 0);
    dev.SetRenderState(RenderState::Ambient, ambient);
    EXPECT_EQ(dev.State().Get(RenderState::Ambient), 0xFF8C8C8Cu);

    // World and view differ from each other and from identity, so a device that mixed up its
    // transform slots would fail below. Projection is never set and has to read back as identity.
    Matrix world = RotationY(0.5f) * Translation(1, 2, 3);
    Matrix view = LookAtLH({0, 0, -5}, {0, 0, 22}, {0, 1, 0});
    dev.SetTransform(TransformType::World, world);
    dev.SetTransform(TransformType::View, view);
    Matrix w, v, p;
    dev.GetTransform(TransformType::World, w);
    dev.GetTransform(TransformType::View, v);
    dev.GetTransform(TransformType::Projection, p);
    EXPECT_EQ(w, world);
    EXPECT_EQ(v, view);
    EXPECT_EQ(p, Matrix::Identity());
}

TEST(RecordingDevice, KeepsEveryCallWithItsArgumentsAndEachDrawWithItsState) {
    RecordingDevice dev;
    // The order of these calls is what CallNames() is compared with, and the indices 1 and 3 used
    // on Calls() depend on it: SetTexture comes second, SetRenderState fourth.
    dev.BeginScene();
    dev.SetTexture(7);
    dev.SetTransform(TransformType::World, Translation(-5.5f, 9.5f, 22));
    dev.SetRenderState(RenderState::AlphaBlendEnable, 1);
    // The corners span 800 by 600, shifted by half a pixel. Only the third vertex has its own
    // colour, 0xFF00FF00, so Position(2) and Diffuse(2) show that vertices were read at the right
    // offset.
    ScreenVertex quad[4] = {
        {-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0}, {799.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 1, 0},
        {799.5f, 599.5f, 0, 1, 0xFF00FF00, 0, 1, 1}, {-0.5f, 599.5f, 0, 1, 0xFFFFFFFF, 0, 0, 1}};
    // Two triangles share the corners 0 and 2: six indices over three give the TriangleCount() of
    // 2, while VertexCount() stays 4.
    uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(dev.DrawIndexedPrimitive(VertexLayout::Screen, quad, 4, idx, 6), kOk);
    dev.EndScene();

    EXPECT_EQ(dev.CallNames(), (std::vector<std::string>{"BeginScene", "SetTexture", "SetTransform",
                                                        "SetRenderState", "DrawIndexedPrimitive",
                                                        "EndScene"}));
    EXPECT_EQ(dev.Calls()[1].texture, 7u);
    EXPECT_EQ(dev.Calls()[3].renderState, RenderState::AlphaBlendEnable);
    EXPECT_EQ(dev.Calls()[3].value, 1u);

    ASSERT_EQ(dev.Draws().size(), 1u);
    const DrawRecord& d = dev.Draws()[0];
    // The scene has already ended here, so true means the flag was taken when the draw was made.
    EXPECT_TRUE(d.inScene);
    EXPECT_EQ(d.VertexCount(), 4u);
    EXPECT_EQ(d.TriangleCount(), 2u);
    EXPECT_EQ(d.Position(2).x, 799.5f);
    EXPECT_EQ(d.Diffuse(2), 0xFF00FF00u);
    // Texture, world matrix and blend state come from the snapshot inside the draw record, not
    // from the device's current state.
    EXPECT_EQ(d.state.texture, 7u);
    EXPECT_EQ(d.state.world, Translation(-5.5f, 9.5f, 22));
    EXPECT_EQ(d.state.Get(RenderState::AlphaBlendEnable), 1u);
    // The copy is the device's own: changing the caller's array later changes nothing.
    quad[2].sx = 0;
    EXPECT_EQ(dev.Draws()[0].Position(2).x, 799.5f);
}

TEST(RecordingDevice, RejectsBadTriangleListsAndHonoursInjectedFailures) {
    RecordingDevice dev;
    MeshVertex v[3] = {};
    // Three vertices allow the indices 0 to 2, so the 3 is one too far. The next array has valid
    // indices but only two of them, which make no whole triangle.
    uint16_t outOfRange[3] = {0, 1, 3};
    uint16_t partial[2] = {0, 1};
    EXPECT_LT(dev.DrawIndexedPrimitive(VertexLayout::Mesh, v, 3, outOfRange, 3), 0);
    EXPECT_LT(dev.DrawIndexedPrimitive(VertexLayout::Mesh, v, 3, partial, 2), 0);
    // A rejected draw leaves no draw record, so a drawing test that counts Draws() sees accepted
    // ones only.
    EXPECT_TRUE(dev.Draws().empty());

    dev.SetFailure(CallKind::BeginScene, true);
    EXPECT_LT(dev.BeginScene(), 0);
    // The injected failure also has to keep the scene closed; a code that failed while the scene
    // opened would mislead callers.
    EXPECT_FALSE(dev.InScene());
    dev.SetFailure(CallKind::BeginScene, false);
    EXPECT_EQ(dev.BeginScene(), kOk);
    EXPECT_TRUE(dev.InScene());

    dev.SetFailure(CallKind::SetTransform, true);
    // The matrix is not identity, so the check below would notice if the failing call had stored
    // it.
    EXPECT_LT(dev.SetTransform(TransformType::World, Translation(1, 0, 0)), 0);
    EXPECT_EQ(dev.State().world, Matrix::Identity());  // a failed call changes no state
}

TEST(RecordingDevice, FakeTexturesHaveSettableSizesAndCanFail) {
    RecordingDevice dev;
    dev.SetDefaultTextureSize(64, 32);
    // A size given for a path wins over the default: font01.tga gets 512 by 512, back1.bmp falls
    // back to 64 by 32.
    dev.SetTextureSizeForPath("Graphics\\font01.tga", 512, 512);
    dev.FailTexturePath("Graphics\\missing.bmp");

    TextureHandle a = dev.CreateTextureFromFile("Graphics\\back1.bmp", 5);
    TextureHandle font = dev.CreateTextureFromFile("Graphics\\font01.tga", 5);
    // Handle 0 stands for a failed creation, which is why a real texture must not get it.
    EXPECT_EQ(dev.CreateTextureFromFile("Graphics\\missing.bmp", 5), 0u);
    ASSERT_NE(a, 0u);
    ASSERT_NE(font, a);

    uint32_t w = 0, h = 0;
    dev.GetTextureSize(a, w, h);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 32u);
    dev.GetTextureSize(font, w, h);
    EXPECT_EQ(w, 512u);
    // The new height 256 matches neither the default 32 nor the font's 512 still held in h, so the
    // check proves that this handle was resized and read again.
    dev.SetTextureSize(a, 128, 256);
    dev.GetTextureSize(a, w, h);
    EXPECT_EQ(h, 256u);
    ASSERT_NE(dev.Texture(font), nullptr);
    EXPECT_EQ(dev.Texture(font)->mipLevels, 5u);
    EXPECT_EQ(dev.Texture(font)->path, "Graphics\\font01.tga");

    // The texture is bound first, so that releasing it has a binding to clear.
    dev.SetTexture(a);
    dev.ReleaseTexture(a);
    // Of three creations one was refused and one is now released, which leaves the font.
    EXPECT_EQ(dev.LiveTextureCount(), 1u);
    EXPECT_EQ(dev.State().texture, 0u);  // a released texture is no longer bound
    // w and h still hold 128 and 256 from the read before, so the zeros must have been written by
    // this call for the dead handle.
    dev.GetTextureSize(a, w, h);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);
}

// A draw of static geometry is recorded as the draw from memory of its index range, with the
// key it came under; a range outside the indices fails and draws nothing.
TEST(RecordingDeviceStatic, RecordsTheRangeAsADrawWithItsKey) {
    RecordingDevice dev;
    const MeshVertex v[4] = {{0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 1, 0},
                             {1, 1, 0, 0, 0, 1, 1, 1}, {0, 1, 0, 0, 0, 1, 0, 1}};
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    StaticGeometry g;
    // The key is what ties a recorded call and draw back to this geometry. The next key asked for
    // has to differ, or two meshes could be confused.
    g.key = NewGeometryKey();
    g.vertices = v;
    g.vertexCount = 4;
    g.indices = idx;
    g.indexCount = 6;
    EXPECT_NE(NewGeometryKey(), g.key);
    // With six indices, 3 + 3 = 6 just fits and 3 + 6 = 9 runs past the end. A start of 7 fails
    // even with a count of 0, because the start itself lies outside.
    struct Case { uint32_t first, count; HRESULT_T result; std::vector<uint16_t> drawn; } cases[] = {
        {0, 6, kOk, {0, 1, 2, 0, 2, 3}}, {3, 3, kOk, {0, 2, 3}}, {3, 6, kFail, {}}, {7, 0, kFail, {}}};
    for (const Case& c : cases) {
        // Clearing the log per case keeps the counts of 1 below about this case's call alone.
        dev.ClearLog();
        EXPECT_EQ(dev.DrawStaticPrimitive(g, c.first, c.count), c.result) << c.first;
        // A static draw is logged under the same call kind as a draw from memory, and a refused
        // one is logged too, with its key and result. Only the draw record is missing then.
        ASSERT_EQ(dev.CountOf(CallKind::DrawIndexedPrimitive), 1u) << c.first;
        const RecordedCall call = dev.CallsOf(CallKind::DrawIndexedPrimitive)[0];
        EXPECT_EQ(call.geometryKey, g.key);
        EXPECT_EQ(call.result, c.result);
        if (c.result != kOk) {
            EXPECT_TRUE(dev.Draws().empty());
            continue;
        }
        ASSERT_EQ(dev.Draws().size(), 1u);
        // The record holds just the slice: first 3 and count 3 give idx[3] to idx[5], which are 0,
        // 2, 3.
        EXPECT_EQ(dev.Draws()[0].indices, c.drawn);
        EXPECT_EQ(dev.Draws()[0].geometryKey, g.key);
        // The vertices are kept whole even if the range uses fewer: 0, 2, 3 touches three of them,
        // yet the count stays 4, so the indices need no renumbering.
        EXPECT_EQ(dev.Draws()[0].VertexCount(), 4u);
    }
}
