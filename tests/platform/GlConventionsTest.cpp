// The GL device keeps the game's drawing conventions, checked by pixels in a real window
// (needs $DISPLAY): depth compare functions, depth 0..1 after projection, the
// one / inverse-source-colour blend, the specular highlight, and normals turned by the
// world transform. Each case tells the convention apart from its likely mistake.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "PlatformGlTestKit.h"
#include "platform/GlDevice.h"

using namespace lumora;

namespace {

class GlConventionsTest : public lumoratest::GlWindowTest {
protected:
    // A pre-transformed rectangle at depth z, clockwise on screen.
    void ScreenRect(float x0, float y0, float x1, float y1, float z, uint32_t colour) {
        ScreenVertex v[4] = {{x0, y0, z, 1, colour, 0, 0, 0}, {x1, y0, z, 1, colour, 0, 0, 0},
                             {x1, y1, z, 1, colour, 0, 0, 0}, {x0, y1, z, 1, colour, 0, 0, 0}};
        uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_EQ(dev_->DrawIndexedPrimitive(VertexLayout::Screen, v, 4, idx, 6), kOk);
    }

    void GameCamera() {
        dev_->SetTransform(TransformType::View, LookAtLH({0, 0, -5}, {0, 0, 22}, {0, 1, 0}));
        dev_->SetTransform(TransformType::Projection, PerspectiveFovLH(3.14159265f / 4, 0.75f, 1, 100));
    }

};

}  // namespace

TEST_F(GlConventionsTest, DepthCompareFunctionsPassTheFragmentsTheyName) {
    // A red rectangle at depth 0.5, then a green one nearer, at the same depth or farther.
    enum : uint32_t { Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5, NotEqual = 6, GreaterEqual = 7, Always = 8 };
    const struct {
        uint32_t func;
        bool nearer, same, farther;  // the green one is drawn over the red
    } cases[] = {
        {Never, false, false, false},      {Less, true, false, false},   {Equal, false, true, false},
        {LessEqual, true, true, false},    {Greater, false, false, true}, {NotEqual, true, false, true},
        {GreaterEqual, false, true, true}, {Always, true, true, true},
    };
    for (const auto& c : cases) {
        dev_->Clear();
        dev_->SetRenderState(RenderState::ZEnable, 1);
        dev_->SetRenderState(RenderState::ZWriteEnable, 1);
        dev_->SetRenderState(RenderState::ZFunc, CmpAlways);
        ScreenRect(0, 0, 600, 100, 0.5f, 0xFFFF0000);
        dev_->SetRenderState(RenderState::ZFunc, c.func);
        ScreenRect(0, 0, 200, 100, 0.25f, 0xFF00FF00);   // nearer
        ScreenRect(200, 0, 400, 100, 0.5f, 0xFF00FF00);  // the same depth
        ScreenRect(400, 0, 600, 100, 0.75f, 0xFF00FF00); // farther
        Read();
        const bool shown[3] = {c.nearer, c.same, c.farther};
        const char* names[3] = {"nearer", "same depth", "farther"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(At(100 + 200 * i, 50), shown[i] ? 0x00FF00u : 0xFF0000u) << "compare " << c.func << ", " << names[i];
        }
    }
}

TEST_F(GlConventionsTest, DepthAfterProjectionRunsFromZeroAtTheNearPlaneToOneAtTheFar) {
    // With identity transforms a vertex's z is its depth after projection: 0..1 is drawn,
    // below 0 (in front of the near plane) and above 1 (behind the far plane) are clipped.
    const struct {
        float z;
        bool drawn;
    } cases[] = {{0.05f, true}, {0.3f, true}, {0.9f, true}, {0.99f, true}, {-0.2f, false}, {-0.6f, false}, {1.1f, false}};
    dev_->SetTransform(TransformType::World, Matrix::Identity());
    dev_->SetTransform(TransformType::View, Matrix::Identity());
    dev_->SetTransform(TransformType::Projection, Matrix::Identity());
    dev_->SetRenderState(RenderState::Lighting, 0);
    dev_->SetRenderState(RenderState::CullMode, CullNone);
    dev_->SetRenderState(RenderState::ZFunc, CmpAlways);
    for (const auto& c : cases) {
        dev_->Clear();
        MeshVertex v[4] = {{-0.5f, -0.5f, c.z, 0, 0, -1, 0, 0}, {-0.5f, 0.5f, c.z, 0, 0, -1, 0, 0},
                           {0.5f, 0.5f, c.z, 0, 0, -1, 0, 0},   {0.5f, -0.5f, c.z, 0, 0, -1, 0, 0}};
        uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_EQ(dev_->DrawIndexedPrimitive(VertexLayout::Mesh, v, 4, idx, 6), kOk);
        Read();
        EXPECT_EQ(At(W / 2, H / 2), c.drawn ? 0xFFFFFFu : 0u) << "depth " << c.z;
    }
    // And depth orders by that value: at 0.9 a later quad at 0.95 stays behind one at 0.9.
    dev_->Clear();
    dev_->SetRenderState(RenderState::ZFunc, CmpLessEqual);
    for (float z : {0.9f, 0.95f}) {
        SceneQuadVertex q[4] = {{-0.5f, -0.5f, z, z < 0.92f ? 0xFF0000FFu : 0xFFFF0000u, 0, 0},
                                {-0.5f, 0.5f, z, z < 0.92f ? 0xFF0000FFu : 0xFFFF0000u, 0, 0},
                                {0.5f, 0.5f, z, z < 0.92f ? 0xFF0000FFu : 0xFFFF0000u, 0, 0},
                                {0.5f, -0.5f, z, z < 0.92f ? 0xFF0000FFu : 0xFFFF0000u, 0, 0}};
        uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_EQ(dev_->DrawIndexedPrimitive(VertexLayout::SceneQuad, q, 4, idx, 6), kOk);
    }
    Read();
    EXPECT_EQ(At(W / 2, H / 2), 0x0000FFu) << "the nearer quad at 0.9 stays in front";
}

TEST_F(GlConventionsTest, OneAndInverseSourceColourBrightenWhatIsBehind) {
    // result = source + destination x (1 - source), channel by channel; the source's alpha
    // plays no part.
    dev_->SetRenderState(RenderState::ZEnable, 0);
    const uint32_t behind = 0xFFC86432;  // (200, 100, 50)
    const struct {
        uint32_t source;
    } cases[] = {{0xFF8000FFu}, {0x008000FFu}, {0x80404040u}};
    for (const auto& c : cases) {
        dev_->Clear();
        dev_->SetRenderState(RenderState::AlphaBlendEnable, 0);
        ScreenRect(0, 0, 200, 200, 0, behind);
        dev_->SetRenderState(RenderState::AlphaBlendEnable, 1);
        dev_->SetRenderState(RenderState::SrcBlend, BlendOne);
        dev_->SetRenderState(RenderState::DestBlend, BlendInvSrcColor);
        ScreenRect(0, 0, 200, 200, 0, c.source);
        Read();
        const uint32_t got = At(100, 100);
        const int src[3] = {static_cast<int>((c.source >> 16) & 0xFF), static_cast<int>((c.source >> 8) & 0xFF),
                            static_cast<int>(c.source & 0xFF)};
        const int dst[3] = {200, 100, 50};
        const int out[3] = {R(got), G(got), B(got)};
        for (int i = 0; i < 3; ++i) {
            const double s = src[i] / 255.0, d = dst[i] / 255.0;
            const int want = static_cast<int>(std::lround(std::min(1.0, s + d * (1.0 - s)) * 255.0));
            EXPECT_NEAR(out[i], want, 2) << std::hex << "source " << c.source << " channel " << i;
        }
    }
    dev_->SetRenderState(RenderState::AlphaBlendEnable, 0);
}

namespace {

// A sphere of radius r about c, outward normals, as a mesh draw's vertices and indices.
void Sphere(Vec3 c, float r, std::vector<MeshVertex>& v, std::vector<uint16_t>& idx) {
    const int rings = 32, segments = 64;
    for (int i = 0; i <= rings; ++i) {
        const float th = 3.14159265f * static_cast<float>(i) / rings;
        for (int j = 0; j <= segments; ++j) {
            const float ph = 2 * 3.14159265f * static_cast<float>(j) / segments;
            const Vec3 n{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
            v.push_back({c.x + r * n.x, c.y + r * n.y, c.z + r * n.z, n.x, n.y, n.z, 0, 0});
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const uint16_t a = static_cast<uint16_t>(i * (segments + 1) + j), b = static_cast<uint16_t>(a + segments + 1);
            for (uint16_t k : {a, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), b, static_cast<uint16_t>(b + 1)})
                idx.push_back(k);
        }
}

}  // namespace

TEST_F(GlConventionsTest, ALitSphereShowsItsHighlightWhereTheHalfVectorMeetsIt) {
    // Light from the upper left in front; the camera looks along +z. The white highlight
    // (the red channel: the sphere's own colour is blue) lies on the upper left of the
    // sphere's face, where the normal is halfway between the light and the viewer, and the
    // higher the power the smaller it is.
    GameCamera();
    dev_->SetRenderState(RenderState::Lighting, 1);
    dev_->SetRenderState(RenderState::CullMode, CullNone);
    dev_->SetRenderState(RenderState::Ambient, 0);
    dev_->SetRenderState(RenderState::ZFunc, CmpLessEqual);
    Light light;
    light.diffuse = {1, 1, 1, 1};
    light.specular = {1, 1, 1, 1};
    light.direction = {1, -1, 1};
    dev_->SetLight(light);
    dev_->LightEnable(true);
    std::vector<MeshVertex> v;
    std::vector<uint16_t> idx;
    Sphere({0, 0, 10}, 3, v, idx);

    // Where the normal is the half vector, seen from the camera at (0, 0, -5).
    const Vec3 toLight = Normalize({-1, 1, -1});
    Vec3 p{0, 0, 7};
    for (int k = 0; k < 20; ++k) {  // the view direction depends on the point: iterate
        const Vec3 toEye = Normalize({-p.x, -p.y, -5 - p.z});
        const Vec3 h = Normalize({toLight.x + toEye.x, toLight.y + toEye.y, toLight.z + toEye.z});
        p = {3 * h.x, 3 * h.y, 10 + 3 * h.z};
    }
    const float ys = 1.0f / std::tan(3.14159265f / 8);
    const int hx = static_cast<int>(std::lround(400 + ys / 0.75f * p.x / (p.z + 5) * 400));
    const int hy = static_cast<int>(std::lround(300 - ys * p.y / (p.z + 5) * 300));

    int areas[2] = {0, 0};
    const float powers[2] = {10.0f, 80.0f};
    for (int k = 0; k < 2; ++k) {
        dev_->Clear();
        Material m;
        m.diffuse = {0, 0, 0.6f, 1};
        m.specular = {1, 1, 1, 1};
        m.power = powers[k];
        dev_->SetMaterial(m);
        dev_->SetRenderState(RenderState::SpecularEnable, 1);
        ASSERT_EQ(dev_->DrawIndexedPrimitive(VertexLayout::Mesh, v.data(), static_cast<uint32_t>(v.size()), idx.data(),
                                             static_cast<uint32_t>(idx.size())),
                  kOk);
        Read();
        int bx = 0, by = 0, best = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int r = R(At(x, y));
                if (r > best) best = r, bx = x, by = y;
                if (r >= 128) ++areas[k];
            }
        EXPECT_GE(best, 240) << "power " << powers[k];
        EXPECT_NEAR(bx, hx, 8) << "power " << powers[k];
        EXPECT_NEAR(by, hy, 8) << "power " << powers[k];
        EXPECT_LT(R(At(400 + 60, 300 + 60)), 10) << "the lower right of the sphere has no highlight";
        EXPECT_GT(B(At(400 + 60, 300 + 60)), 10) << "but is the sphere";
    }
    EXPECT_GT(areas[0], 3 * areas[1]) << "power 10 spreads the highlight more than power 80";
    EXPECT_GT(areas[1], 0);

    // Without the specular state the sphere has no highlight at all.
    dev_->Clear();
    dev_->SetRenderState(RenderState::SpecularEnable, 0);
    ASSERT_EQ(dev_->DrawIndexedPrimitive(VertexLayout::Mesh, v.data(), static_cast<uint32_t>(v.size()), idx.data(),
                                         static_cast<uint32_t>(idx.size())),
              kOk);
    Read();
    EXPECT_LT(R(At(hx, hy)), 10);
}

TEST_F(GlConventionsTest, NormalsTurnWithTheWorldTransform) {
    // A square in the mesh's y-z plane with its normal along the mesh's +x. Turned a
    // quarter about y (and scaled), it faces the camera and the light behind it: lit.
    // Turned the other way it faces away: only the ambient.
    GameCamera();
    dev_->SetRenderState(RenderState::Lighting, 1);
    dev_->SetRenderState(RenderState::CullMode, CullNone);
    dev_->SetRenderState(RenderState::Ambient, 0xFF202020);
    Material white;
    white.diffuse = white.ambient = {1, 1, 1, 1};
    dev_->SetMaterial(white);
    Light light;
    light.diffuse = {1, 1, 1, 1};
    light.direction = {0, 0, 1};  // from the camera into the scene
    dev_->SetLight(light);
    dev_->LightEnable(true);
    const struct {
        float angle;
        bool lit;
    } cases[] = {{3.14159265f / 2, true}, {-3.14159265f / 2, false}};
    for (const auto& c : cases) {
        dev_->Clear();
        dev_->SetTransform(TransformType::World, Scaling(2, 2, 2) * RotationY(c.angle) * Translation(0, 0, 5));
        MeshVertex v[4] = {{0, -0.5f, -0.5f, 1, 0, 0, 0, 0}, {0, 0.5f, -0.5f, 1, 0, 0, 0, 0},
                           {0, 0.5f, 0.5f, 1, 0, 0, 0, 0},   {0, -0.5f, 0.5f, 1, 0, 0, 0, 0}};
        uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_EQ(dev_->DrawIndexedPrimitive(VertexLayout::Mesh, v, 4, idx, 6), kOk);
        Read();
        const uint32_t centre = At(W / 2, H / 2);
        if (c.lit)
            EXPECT_GE(R(centre), 250) << "turned toward the light";
        else
            EXPECT_NEAR(R(centre), 0x20, 2) << "turned away: the ambient only";
    }
    dev_->SetTransform(TransformType::World, Matrix::Identity());
}
