// Where each 3D object stands and how it is turned at given times, and the light and the
// device state it is drawn with: the world matrices the recording device received, read
// as the places the mesh's origin and its three axes are carried to.
#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestKit.h"
#include "render/Background.h"
#include "render/SceneObjects.h"

using namespace lumoratest;

namespace {

constexpr float kEps = 1e-4f;

// A world matrix read back as where it carries the mesh's origin and unit axes.
struct Pose {
    Vec3 origin, ex, ey, ez;
};

Vec3 Carry(const Matrix& m, Vec3 p) {
    float out[4];
    TransformPoint(m, p, out);
    return {out[0], out[1], out[2]};
}

Pose PoseOf(const Matrix& m) {
    const Vec3 o = Carry(m, {0, 0, 0});
    auto axis = [&](Vec3 e) {
        const Vec3 p = Carry(m, e);
        return Vec3{p.x - o.x, p.y - o.y, p.z - o.z};
    };
    return {o, axis({1, 0, 0}), axis({0, 1, 0}), axis({0, 0, 1})};
}

void ExpectVec(const Vec3& got, const Vec3& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, kEps) << what;
    EXPECT_NEAR(got.y, want.y, kEps) << what;
    EXPECT_NEAR(got.z, want.z, kEps) << what;
}

void ExpectPose(const Matrix& m, const Pose& want, const std::string& what) {
    const Pose p = PoseOf(m);
    ExpectVec(p.origin, want.origin, what + " origin");
    ExpectVec(p.ex, want.ex, what + " x axis");
    ExpectVec(p.ey, want.ey, what + " y axis");
    ExpectVec(p.ez, want.ez, what + " z axis");
    EXPECT_NEAR(m.m[0][3], 0.0f, kEps) << what;
    EXPECT_NEAR(m.m[3][3], 1.0f, kEps) << what;
}

// The mesh draws of the recording, each with its full device state.
std::vector<std::pair<std::string, DeviceState>> MeshDrawStates(const SceneRig& rig) {
    std::vector<std::pair<std::string, DeviceState>> out;
    for (const DrawRecord& d : rig.device.Draws()) {
        const std::string name = rig.fakes.NameOf(d);
        if (!name.empty()) out.emplace_back(name, d.state);
    }
    return out;
}

}  // namespace

TEST(ScenePose, TheGlassStandsUprightFacingTheCameraAtEveryTime) {
    // Its mesh lies in x-y with the front along +z: turned so the mesh's z is the world's
    // up and its x runs right to left, centred half a row below the glass's middle.
    const Pose want{{0, -0.5f, 22}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    for (float t : {0.0f, 3.7f, 61.0f}) {
        SceneRig rig;
        rig.game.now = t;
        SceneContext c = rig.Context();
        rig.device.SetRenderState(RenderState::SpecularEnable, 0);
        DrawGlass(c);
        const auto draws = MeshDrawStates(rig);
        ASSERT_EQ(draws.size(), 1u) << t;
        EXPECT_EQ(draws[0].first, "glass.x");
        ExpectPose(draws[0].second.world, want, "glass at " + std::to_string(t));
        EXPECT_EQ(draws[0].second.Get(RenderState::SpecularEnable), 1u) << "the glass shines";
        EXPECT_EQ(rig.device.State().Get(RenderState::SpecularEnable), 0u) << "and only the glass";
    }
}

TEST(ScenePose, BonusObjectsSpinAboutTheUprightAtTwoRadiansASecond) {
    // Mesh z is turned to world up; then the object turns about the upright by 2t.
    const struct {
        float t;
        Vec3 ex, ey;
    } cases[] = {
        {0.0f, {1, 0, 0}, {0, 0, -1}},
        {kPi / 4, {0, 0, -1}, {-1, 0, 0}},  // a quarter turn
        {kPi / 2, {-1, 0, 0}, {0, 0, 1}},   // a half turn
    };
    for (const auto& k : cases) {
        SceneRig rig;
        SceneContext c = rig.Context();
        ASSERT_EQ(DrawBonusObject(c, 1, 4, 7, k.t), kOk);
        const auto draws = MeshDrawStates(rig);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].first, "bonus2.x");
        ExpectPose(draws[0].second.world, {{-2.5f, 4.05f, 22}, k.ex, k.ey, {0, 1, 0}},
                   "bonus at " + std::to_string(k.t));
    }
}

TEST(ScenePose, TheNextPieceSwingsHalfARadianEachWayAboutTheUpright) {
    // The square, upside down (a half turn about x) at (10, 1, 22), swung by
    // 0.5 sin(1.5 t) about the vertical axis through the preview's place.
    const struct {
        float t, swing;
    } cases[] = {{0.0f, 0.0f}, {kPi / 3, 0.5f}, {kPi, -0.5f}};
    const int offsets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& k : cases) {
        SceneRig rig;
        GameState& g = rig.game;
        g.now = k.t;
        g.kind = GameKind::Classic;
        g.piece.cellCount = 4;
        g.nextKind = 7;
        g.nextColour = 4;
        SceneContext c = rig.Context();
        DrawNextPiece(c);
        const auto draws = MeshDrawStates(rig);
        ASSERT_EQ(draws.size(), 4u) << k.t;
        const float cs = std::cos(k.swing), sn = std::sin(k.swing);
        for (int i = 0; i < 4; ++i) {
            const float dx = static_cast<float>(offsets[i][0]), dy = static_cast<float>(offsets[i][1]);
            // (dx, dy, 0) upside down is (dx, -dy, 0); swung: (dx cos, -dy, -dx sin).
            const Pose want{{10 + dx * cs, 1 - dy, 22 - dx * sn}, {cs, 0, -sn}, {0, -1, 0}, {-sn, 0, -cs}};
            EXPECT_EQ(draws[i].first, CellMeshName(kDefaultBlocksType, 4));
            ExpectPose(draws[i].second.world, want, "next cell " + std::to_string(i) + " at " + std::to_string(k.t));
        }
    }
}

TEST(ScenePose, MenuDecorationsFallTurningAboutTheUpright) {
    // Decoration 0 a square turning by t, decoration 1 a bonus object spinning by 2t; both
    // fall 2 rows a second, the second half a pass (15 rows) behind, at x = -11.5 and 11.5.
    const float times[] = {1.0f, 2.5f, 6.0f};
    for (float t : times) {
        SceneRig rig;
        MenuDecoration decorations[2];
        decorations[0].kind = 7;
        decorations[0].colour = 1;
        decorations[1].kind = 8;
        for (MenuDecoration& d : decorations) d.previousY = 100.0f;  // no wrap: the looks stay
        rig.game.now = t;
        SceneContext c = rig.Context(ScreenState::MainMenu);
        SetSceneLight(rig.device, kSceneLight);
        DrawMenuDecorations(c, decorations);
        const auto draws = MeshDrawStates(rig);
        ASSERT_EQ(draws.size(), 5u) << t;
        const float y0 = 15.0f - 2.0f * t, y1 = 15.0f - (2.0f * t + 15.0f);
        const float cs = std::cos(t), sn = std::sin(t);
        const int offsets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            const float dx = static_cast<float>(offsets[i][0]), dy = static_cast<float>(offsets[i][1]);
            EXPECT_EQ(draws[i].first, CellMeshName(kDefaultBlocksType, 1));
            ExpectPose(draws[i].second.world,
                       {{-11.5f + dx * cs, y0 + dy, 22 - dx * sn}, {cs, 0, -sn}, {0, 1, 0}, {sn, 0, cs}},
                       "square cell " + std::to_string(i) + " at " + std::to_string(t));
            EXPECT_FLOAT_EQ(draws[i].second.light.diffuse.r, kSceneLight);
        }
        const float c2 = std::cos(2 * t), s2 = std::sin(2 * t);
        EXPECT_EQ(draws[4].first, "bonus.x");
        ExpectPose(draws[4].second.world, {{11.5f, y1, 22}, {c2, 0, -s2}, {-s2, 0, -c2}, {0, 1, 0}},
                   "bonus decoration at " + std::to_string(t));
        EXPECT_FLOAT_EQ(draws[4].second.light.diffuse.r, kBonusLight);
        EXPECT_EQ(draws[4].second.Get(RenderState::Ambient), 0xFFFFFFFFu);
    }
}

TEST(SceneLight, TheBonusObjectsOfTheGlassAreLitFullyAndTheRestAtTheSceneLevel) {
    for (ScreenState screen : {ScreenState::Playing, ScreenState::Paused, ScreenState::GameOver}) {
        SceneRig rig;
        GameState& g = rig.game;
        g.now = 5.0f;
        g.kind = GameKind::Classic;
        g.bonusCells[PointsBonus] = {true, 3, 10, 0};
        g.bonusCells[ClearBonus] = {true, 8, 15, 0};
        g.glass.settledCells.Append(CellRecord{6, 20, 2});
        ASSERT_EQ(rig.scene.Render(rig.Frame(screen)), kOk);
        int bonus = 0, others = 0;
        for (const auto& [name, state] : MeshDrawStates(rig)) {
            const bool isBonus = name == "bonus.x" || name == "bonus2.x";
            (isBonus ? bonus : others) += 1;
            const float level = isBonus ? kBonusLight : kSceneLight;
            EXPECT_FLOAT_EQ(state.light.diffuse.r, level) << name;
            EXPECT_FLOAT_EQ(state.light.diffuse.b, level) << name;
            EXPECT_EQ(state.Get(RenderState::Ambient), isBonus ? 0xFFFFFFFFu : 0x8C8C8C8Cu) << name;
            EXPECT_TRUE(state.lightEnabled) << name;
        }
        EXPECT_EQ(bonus, 2) << static_cast<int>(screen);
        EXPECT_GE(others, 2) << "the glass and the settled cell";
        EXPECT_FLOAT_EQ(rig.device.State().light.diffuse.g, kSceneLight) << "the scene level comes back";
    }
}

TEST(SceneLight, ComesDownFromTheLeftTowardTheGlass) {
    for (float level : {0.0f, 0.55f, 1.0f}) {
        RecordingDevice dev;
        SetSceneLight(dev, level);
        const Light& l = dev.State().light;
        ExpectVec(l.direction, {-1, -2, 1}, "direction at " + std::to_string(level));
        EXPECT_FLOAT_EQ(l.diffuse.r, level);
        EXPECT_FLOAT_EQ(l.diffuse.g, level);
        EXPECT_FLOAT_EQ(l.diffuse.b, level);
        EXPECT_FLOAT_EQ(l.specular.r, 1.0f);
        EXPECT_FLOAT_EQ(l.specular.g, 1.0f);
    }
}

TEST(Background, SkyAndFloorCornersAndTheirDriftOverTime) {
    // Corners bottom-left, bottom-right, top-left, top-right. The sky leans back from the
    // horizon (y -11, 90 deep) up to y 20 at depth 0; the floor comes forward from the
    // horizon down to y -15. Each texture repeats 4 times and drifts a tenth of a repeat a
    // second (a 40 s period), the floor the other way.
    const Vec3 sky[4] = {{-55, -11, 90}, {55, -11, 90}, {-55, 20, 0}, {55, 20, 0}};
    const Vec3 floor[4] = {{-55, -15, 0}, {55, -15, 0}, {-55, -11, 90}, {55, -11, 90}};
    const struct {
        float t, sky, floor;  // v offsets
    } cases[] = {{0.0f, 0.0f, 0.0f}, {10.0f, 1.0f, -1.0f}, {25.0f, 2.5f, -2.5f}, {50.0f, 1.0f, -1.0f}};
    for (const auto& k : cases) {
        SceneRig rig;
        ASSERT_EQ(DrawDynamicBackground(rig.device, rig.sprites, 1, k.t), kOk);
        const auto& draws = rig.device.Draws();
        ASSERT_GE(draws.size(), 2u);
        const struct {
            const Vec3* corners;
            float offset;
            const char* name;
        } planes[2] = {{sky, k.sky, "sky"}, {floor, k.floor, "floor"}};
        for (int p = 0; p < 2; ++p) {
            const DrawRecord& d = draws[p];
            ASSERT_EQ(d.VertexCount(), 4u);
            const float uv[4][2] = {{0, 4}, {4, 4}, {0, 0}, {4, 0}};
            for (uint32_t i = 0; i < 4; ++i) {
                const std::string what = std::string(planes[p].name) + " corner " + std::to_string(i) + " at " + std::to_string(k.t);
                ExpectVec(d.Position(i), planes[p].corners[i], what);
                float u, v;
                d.TexCoord(i, u, v);
                EXPECT_NEAR(u, uv[i][0], 1e-4f) << what;
                EXPECT_NEAR(v, uv[i][1] + planes[p].offset, 1e-4f) << what;
            }
        }
    }
}

TEST(Background, TheDynamicBackgroundPutsTheWorldTransformBack) {
    const Matrix before[] = {Translation(7, 8, 9), RotationY(0.7f) * Translation(-1, 2, 30)};
    for (const Matrix& world : before) {
        for (int set = 0; set < 3; ++set) {
            SceneRig rig;
            rig.device.SetTransform(TransformType::World, world);
            ASSERT_EQ(DrawDynamicBackground(rig.device, rig.sprites, set, 3.0f), kOk);
            // The planes were drawn with the identity, and the caller's world came back.
            ASSERT_EQ(rig.device.Draws().size(), 2u);
            for (const DrawRecord& d : rig.device.Draws()) EXPECT_TRUE(d.state.world == Matrix::Identity());
            EXPECT_TRUE(rig.device.State().world == world) << "set " << set;
        }
    }
}
