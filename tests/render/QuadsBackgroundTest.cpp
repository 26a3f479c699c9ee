// Scene quads and the two kinds of background on the recording device.
#include <gtest/gtest.h>

#include <map>

#include "RenderTestKit.h"
#include "render/Background.h"
#include "render/Quads.h"

using namespace lumoratest;

TEST(ScrollOffset, RunsUpToTheSpanOncePerPeriodAndBack) {
    const struct {
        float t, speed, expected, tolerance;
    } cases[] = {
        {0, 0.025f, 0, 0},
        {10, 0.025f, 1, 1e-5f},           // the same picture as 0: the texture repeats
        {39.99f, 0.025f, 3.999f, 1e-3f},  // just below the span
        {40, 0.025f, 0, 1e-5f},           // and back to 0
        {50, 0.025f, 1, 1e-4f},
        {10, -0.025f, -1, 1e-5f},         // a negative speed runs the other way
        {39.99f, -0.025f, -3.999f, 1e-3f},
        {40, -0.025f, 0, 1e-5f},
        {25, 0, 0, 0},                    // no speed, no movement
    };
    // The offset is the span times the fraction of the period that has passed. A speed of 0.025
    // periods a second makes a period of 40 s, so 10 s gives 4 x 0.25 = 1 and 39.99 s gives 4 x
    // 0.99975 = 3.999. A negative speed mirrors this, staying between -4 and 0.
    for (const auto& k : cases)
        EXPECT_NEAR(ScrollOffset(k.t, 4.0f, k.speed), k.expected, k.tolerance)
            << "t " << k.t << " speed " << k.speed;
}

TEST(ScrollingQuad, CornersCarryTheDriftingTextureCoordinates) {
    RecordingDevice dev;
    // Both states start opposite to what the quad needs, so the test can see them set for the draw
    // and put back afterwards.
    dev.SetRenderState(RenderState::ColorVertex, 0);
    dev.SetRenderState(RenderState::Lighting, 1);
    const TextureHandle tex = dev.CreateTextureFromFile("Graphics\\sky.bmp", 1);
    const QuadCorner corners[4] = {{-55, -11, 90, 0xFF102030u}, {55, -11, 90, kOpaqueWhite},
                                   {-55, 20, 0, kOpaqueWhite}, {55, 20, 0, 0x80FFFFFFu}};
    ASSERT_EQ(DrawScrollingQuad(dev, tex, corners, 10.0f, 4.0f, 0.0f, 0.025f), kOk);

    ASSERT_EQ(dev.Draws().size(), 1u);
    const DrawRecord& d = dev.Draws()[0];
    EXPECT_EQ(d.layout, VertexLayout::SceneQuad);
    // Triangles 2-3-0 and 1-0-3 share the diagonal 0-3 and turn the same way, so culling treats
    // both halves of the quad alike.
    EXPECT_EQ(d.indices, (std::vector<uint16_t>{2, 3, 0, 1, 0, 3}));
    // The texture repeats four times across the quad. Corners 2 and 3 carry the bare offset in v,
    // and corners 0 and 1 carry the offset plus the span, 1 + 4 = 5. The u speed is 0, so u stays
    // at 0 and 4.
    const float uv[4][2] = {{0, 5}, {4, 5}, {0, 1}, {4, 1}};  // ov = 1 at 10 s
    for (uint32_t i = 0; i < 4; ++i) {
        float u, v;
        d.TexCoord(i, u, v);
        EXPECT_NEAR(u, uv[i][0], 1e-5f) << i;
        EXPECT_NEAR(v, uv[i][1], 1e-5f) << i;
        EXPECT_FLOAT_EQ(d.Position(i).x, corners[i].x);
        EXPECT_FLOAT_EQ(d.Position(i).z, corners[i].z);
        EXPECT_EQ(d.Diffuse(i), corners[i].colour);
    }
    EXPECT_EQ(d.state.texture, tex);
    EXPECT_EQ(d.state.Get(RenderState::ColorVertex), 1u);
    EXPECT_EQ(d.state.Get(RenderState::Lighting), 0u);
    EXPECT_FLOAT_EQ(d.state.material.diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(d.state.material.ambient.g, 1.0f);
    // Vertex colour and lighting are put back as they were.
    EXPECT_EQ(dev.State().Get(RenderState::ColorVertex), 0u);
    EXPECT_EQ(dev.State().Get(RenderState::Lighting), 1u);
}

TEST(ScrollingQuad, FailedBindReturnsEarlyHavingSetOnlyTheMaterial) {
    RecordingDevice dev;
    // The bind comes after the material but before the render states change, so a failure there
    // leaves no state to restore.
    dev.SetFailure(CallKind::SetTexture, true);
    const QuadCorner corners[4] = {};
    EXPECT_LT(DrawScrollingQuad(dev, 0, corners, 0, 4, 0, 0), 0);
    EXPECT_EQ(dev.CountOf(CallKind::SetMaterial), 1u);
    EXPECT_EQ(dev.CountOf(CallKind::SetRenderState), 0u);
    EXPECT_EQ(dev.Draws().size(), 0u);
}

TEST(CentredQuad, TemplateCoordinatesAtTheRectangleCornersWithLightingOff) {
    RecordingDevice dev;
    // A world transform left by earlier drawing must not move the quad, so the draw has to set the
    // identity itself.
    dev.SetTransform(TransformType::World, Translation(1, 2, 3));
    ASSERT_EQ(DrawCentredQuad(dev, 0, 0, -4, 50, 2.5f, 30), kOk);
    const DrawRecord& d = dev.Draws().at(0);
    // The centre is (0, -4) and the size 50 x 2.5, so x runs from -25 to 25 and y from -4 - 1.25 =
    // -5.25 to -4 + 1.25 = -2.75.
    const float xy[4][2] = {{-25, -5.25f}, {25, -5.25f}, {-25, -2.75f}, {25, -2.75f}};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(d.Position(i).x, xy[i][0]);
        EXPECT_FLOAT_EQ(d.Position(i).y, xy[i][1]);
        EXPECT_FLOAT_EQ(d.Position(i).z, 30);
        float u, v;
        d.TexCoord(i, u, v);
        EXPECT_FLOAT_EQ(u, QuadTemplate.vertices[i].u);
        EXPECT_FLOAT_EQ(v, QuadTemplate.vertices[i].v);
    }
    EXPECT_TRUE(d.state.world == Matrix::Identity());
    // The draw record holds the state at the moment of drawing, dev.State() the state after the
    // call: lighting is off for the quad alone.
    EXPECT_EQ(d.state.Get(RenderState::Lighting), 0u);
    EXPECT_EQ(dev.State().Get(RenderState::Lighting), 1u);

    dev.SetFailure(CallKind::SetTransform, true);
    // The failing transform ends the call before anything is drawn, so the count stays at the one
    // quad from above.
    EXPECT_LT(DrawCentredQuad(dev, 0, 0, 0, 1, 1, 1), 0);
    EXPECT_EQ(dev.Draws().size(), 1u);
}

TEST(Background, DriftingPlanesOfTheChosenSetThenTheGlow) {
    for (int set = 0; set < 3; ++set) {
        SCOPED_TRACE(set);
        SceneRig rig;
        RecordingDevice& dev = rig.device;
        const Matrix before = Translation(7, 8, 9);
        dev.SetTransform(TransformType::World, before);
        dev.SetRenderState(RenderState::ZFunc, CmpAlways);
        dev.SetRenderState(RenderState::Lighting, 0);
        dev.ClearLog();
        ASSERT_EQ(DrawBackground(dev, rig.sprites, true, set, 10.0f), kOk);

        // The planes' pictures, seen shrinking toward the horizon, come with mip levels;
        // the glow, drawn at its size, with its top level alone.
        std::map<std::string, uint32_t> levels;
        // The recorded value is the number of mip levels asked for. A picture that was never
        // loaded reads as 0 from the map and so fails the checks below.
        for (const RecordedCall& call : dev.Calls())
            if (call.kind == CallKind::CreateTextureFromFile) levels[call.path] = call.value;
        EXPECT_GT(levels[kSkyTextures[set]], 1u);
        EXPECT_GT(levels[kFloorTextures[set]], 1u);
        EXPECT_EQ(levels[kHorizonTexture], 1u);

        const auto drawn = rig.Drawings();
        ASSERT_EQ(drawn.size(), 3u);
        EXPECT_EQ(drawn[0].what, std::string("tex:") + kSkyTextures[set]);
        EXPECT_EQ(drawn[1].what, std::string("tex:") + kFloorTextures[set]);
        EXPECT_EQ(drawn[2].what, std::string("tex:") + kHorizonTexture);
        const auto& draws = dev.Draws();
        // The sky from its nearest mip level, the floor's grid blended between two.
        EXPECT_EQ(draws[0].state.Get(TextureStageState::MipFilter), MipPoint);
        EXPECT_EQ(draws[1].state.Get(TextureStageState::MipFilter), MipLinear);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(draws[i].state.Get(RenderState::ZFunc), CmpAlways);
            EXPECT_TRUE(draws[i].state.world == Matrix::Identity());
        }
        float u, v;
        draws[1].TexCoord(2, u, v);
        // Corner 2 carries the bare offset, so at 10 s it shows the floor's drift directly: -1
        // where the sky's speed would give 1.
        EXPECT_NEAR(v, -1.0f, 1e-5f);  // the floor drifts the other way
        EXPECT_EQ(draws[2].state.Get(TextureStageState::MipFilter), MipNone);
        EXPECT_EQ(draws[2].state.Get(RenderState::AlphaBlendEnable), 1u);
        // One and InvSrcColor give source + target x (1 - source): black parts of the glow leave
        // the picture unchanged, and bright ones approach white without overflowing. For instance,
        // 0.5 over 0.5 gives 0.75.
        EXPECT_EQ(draws[2].state.Get(RenderState::SrcBlend), BlendOne);
        EXPECT_EQ(draws[2].state.Get(RenderState::DestBlend), BlendInvSrcColor);

        // Unlike the single quads, the background does not put back what it found. Lighting was
        // off and the depth test was CmpAlways before the call, yet it ends with lighting on and
        // CmpLessEqual, the state later drawing can count on.
        EXPECT_EQ(dev.State().Get(RenderState::AlphaBlendEnable), 0u);
        EXPECT_EQ(dev.State().Get(RenderState::Lighting), 1u);
        EXPECT_EQ(dev.State().Get(RenderState::ZFunc), CmpLessEqual);
        EXPECT_EQ(dev.State().Get(TextureStageState::MagFilter), TexLinear);
        EXPECT_EQ(dev.State().Get(TextureStageState::MinFilter), TexLinear);
        // The drifting background leaves the clearing to its caller; the still picture, tested
        // next, clears once itself.
        EXPECT_EQ(dev.CountOf(CallKind::Clear), 0u);
    }
}

TEST(Background, StillPictureFillsTheWindowUnsmoothedWithoutDepthWrites) {
    SceneRig rig;
    RecordingDevice& dev = rig.device;
    ASSERT_EQ(DrawBackground(dev, rig.sprites, false, 1, 0.0f), kOk);
    EXPECT_EQ(dev.CountOf(CallKind::Clear), 1u);
    const auto drawn = rig.Drawings();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].what, std::string("tex:") + kStaticBackTexture);
    const DrawRecord& d = dev.Draws()[0];
    EXPECT_EQ(d.state.Get(TextureStageState::MagFilter), TexPoint);
    EXPECT_EQ(d.state.Get(TextureStageState::MinFilter), TexPoint);
    // Without depth writes the picture leaves nothing in the depth buffer that could hide the
    // scene drawn over it.
    EXPECT_EQ(d.state.Get(RenderState::ZWriteEnable), 0u);
    EXPECT_NEAR(d.Position(1).x - d.Position(0).x, 800, 0.01f);
    EXPECT_EQ(dev.State().Get(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(dev.State().Get(TextureStageState::MagFilter), TexLinear);
}

TEST(Background, FailingClearEndsTheScene) {
    SceneRig rig;
    // The scene is opened first so that the InScene check below can tell that the failing call
    // closed it.
    rig.device.BeginScene();
    rig.device.SetFailure(CallKind::Clear, true);
    // On a failed clear the function ends the scene itself before returning the error, so a caller
    // that gets a negative result no longer has an open scene to draw in.
    EXPECT_LT(DrawBackground(rig.device, rig.sprites, false, 0, 0.0f), 0);
    EXPECT_FALSE(rig.device.InScene());
    EXPECT_EQ(rig.device.Draws().size(), 0u);
}
