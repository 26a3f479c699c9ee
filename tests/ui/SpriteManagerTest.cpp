// The texture registry and sprite drawing of the sprite manager.
#include <gtest/gtest.h>

#include <string>

#include "files/Log.h"
#include "UiTestKit.h"

using namespace lumoratest;

namespace {

// These tests drive CSpriteManager against a fake device, platform and game folder, so no graphics
// hardware is involved. The DrawSprite tests draw one or two quads and read back what the fake
// recorded: the vertices, the states in force at the moment of drawing and those left afterwards.
// The TextureRegistry tests call GetTexture repeatedly and compare handles, load counts and log
// lines to pin down when a file is read, remembered or refused. Nearly every test builds its own
// UiScene, so registry contents and log do not carry over from one to the next.
constexpr const char* kPic = "Graphics\\pic.png";
// The four bytes all differ, so a swapped channel would show up in the vertex comparison.
constexpr uint32_t kColour = 0x80FF2040;

// Reads a state as captured with the quad, not the device's present one. The cast to int lets it
// be compared with plain literals without mixing signed and unsigned.
int RS(const Quad& d, RenderState s) { return static_cast<int>(d.rs(s)); }
int TSS(const Quad& d, TextureStageState s) { return static_cast<int>(d.tss(s)); }

// One row of the parameterised test: the option bits handed to DrawSprite and the screen edges, in
// pixels, expected for them.
struct SpriteCase {
    unsigned options;
    float left, top, right, bottom;
};

class DrawSpriteTest : public ::testing::TestWithParam<SpriteCase> {};

TEST_P(DrawSpriteTest, VerticesAndStates) {
    const SpriteCase c = GetParam();
    UiScene scene;
    scene.device.AddImage(kPic, 256, 64);
    const TextureHandle tex = scene.sprites.GetTexture(kPic);
    ASSERT_NE(tex, 0u);

    // States left by earlier drawing, which the sprite must put back.
    FakeDevice& dev = scene.device;
    // Each value set here differs from what the sprite needs or from what it leaves behind, so a
    // missing set or restore is visible. The clamp addressing and the moved world matrix are there
    // because DrawSprite does not put those two back.
    dev.SetRenderState(RenderState::ZEnable, 1);
    dev.SetRenderState(RenderState::Lighting, 1);
    dev.SetRenderState(RenderState::CullMode, CullNone);
    dev.SetRenderState(RenderState::AlphaBlendEnable, 0);
    dev.SetRenderState(RenderState::SrcBlend, BlendOne);
    dev.SetRenderState(RenderState::DestBlend, BlendInvSrcColor);
    dev.SetTextureStageState(TextureStageState::AddressU, AddressClamp);
    dev.SetTextureStageState(TextureStageState::AddressV, AddressClamp);
    dev.SetTransform(TransformType::World, Translation(1, 2, 3));
    // The states set above must outlive this call, since the checks at the end expect them
    // restored.
    dev.Reset();

    // Position and size are fractions of the client area. With 800 x 600, a centre of 0.5 and size
    // 1.0 give a left edge of 400 - 400 - 0.5 = -0.5 and a right edge of 799.5. At natural size
    // the left edge is 400 - 128 - 0.5 = 271.5 and the top is 300 - 32 - 0.5 = 267.5.
    ASSERT_EQ(scene.sprites.DrawSprite(tex, 0.5f, 0.5f, 1.0f, 1.0f, 0, 0, 1, 1, kColour, c.options),
              kOk);
    ASSERT_EQ(dev.Quads().size(), 1u);
    // A copy of the recorded quad: d answers for the moment of drawing, while dev below answers
    // for the time after it.
    const Quad d = dev.Quads()[0];

    // Four vertices: bottom-left, bottom-right, top-left, top-right; two triangles.
    ASSERT_EQ(d.vertices.size(), 4u);
    const float xs[4] = {c.left, c.right, c.left, c.right};
    const float ys[4] = {c.bottom, c.bottom, c.top, c.top};
    const float us[4] = {0, 1, 0, 1};
    const float vs[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(d.vertices[i].sx, xs[i]);
        EXPECT_FLOAT_EQ(d.vertices[i].sy, ys[i]);
        EXPECT_FLOAT_EQ(d.vertices[i].sz, 0.9f);
        EXPECT_FLOAT_EQ(d.vertices[i].rhw, 1.0f);
        EXPECT_EQ(d.vertices[i].diffuse, kColour);
        EXPECT_EQ(d.vertices[i].specular, 0u);
        EXPECT_FLOAT_EQ(d.vertices[i].u, us[i]);
        EXPECT_FLOAT_EQ(d.vertices[i].v, vs[i]);
    }
    // The triangles are top-left, top-right, bottom-left and bottom-right, bottom-left, top-right.
    // Both run clockwise on screen, which matters because CullCCW is in force and would drop a
    // triangle wound the other way.
    EXPECT_EQ(d.indices, (std::vector<uint16_t>{2, 3, 0, 1, 0, 3}));
    EXPECT_EQ(d.texture, tex);

    // In effect while drawing.
    EXPECT_EQ(RS(d, RenderState::ZEnable), 0);
    EXPECT_EQ(RS(d, RenderState::Lighting), 0);
    EXPECT_EQ(RS(d, RenderState::CullMode), static_cast<int>(CullCCW));
    EXPECT_EQ(TSS(d, TextureStageState::AddressU), static_cast<int>(AddressClamp));
    EXPECT_EQ(TSS(d, TextureStageState::AddressV), static_cast<int>(AddressClamp));
    // Without the blend bit the factors set before the call must still be in force during the
    // draw; with it, they are replaced for the draw only.
    const bool blend = c.options & CSpriteManager::AlphaBlend;
    EXPECT_EQ(RS(d, RenderState::AlphaBlendEnable), blend ? 1 : 0);
    EXPECT_EQ(RS(d, RenderState::SrcBlend), static_cast<int>(blend ? BlendSrcAlpha : BlendOne));
    EXPECT_EQ(RS(d, RenderState::DestBlend),
              static_cast<int>(blend ? BlendInvSrcAlpha : BlendInvSrcColor));
    if (blend) {
        EXPECT_EQ(TSS(d, TextureStageState::ColorOp), static_cast<int>(OpModulate));
        EXPECT_EQ(TSS(d, TextureStageState::AlphaOp), static_cast<int>(OpModulate));
    }

    // Left behind: identity world, the texture bound, wrap addressing, the rest restored.
    EXPECT_EQ(dev.rs(RenderState::ZEnable), 1u);
    EXPECT_EQ(dev.rs(RenderState::Lighting), 1u);
    EXPECT_EQ(dev.rs(RenderState::CullMode), static_cast<uint32_t>(CullNone));
    EXPECT_EQ(dev.rs(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(dev.tss(TextureStageState::AddressU), static_cast<uint32_t>(AddressWrap));
    EXPECT_EQ(dev.tss(TextureStageState::AddressV), static_cast<uint32_t>(AddressWrap));
    EXPECT_EQ(dev.State().texture, tex);
    EXPECT_TRUE(dev.State().world == Matrix::Identity());
}

// The whole client area shifted half a pixel up and left; with NaturalSize the 256 x 64
// texture keeps its pixel size.
INSTANTIATE_TEST_SUITE_P(
    OptionCombinations, DrawSpriteTest,
    ::testing::Values(SpriteCase{0, -0.5f, -0.5f, 799.5f, 599.5f},
                      SpriteCase{1, -0.5f, -0.5f, 799.5f, 599.5f},
                      SpriteCase{8, 271.5f, 267.5f, 527.5f, 331.5f},
                      SpriteCase{9, 271.5f, 267.5f, 527.5f, 331.5f}));

TEST(DrawSprite, NaturalSizeIgnoresWindowSizeAndUsesTextureRange) {
    UiScene scene;
    scene.device.AddImage(kPic, 256, 64);
    // Changed after the scene is built, so the manager has to pick up the current size: the centre
    // is expected at 0.25 * 1024 = 256.
    scene.platform.width = 1024;
    scene.platform.height = 300;
    const TextureHandle tex = scene.sprites.GetTexture(kPic);
    scene.sprites.DrawSprite(tex, 0.25f, 0.5f, 0.1f, 0.1f, 0, 0, 1, 1, kColour,
                             CSpriteManager::NaturalSize);
    // Half of each texture axis is used, so the quad shrinks to 0.5 * 256 = 128 by 0.5 * 64 = 32.
    // The 0.1 sizes have no effect on either quad.
    scene.sprites.DrawSprite(tex, 0.25f, 0.5f, 0.1f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f, kColour,
                             CSpriteManager::NaturalSize);
    ASSERT_EQ(scene.device.Quads().size(), 2u);
    EXPECT_FLOAT_EQ(scene.device.Quads()[0].width(), 256);
    EXPECT_FLOAT_EQ(scene.device.Quads()[0].height(), 64);
    EXPECT_FLOAT_EQ(scene.device.Quads()[0].centreX(), 256);
    EXPECT_FLOAT_EQ(scene.device.Quads()[1].width(), 128);
    EXPECT_FLOAT_EQ(scene.device.Quads()[1].height(), 32);
}

TEST(DrawSprite, FailedTransformOrBindingChangesNoState) {
    // One pass fails only the transform, the other only the texture binding. Both calls must
    // therefore come before the first state change, or an early return would leave states altered.
    for (const bool failTransform : {true, false}) {
        UiScene scene;
        scene.device.SetFailure(CallKind::SetTransform, failTransform);
        scene.device.SetFailure(CallKind::SetTexture, !failTransform);
        EXPECT_EQ(scene.sprites.DrawSprite(0, 0.5f, 0.5f, 1, 1, 0, 0, 1, 1, kColour, 9), kFail);
        EXPECT_EQ(scene.device.CountOf(CallKind::SetRenderState), 0u);
        EXPECT_EQ(scene.device.CountOf(CallKind::SetTextureStageState), 0u);
        EXPECT_EQ(scene.device.CountOf(CallKind::DrawIndexedPrimitive), 0u);
    }
}

TEST(TextureRegistry, LoadsOnceByExactNameAndLogs) {
    UiScene scene;
    scene.device.AddImage(kPic, 8, 8);
    // Differs from kPic only in case, yet gets its own handle and its own load: names are compared
    // exactly.
    scene.device.AddImage("Graphics\\PIC.png", 8, 8);
    const TextureHandle a = scene.sprites.GetTexture(kPic);
    EXPECT_EQ(scene.sprites.GetTexture(kPic), a);
    const TextureHandle b = scene.sprites.GetTexture("Graphics\\PIC.png");
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, a);
    EXPECT_EQ(scene.device.Loads(kPic), 1);
    EXPECT_EQ(scene.device.LastMipLevels(), 1u);  // a sprite's top level alone
    EXPECT_EQ(scene.sprites.TextureCount(), 2u);
    EXPECT_EQ(scene.folder.TakeLog(),
              (std::vector<std::string>{"Loading image: 'Graphics\\pic.png' ... OK (1 loaded) (32 bit)",
                                        "Loading image: 'Graphics\\PIC.png' ... OK (2 loaded) (32 bit)"}));
}

TEST(TextureRegistry, FailedFileIsTriedAndLoggedOncePerDevice) {
    UiScene scene;
    scene.device.FailTexturePath("broken.png");
    // A failed name is remembered, so a sprite requested every frame does not hit the disk and the
    // log each time. It does not count as a texture.
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(scene.sprites.GetTexture("broken.png"), 0u);
    EXPECT_EQ(scene.device.Loads("broken.png"), 1);
    EXPECT_EQ(scene.sprites.TextureCount(), 0u);
    FlushLogRepeats();
    EXPECT_EQ(scene.folder.TakeLog(),
              (std::vector<std::string>{"Loading image: 'broken.png' ... FAILED"}));

    // A rebuilt device tries once more: here the same fault again, then a device that reads it.
    scene.sprites.DeleteAllTextures();
    EXPECT_EQ(scene.sprites.GetTexture("broken.png"), 0u);
    EXPECT_EQ(scene.sprites.GetTexture("broken.png"), 0u);
    EXPECT_EQ(scene.device.Loads("broken.png"), 2);
    FlushLogRepeats();
    EXPECT_EQ(scene.folder.TakeLog(),
              (std::vector<std::string>{"CSpriteManager::DeleteAllTextures()",
                                        "Loading image: 'broken.png' ... FAILED"}));
    scene.sprites.DeleteAllTextures();
    // The failure was set on the scene's own device, so this new one loads the same name. The old
    // textures are dropped before the switch because handles belong to the device that made them.
    FakeDevice rebuilt;
    scene.sprites.Initialize(&scene.platform, &rebuilt);
    EXPECT_NE(scene.sprites.GetTexture("broken.png"), 0u);
    EXPECT_EQ(rebuilt.Loads("broken.png"), 1);
}

TEST(TextureRegistry, RequestBeforeAnyDeviceIsNotHeldAgainstTheFile) {
    UiGameFolder folder;
    lumoratest::ScriptedPlatform platform;
    FakeDevice device;
    CSpriteManager sprites;
    // With no device yet the request yields 0 but must not be recorded as a failed file, or the
    // request after Initialize would also return 0.
    EXPECT_EQ(sprites.GetTexture(kPic), 0u);
    sprites.Initialize(&platform, &device);
    EXPECT_NE(sprites.GetTexture(kPic), 0u);
}

TEST(TextureRegistry, OverflowRefusesTheNextFileAndKeepsTheFirst) {
    UiScene scene;
    std::vector<TextureHandle> handles;
    // Fills the registry exactly, with names t0 to t749. The literals 749 and 750 below assume
    // kMaxTextures is 750 and must change along with it.
    for (unsigned i = 0; i < CSpriteManager::kMaxTextures; ++i) {
        handles.push_back(scene.sprites.GetTexture(("t" + std::to_string(i)).c_str()));
        ASSERT_NE(handles.back(), 0u);
    }
    scene.folder.TakeLog();
    EXPECT_EQ(scene.sprites.GetTexture("t750"), 0u);
    // The limit is checked before the device is asked, so the refused file is never read.
    EXPECT_EQ(scene.device.Loads("t750"), 0u);
    EXPECT_EQ(scene.folder.TakeLog(),
              (std::vector<std::string>{"Overflow error: maximum textures count"}));
    // Names already held are still found when the registry is full, so the lookup has to come
    // before the limit check.
    EXPECT_EQ(scene.sprites.GetTexture("t0"), handles[0]);
    EXPECT_EQ(scene.sprites.GetTexture("t749"), handles[749]);
}

TEST(TextureRegistry, DeleteAllReleasesAndCountsAnew) {
    UiScene scene;
    scene.device.AddImage(kPic, 8, 8);
    scene.device.AddImage("b.tga", 8, 8);
    scene.sprites.GetTexture(kPic);
    scene.sprites.GetTexture("b.tga");
    // Empties the log of the first two loads, so the comparison below sees only what follows.
    scene.folder.TakeLog();
    scene.sprites.DeleteAllTextures();
    EXPECT_EQ(static_cast<int>(scene.device.CountOf(CallKind::ReleaseTexture)), 2);
    EXPECT_EQ(scene.sprites.TextureCount(), 0u);
    // The handle comes from a fresh load, not a leftover entry: the load count reaches 2 and the
    // logged count starts again at 1.
    EXPECT_NE(scene.sprites.GetTexture("b.tga"), 0u);
    EXPECT_EQ(scene.device.Loads("b.tga"), 2);
    EXPECT_EQ(scene.folder.TakeLog(),
              (std::vector<std::string>{"CSpriteManager::DeleteAllTextures()",
                                        "Loading image: 'b.tga' ... OK (1 loaded) (32 bit)"}));
}

TEST(TextureRegistry, NameLongerThanItsSlotIsRefused) {
    UiScene scene;
    // The two lengths sit on either side of the limit: 254 characters fit, 255 do not. Both images
    // exist on the device, so the refusal comes from the manager. The repeated request shows that
    // the answer stays 0 and no entry is added.
    const std::string longest(254, 'a'), tooLong(255, 'a');
    scene.device.AddImage(longest, 4, 4);
    scene.device.AddImage(tooLong, 4, 4);
    EXPECT_NE(scene.sprites.GetTexture(longest.c_str()), 0u);
    EXPECT_EQ(scene.sprites.GetTexture(tooLong.c_str()), 0u);
    EXPECT_EQ(scene.sprites.GetTexture(tooLong.c_str()), 0u);
    EXPECT_EQ(scene.sprites.TextureCount(), 1u);
}

}  // namespace
