// Every mesh loads with the game's mesh-file loader, with normals, texture coordinates and
// textures that exist; cells are one unit across in seven distinct colours; the glass
// leaves the play area free.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "AssetsTestKit.h"
#include "files/GamePath.h"
#include "platform/MeshLoader.h"
#include "device/Math3D.h"

using namespace lumoratest;
using namespace lumora;

namespace {

// Each test runs with the game folder set to kGameDir, so a name such as Graphics\glass.x loads
// from the real assets. The setting lives outside the fixture, so TearDown clears it before the
// next test.
class MeshFiles : public ::testing::Test {
protected:
    void SetUp() override { SetGameFolder(kGameDir); }
    void TearDown() override { SetGameFolder(""); }
};

// Multiplies a row vector by the matrix: row 3 holds the translation, so w = 1 moves a point and w
// = 0 would leave it unmoved. In a product A * B, A therefore takes effect first. The fourth
// component is dropped without a divide, which suits affine matrices only.
Vec3 Apply(const Matrix& m, float x, float y, float z, float w = 1) {
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + w * m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + w * m.m[3][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + w * m.m[3][2]};
}

// Checks that hold for every mesh file of the game.
void ExpectWellFormed(const std::string& name, const MeshFile& f) {
    for (const Mesh& m : f.meshes) {
        ASSERT_FALSE(m.vertices.empty()) << name;
        EXPECT_EQ(m.indices.size() % 3, 0u) << name;
        bool anyUv = false;
        for (const MeshVertex& v : m.vertices) {
            EXPECT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1.0f, 0.01f) << name;
            anyUv = anyUv || v.u != 0 || v.v != 0;
        }
        EXPECT_TRUE(anyUv) << name << " has no texture coordinates";
        // Faces point outwards: the winding agrees with the stored normals.
        int agree = 0, total = 0;
        // Testing i + 2 rather than size() - 2 keeps the unsigned arithmetic from wrapping on a
        // short list, and one or two leftover indices are not read.
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]], &c = m.vertices[m.indices[i + 2]];
            const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
            // The cross product of the edges a-b and a-c gives the direction the winding faces: a
            // = (0,0,0), b = (1,0,0), c = (0,1,0) gives (0,0,1); swapping b and c gives (0,0,-1).
            const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            // The comparison covers the whole sum and adds 0 or 1. With three stored normals of
            // (0,0,1) the triangle above scores 3 and counts; a triangle without area scores 0 and
            // counts as disagreeing.
            agree += nx * (a.nx + b.nx + c.nx) + ny * (a.ny + b.ny + c.ny) + nz * (a.nz + b.nz + c.nz) > 0;
            ++total;
        }
        EXPECT_EQ(agree, total) << name << ": faces wound against their normals";
        for (const MeshMaterial& mat : m.materials)
            if (!mat.textureName.empty()) {
                EXPECT_TRUE(std::filesystem::exists(kGameDir + "/Graphics/" + mat.textureName)) << name << " names " << mat.textureName;
            }
    }
}

TEST_F(MeshFiles, CellsAreOneUnitAcrossInSevenDistinctColours) {
    for (int t = 1; t <= 5; ++t) {
        std::vector<ColorValue> colours;
        for (int c = 1; c <= 7; ++c) {
            const std::string name = "cell_t" + std::to_string(t) + "_" + std::to_string(c) + ".x";
            MeshFile f;
            ASSERT_TRUE(LoadMeshFile("Graphics\\" + name, f)) << name;
            ExpectWellFormed(name, f);
            // The bounds start inside out so that the first vertex sets both ends. If no frame
            // refers to a mesh, hi - lo stays at -2e9 and the size check fails.
            float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
            for (size_t fr = 0; fr < f.frames.size(); ++fr)
                for (uint32_t mi : f.frames[fr].meshes)
                    for (const MeshVertex& v : f.meshes[mi].vertices) {
                        const Vec3 p = Apply(f.FrameToRoot(fr), v.x, v.y, v.z);
                        const float q[3] = {p.x, p.y, p.z};
                        for (int k = 0; k < 3; ++k) {
                            lo[k] = std::min(lo[k], q[k]);
                            hi[k] = std::max(hi[k], q[k]);
                        }
                    }
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(hi[k] - lo[k], 1.0f, 0.02f) << name << " axis " << k;
                // The sum is twice the centre, so a cell may sit at most 0.01 off the origin: -0.5
                // and 0.5 add up to 0.
                EXPECT_NEAR(hi[k] + lo[k], 0.0f, 0.02f) << name << " axis " << k;
            }
            ASSERT_EQ(f.meshes.size(), 1u) << name;
            const Material& m = f.meshes[0].materials.at(0).material;
            // Only the fifth look is see-through.
            EXPECT_EQ(m.diffuse.a < 1.0f, t == 5) << name;
            colours.push_back(m.diffuse);
        }
        for (size_t a = 0; a < colours.size(); ++a)
            for (size_t b = a + 1; b < colours.size(); ++b) {
                // Adds up the differences of red, green and blue and leaves out alpha: (1,0,0) and
                // (1,0.2,0) are 0.2 apart and fail, while (1,0,0) and (1,0.4,0) pass.
                const float d = std::fabs(colours[a].r - colours[b].r) + std::fabs(colours[a].g - colours[b].g) +
                                std::fabs(colours[a].b - colours[b].b);
                EXPECT_GT(d, 0.3f) << "type " << t << ": colours " << a + 1 << " and " << b + 1 << " are too alike";
            }
    }
}

// The glass look stays see-through and clearer in the middle than at its rim, yet covers
// enough of what lies behind that its seven colours read apart on a dark background.
TEST_F(MeshFiles, GlassCellsAreSeeThroughYetShowTheirColours) {
    const Alpha tex = ReadTgaAlpha(kGameDir + "/Graphics/cell_glass.tga");
    ASSERT_GT(tex.w, 0);
    float clearest = 1, densest = 0, mean = 0;
    for (uint8_t a : tex.a) {
        clearest = std::min(clearest, a / 255.0f);
        densest = std::max(densest, a / 255.0f);
        mean += a / 255.0f;
    }
    mean /= static_cast<float>(tex.a.size());
    EXPECT_GT(densest - clearest, 0.2f) << "no frosted rim";
    EXPECT_GT(densest, 0.9f);

    std::vector<ColorValue> seen;  // over black, at the clearest spot: colour and glow times coverage
    for (int c = 1; c <= 7; ++c) {
        const std::string name = "cell_t5_" + std::to_string(c) + ".x";
        MeshFile f;
        ASSERT_TRUE(LoadMeshFile("Graphics\\" + name, f)) << name;
        ASSERT_EQ(f.meshes.size(), 1u) << name;
        const MeshMaterial& mm = f.meshes[0].materials.at(0);
        EXPECT_EQ(mm.textureName, "cell_glass.tga") << name;
        const Material& m = mm.material;
        EXPECT_LT(m.diffuse.a, 1.0f) << name;
        // Average coverage is the material's alpha times the picture's mean alpha: 0.8 * 0.7 =
        // 0.56 just passes.
        EXPECT_GE(m.diffuse.a * mean, 0.55f) << name << " lets too much of the background through";
        // Uses the lowest alpha of the picture, where the colour is weakest. k scales every
        // channel, so two colours 0.5 apart end up 0.25 apart at k = 0.5. The channels are not
        // capped at 1.
        const float k = m.diffuse.a * clearest;
        seen.push_back({(m.diffuse.r + m.emissive.r) * k, (m.diffuse.g + m.emissive.g) * k, (m.diffuse.b + m.emissive.b) * k, 1});
    }
    for (size_t a = 0; a < seen.size(); ++a)
        for (size_t b = a + 1; b < seen.size(); ++b) {
            const float d = std::fabs(seen[a].r - seen[b].r) + std::fabs(seen[a].g - seen[b].g) + std::fabs(seen[a].b - seen[b].b);
            EXPECT_GT(d, 0.2f) << "glass colours " << a + 1 << " and " << b + 1 << " fade into each other";
        }
}

TEST_F(MeshFiles, BonusObjectsLoadAndDiffer) {
    MeshFile a, b;
    ASSERT_TRUE(LoadMeshFile("Graphics\\bonus.x", a));
    ASSERT_TRUE(LoadMeshFile("Graphics\\bonus2.x", b));
    ExpectWellFormed("bonus.x", a);
    ExpectWellFormed("bonus2.x", b);
    // The vertex counts of the first meshes stand in for the shape, so two bonus models with equal
    // counts fail here even if they look different.
    EXPECT_NE(a.meshes[0].vertices.size(), b.meshes[0].vertices.size());
}

TEST_F(MeshFiles, GlassFramesThePlayAreaAndCoversItOnlyBehindTheCells) {
    MeshFile f;
    ASSERT_TRUE(LoadMeshFile("Graphics\\glass.x", f));
    ExpectWellFormed("glass.x", f);
    // Where the game puts the glass.
    const float pi = 3.14159265f;
    // The rotations come before the translation so that the offset is not turned with them; the
    // mesh's origin lands at (0, -0.5, 22).
    const Matrix place = RotationX(-pi / 2) * RotationY(pi) * Translation(0, -0.5f, 22);
    bool translucent = false;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f;
    for (size_t fr = 0; fr < f.frames.size(); ++fr)
        for (uint32_t mi : f.frames[fr].meshes) {
            const Mesh& m = f.meshes[mi];
            const bool see = m.HasTranslucentMaterial();
            translucent = translucent || see;
            for (const MeshVertex& v : m.vertices) {
                const Vec3 p = Apply(f.FrameToRoot(fr) * place, v.x, v.y, v.z);
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                // The play area spans 12 by 20 units. The 0.01 margin lets frame vertices lie
                // exactly on its edge, at x = 6 or y = -10, without counting as inside.
                const bool inPlay = std::fabs(p.x) < 5.99f && p.y > -9.99f && p.y < 9.99f;
                // Nothing stands in front of or among the cells (z 21.5..22.5); a
                // translucent pane may lie behind them.
                if (inPlay) {
                    EXPECT_TRUE(see) << "opaque glass geometry inside the play area at " << p.x << ", " << p.y << ", " << p.z;
                    EXPECT_GE(p.z, 22.5f) << "glass geometry in front of the cells";
                }
            }
        }
    EXPECT_TRUE(translucent);
    // The frame has to reach past the left, right and bottom edges; no such demand is made at the
    // top.
    EXPECT_LT(minX, -6.0f);
    EXPECT_GT(maxX, 6.0f);
    EXPECT_LT(minY, -10.0f);
}

}  // namespace
