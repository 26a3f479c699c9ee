// .x files written here load with the file's own frame matrices, positions, winding,
// texture coordinates and materials.
#include <gtest/gtest.h>

#include "common/ScratchFolderTest.h"
#include "platform/MeshLoader.h"

using namespace lumora;

namespace {

// One frame translated by (1, 2, 3) holding a quad in the z = 0 plane facing -z, clockwise
// as seen from the camera, half transparent red with a texture; a child frame rotated a
// quarter turn about y holding a two-material triangle pair.
const char* kTestFile = R"(xof 0303txt 0032
Material RedGlass {
 1.000000;0.000000;0.000000;0.500000;;
 10.000000;
 0.500000;0.500000;0.500000;;
 0.100000;0.200000;0.300000;;
 TextureFilename { "Textures\\Tex.BMP"; }
}
Material Blue {
 0.000000;0.000000;1.000000;1.000000;;
 0.000000;
 0.000000;0.000000;0.000000;;
 0.000000;0.000000;0.000000;;
}
Material Green {
 0.000000;1.000000;0.000000;1.000000;;
 0.000000;
 0.000000;0.000000;0.000000;;
 0.000000;0.000000;0.000000;;
}
Frame Quad {
 FrameTransformMatrix {
  1.000000,0.000000,0.000000,0.000000,
  0.000000,1.000000,0.000000,0.000000,
  0.000000,0.000000,1.000000,0.000000,
  1.000000,2.000000,3.000000,1.000000;;
 }
 Mesh QuadMesh {
  4;
  0.000000;0.000000;0.000000;,
  0.000000;1.000000;0.000000;,
  1.000000;1.000000;0.000000;,
  1.000000;0.000000;0.000000;;
  2;
  3;0,1,2;,
  3;0,2,3;;
  MeshNormals {
   1;
   0.000000;0.000000;-1.000000;;
   2;
   3;0,0,0;,
   3;0,0,0;;
  }
  MeshTextureCoords {
   4;
   0.000000;1.000000;,
   0.000000;0.000000;,
   1.000000;0.000000;,
   1.000000;1.000000;;
  }
  MeshMaterialList {
   1;
   2;
   0,
   0;;
   {RedGlass}
  }
 }
 Frame Child {
  FrameTransformMatrix {
   0.000000,0.000000,-1.000000,0.000000,
   0.000000,1.000000,0.000000,0.000000,
   1.000000,0.000000,0.000000,0.000000,
   0.000000,0.000000,5.000000,1.000000;;
  }
  Mesh Pair {
   6;
   0.000000;0.000000;0.000000;,
   0.000000;1.000000;0.000000;,
   1.000000;0.000000;0.000000;,
   2.000000;0.000000;0.000000;,
   2.000000;1.000000;0.000000;,
   3.000000;0.000000;0.000000;;
   2;
   3;0,1,2;,
   3;3,4,5;;
   MeshMaterialList {
    2;
    2;
    0,
    1;;
    {Blue}
    {Green}
   }
  }
 }
}
)";

class MeshLoaderTest : public lumoratest::ScratchFolderTest {
protected:
    MeshLoaderTest() : ScratchFolderTest("meshloader") {}
    void SetUp() override {
        ScratchFolderTest::SetUp();
        Put("Graphics/test.x", kTestFile);
        Put("Graphics/junk.x", "this is no mesh file");
    }
    const MeshFrame* FrameNamed(const MeshFile& f, const std::string& name) {
        for (const auto& fr : f.frames)
            if (fr.name == name) return &fr;
        return nullptr;
    }
};

float CrossZ(const Mesh& m, size_t tri) {
    const MeshVertex& a = m.vertices[m.indices[tri * 3]];
    const MeshVertex& b = m.vertices[m.indices[tri * 3 + 1]];
    const MeshVertex& c = m.vertices[m.indices[tri * 3 + 2]];
    return Cross(Vec3{b.x - a.x, b.y - a.y, b.z - a.z}, Vec3{c.x - a.x, c.y - a.y, c.z - a.z}).z;
}

}  // namespace

TEST_F(MeshLoaderTest, KeepsFrameMatricesPositionsWindingAndTextureCoordinates) {
    MeshFile file;
    ASSERT_TRUE(LoadMeshFile("Graphics\\TEST.x", file));  // found ignoring case, as on Windows

    const MeshFrame* quad = FrameNamed(file, "Quad");
    const MeshFrame* child = FrameNamed(file, "Child");
    ASSERT_NE(quad, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(quad->transform, Translation(1, 2, 3));
    Matrix childExpected = RotationY(1.5707964f) * Translation(0, 0, 5);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(child->transform.m[i][j], childExpected.m[i][j], 1e-6);
    EXPECT_EQ(&file.frames[child->parent], quad);

    ASSERT_EQ(quad->meshes.size(), 1u);
    const Mesh& m = file.meshes[quad->meshes[0]];
    ASSERT_EQ(m.indices.size(), 6u);
    // Every file vertex is there with its texture coordinate and the file's normal, untouched
    // by the frame matrix.
    struct Expect { float x, y, u, v; } corners[] = {{0, 0, 0, 1}, {0, 1, 0, 0}, {1, 1, 1, 0}, {1, 0, 1, 1}};
    for (const auto& c : corners) {
        bool found = false;
        for (const auto& v : m.vertices)
            if (v.x == c.x && v.y == c.y && v.z == 0) {
                found = true;
                EXPECT_FLOAT_EQ(v.u, c.u);
                EXPECT_FLOAT_EQ(v.v, c.v);
                EXPECT_FLOAT_EQ(v.nz, -1.0f);
            }
        EXPECT_TRUE(found) << c.x << "," << c.y;
    }
    // Clockwise as seen from in front (-z), as the file has it.
    EXPECT_LT(CrossZ(m, 0), 0);
    EXPECT_LT(CrossZ(m, 1), 0);
    EXPECT_EQ(m.vertices[m.indices[0]].x, 0.0f);
    EXPECT_EQ(m.vertices[m.indices[1]].y, 1.0f);  // first face is 0,1,2: (0,0) (0,1) (1,1)
    EXPECT_EQ(m.vertices[m.indices[2]].x, 1.0f);
}

TEST_F(MeshLoaderTest, KeepsMaterialsWithAlphaPowerColoursAndBareTextureNames) {
    MeshFile file;
    ASSERT_TRUE(LoadMeshFile("Graphics\\test.x", file));
    const MeshFrame* quadFrame = FrameNamed(file, "Quad");
    ASSERT_NE(quadFrame, nullptr);
    ASSERT_FALSE(quadFrame->meshes.empty());
    ASSERT_LT(quadFrame->meshes[0], file.meshes.size());
    const Mesh& quad = file.meshes[quadFrame->meshes[0]];
    ASSERT_EQ(quad.materials.size(), 1u);
    const MeshMaterial& red = quad.materials[0];
    EXPECT_FLOAT_EQ(red.material.diffuse.r, 1);
    EXPECT_FLOAT_EQ(red.material.diffuse.a, 0.5f);
    EXPECT_FLOAT_EQ(red.material.ambient.r, 1);  // the face colour is also the ambient colour
    EXPECT_FLOAT_EQ(red.material.power, 10);
    EXPECT_FLOAT_EQ(red.material.specular.g, 0.5f);
    EXPECT_FLOAT_EQ(red.material.emissive.b, 0.3f);
    EXPECT_EQ(red.textureName, "Tex.BMP");
    EXPECT_TRUE(quad.HasTranslucentMaterial());

    const MeshFrame* childFrame = FrameNamed(file, "Child");
    ASSERT_NE(childFrame, nullptr);
    ASSERT_FALSE(childFrame->meshes.empty());
    ASSERT_LT(childFrame->meshes[0], file.meshes.size());
    const Mesh& pair = file.meshes[childFrame->meshes[0]];
    ASSERT_EQ(pair.materials.size(), 2u);
    ASSERT_EQ(pair.subsets.size(), 2u);
    EXPECT_FALSE(pair.HasTranslucentMaterial());
    EXPECT_EQ(pair.materials[0].textureName, "");
    // Each subset's triangle keeps its material: the blue one at x 0..1, the green one at 2..3.
    for (const auto& s : pair.subsets) {
        ASSERT_EQ(s.indexCount, 3u);
        const Material& mat = pair.materials[s.material].material;
        float x = pair.vertices[pair.indices[s.firstIndex + 2]].x;
        if (mat.diffuse.b == 1) EXPECT_EQ(x, 1.0f);
        else EXPECT_EQ(x, 3.0f);
    }
}

TEST_F(MeshLoaderTest, FailsOnMissingAndUnreadableFilesLeavingTheObjectEmpty) {
    for (const char* name : {"Graphics\\none.x", "Graphics\\junk.x"}) {
        MeshFile file;
        file.meshes.resize(1);
        EXPECT_FALSE(LoadMeshFile(name, file)) << name;
        EXPECT_TRUE(file.Empty()) << name;
    }
}
