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

// Files that make the importer itself crash or run away: each only fails to load, and the
// game (this process) goes on loading good files.
TEST_F(MeshLoaderTest, ACrashingOrRunawayImportCostsOnlyThatMesh) {
    const std::string triangle = "Mesh m {\n3;0;0;0;,1;0;0;,0;1;0;;\n1;3;0,1,2;;\n";
    const std::string files[] = {
        // A material list with no materials for its faces to use (a wild read in the importer).
        "xof 0303txt 0032\n" + triangle + "MeshMaterialList {\n0;\n1;\n0;;\n}\n}\n",
        // A face with no corners beside a triangle (the importer aborts on an assertion).
        "xof 0303txt 0032\nMesh m {\n3;0;0;0;,1;0;0;,0;1;0;;\n2;3;0,1,2;,0;;\n}\n",
        // A material list announcing a material it does not hold.
        "xof 0303txt 0032\n" + triangle + "MeshMaterialList {\n1;\n1;\n0;;\n}\n}\n",
        // Counts far beyond the bytes.
        "xof 0303txt 0032\nMesh m {\n2000000000;0;0;0;;\n}\n",
        "xof 0303bin 0032" + std::string("\x01\x00\xff\xff\xff\xffMesh", 10),
        "",
    };
    for (size_t i = 0; i < std::size(files); ++i) {
        MeshFile file;
        file.meshes.resize(1);
        EXPECT_FALSE(LoadMeshFileFromMemory(files[i], file)) << i;
        EXPECT_TRUE(file.Empty()) << i;
    }
    MeshFile good;
    EXPECT_TRUE(LoadMeshFile("Graphics\\test.x", good));
    EXPECT_EQ(good.meshes.size(), 2u);
}

// What the import process hands back is checked before the game keeps any of it.
TEST_F(MeshLoaderTest, TheHandedBackGeometryIsCheckedBeforeUse) {
    MeshFile source;
    ASSERT_TRUE(LoadMeshFile("Graphics\\test.x", source));
    const std::string bytes = EncodeMeshFile(source);
    MeshFile copy;
    ASSERT_TRUE(DecodeMeshFile(bytes, copy));
    ASSERT_EQ(copy.frames.size(), source.frames.size());
    ASSERT_EQ(copy.meshes.size(), source.meshes.size());
    EXPECT_EQ(EncodeMeshFile(copy), bytes);
    for (size_t f = 0; f < source.frames.size(); ++f) {
        EXPECT_EQ(copy.frames[f].name, source.frames[f].name);
        EXPECT_EQ(copy.frames[f].transform, source.frames[f].transform);
        EXPECT_EQ(copy.frames[f].parent, source.frames[f].parent);
    }
    EXPECT_EQ(copy.meshes[0].materials[0].textureName, source.meshes[0].materials[0].textureName);

    // Every cut short answer fails and leaves nothing behind.
    for (size_t n = 0; n < bytes.size(); ++n) {
        MeshFile cut;
        cut.meshes.resize(1);
        ASSERT_FALSE(DecodeMeshFile(bytes.substr(0, n), cut)) << n;
        ASSERT_TRUE(cut.Empty()) << n;
    }
    // Well-formed bytes describing a mesh the game could not draw safely.
    struct Case {
        const char* what;
        void (*spoil)(MeshFile&);
    } cases[] = {
        {"index past the vertices", [](MeshFile& m) { m.meshes[0].indices[0] = 60000; }},
        {"subset past the indices", [](MeshFile& m) { m.meshes[0].subsets[0].indexCount = 100; }},
        {"subset with no material", [](MeshFile& m) { m.meshes[0].subsets[0].material = 9; }},
        {"parent after its child", [](MeshFile& m) { m.frames[0].parent = 1; }},
        {"parent below -1", [](MeshFile& m) { m.frames[1].parent = -2; }},
        {"frame naming a missing mesh", [](MeshFile& m) { m.frames[0].meshes.push_back(7); }},
        {"seventeen materials", [](MeshFile& m) { m.meshes[0].materials.resize(17); }},
        {"too many vertices", [](MeshFile& m) { m.meshes[0].vertices.resize(65537); }},
    };
    for (const Case& c : cases) {
        MeshFile spoilt = source;
        ASSERT_FALSE(spoilt.frames.empty());
        for (auto& fr : spoilt.frames) fr.meshes.clear();
        spoilt.frames[0].meshes = {0};
        if (spoilt.frames.size() < 2) spoilt.frames.push_back(spoilt.frames[0]);
        spoilt.frames[1].parent = 0;
        MeshFile check;
        ASSERT_TRUE(DecodeMeshFile(EncodeMeshFile(spoilt), check)) << "unspoilt " << c.what;
        c.spoil(spoilt);
        EXPECT_FALSE(DecodeMeshFile(EncodeMeshFile(spoilt), check)) << c.what;
        EXPECT_TRUE(check.Empty()) << c.what;
    }
    // A count that claims more than the bytes hold is refused before anything is reserved.
    std::string lying = bytes;
    lying[8] = lying[9] = lying[10] = '\xff';
    EXPECT_FALSE(DecodeMeshFile(lying, copy));
}
