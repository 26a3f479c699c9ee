// The GL device checked by pixels in a real window (needs $DISPLAY; ./test.sh starts Xvfb).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/ScratchFolder.h"
#include "PlatformGlTestKit.h"
#include "platform/GlDevice.h"
#include "device/MeshFile.h"
#include "device/TextureRegistry.h"

using namespace lumora;

namespace {

class GlDeviceTest : public lumoratest::GlWindowTest {
protected:
    // A screen-space rectangle as the sprite code builds it, clockwise on screen.
    void ScreenRect(float x0, float y0, float x1, float y1, uint32_t colour, float u1 = 1, float v1 = 1) {
        ScreenVertex v[4] = {{x0, y0, 0, 1, colour, 0, 0, 0}, {x1, y0, 0, 1, colour, 0, u1, 0},
                             {x1, y1, 0, 1, colour, 0, u1, v1}, {x0, y1, 0, 1, colour, 0, 0, v1}};
        uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_EQ(dev_->DrawIndexedPrimitive(VertexLayout::Screen, v, 4, idx, 6), kOk);
    }

    void GameCamera() {
        dev_->SetTransform(TransformType::View, LookAtLH({0, 0, -5}, {0, 0, 22}, {0, 1, 0}));
        dev_->SetTransform(TransformType::Projection, PerspectiveFovLH(3.14159265f / 4, 0.75f, 1, 100));
    }

};

// A square mesh of one material from (x0, y0) to (x0 + 2, y0 + 2) at depth z, facing the camera.
MeshFile SquareMesh(float x0, float y0, float z, const Material& material) {
    MeshFile file;
    Mesh m;
    m.vertices = {{x0, y0, z, 0, 0, -1, 0, 0}, {x0, y0 + 2, z, 0, 0, -1, 0, 0},
                  {x0 + 2, y0 + 2, z, 0, 0, -1, 0, 0}, {x0 + 2, y0, z, 0, 0, -1, 0, 0}};
    m.indices = {0, 1, 2, 0, 2, 3};
    MeshMaterial mat;
    mat.material = material;
    m.materials = {mat};
    m.subsets = {{0, 0, 6}};
    file.meshes = {m};
    MeshFrame root;
    root.meshes = {0};
    file.frames = {root};
    return file;
}

// An opaque square lit by the ambient light alone in colour.
MeshFile OpaqueSquare(float x0, float y0, float z, ColorValue colour) {
    Material m;
    m.ambient = colour;
    m.diffuse = {0, 0, 0, 1};
    return SquareMesh(x0, y0, z, m);
}

}  // namespace

TEST_F(GlDeviceTest, ScreenQuadsLandOnDirect3DPixelCentres) {
    // The sprite at (0.5, 0.5) sized 1 x 1: corners shifted by half a pixel cover the client.
    ScreenRect(-0.5f, -0.5f, W - 0.5f, H - 0.5f, 0xFFFFFFFF);
    Read();
    for (int y : {0, 1, H / 2, H - 1})
        for (int x : {0, 1, W / 2, W - 1}) EXPECT_EQ(At(x, y), 0xFFFFFFu) << x << "," << y;

    dev_->Clear();
    ScreenRect(9.5f, 19.5f, 29.5f, 39.5f, 0xFF00FF00);  // pixels 10..29 x 20..39 exactly
    Read();
    EXPECT_EQ(At(10, 20), 0x00FF00u);
    EXPECT_EQ(At(29, 39), 0x00FF00u);
    EXPECT_EQ(At(9, 20), 0u);
    EXPECT_EQ(At(10, 19), 0u);
    EXPECT_EQ(At(30, 39), 0u);
    EXPECT_EQ(At(29, 40), 0u);
}

TEST_F(GlDeviceTest, FaceTowardTheLightIsLitAndAmbientFillsTheOther) {
    GameCamera();
    dev_->SetRenderState(RenderState::Lighting, 1);
    dev_->SetRenderState(RenderState::CullMode, CullNone);
    dev_->SetRenderState(RenderState::Ambient, 0xFF404040);
    Material white;
    white.diffuse = white.ambient = {1, 1, 1, 1};
    dev_->SetMaterial(white);
    Light light;
    light.diffuse = {1, 1, 1, 1};
    light.direction = {-1, -2, 1};  // shines from the upper right, from behind the camera
    dev_->SetLight(light);
    dev_->LightEnable(true);

    Vec3 toLight = Normalize({1, 2, -1});
    auto quad = [&](float x0, Vec3 n) {
        MeshVertex v[4] = {{x0, -1, 5, n.x, n.y, n.z, 0, 0}, {x0, 1, 5, n.x, n.y, n.z, 0, 0},
                           {x0 + 2, 1, 5, n.x, n.y, n.z, 0, 0}, {x0 + 2, -1, 5, n.x, n.y, n.z, 0, 0}};
        uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_EQ(dev_->DrawIndexedPrimitive(VertexLayout::Mesh, v, 4, idx, 6), kOk);
    };
    quad(-2.5f, toLight);                                  // left: facing the light
    quad(0.5f, {-toLight.x, -toLight.y, -toLight.z});     // right: facing away
    Read();
    // Camera at z -5 looking at +z: x -1.5 and +1.5 at depth 10 fall left and right of centre.
    uint32_t lit = At(W / 2 - 100, H / 2), unlit = At(W / 2 + 100, H / 2);
    EXPECT_GE(R(lit), 253);  // full diffuse (plus ambient, clamped)
    EXPECT_NEAR(R(unlit), 64, 2);  // only the ambient render state's 0x40
    EXPECT_EQ(R(unlit), B(unlit));
}

TEST_F(GlDeviceTest, TranslucentMaterialBlendsOverWhatIsBehind) {
    dev_->SetRenderState(RenderState::ZEnable, 0);
    ScreenRect(-0.5f, -0.5f, W - 0.5f, H - 0.5f, 0xFFFF0000);  // opaque red behind
    dev_->SetRenderState(RenderState::ZEnable, 1);
    GameCamera();
    dev_->SetRenderState(RenderState::Lighting, 1);
    dev_->SetRenderState(RenderState::Ambient, 0xFFFFFFFF);
    dev_->LightEnable(false);

    Material glass;
    glass.diffuse = glass.ambient = {0, 0, 1, 0.5f};
    const MeshFile file = SquareMesh(-1, -1, 5, glass);
    TextureRegistry textures;
    ASSERT_EQ(file.Draw(*dev_, textures), kOk);
    Read();
    uint32_t c = At(W / 2, H / 2);
    EXPECT_NEAR(R(c), 128, 2);
    EXPECT_NEAR(B(c), 128, 2);
    EXPECT_EQ(At(5, 5), 0xFF0000u);  // outside the mesh the red stays
    uint32_t blend = 1;
    dev_->GetRenderState(RenderState::AlphaBlendEnable, blend);
    EXPECT_EQ(blend, 0u);
}

TEST_F(GlDeviceTest, CounterClockwiseFacesAreCulledUnlessCullingIsOff) {
    struct Case { uint32_t cull; bool clockwiseShown, counterShown; } cases[] = {
        {CullCCW, true, false}, {CullNone, true, true}, {CullCW, false, true}};
    for (const auto& c : cases) {
        dev_->Clear();
        dev_->SetRenderState(RenderState::CullMode, c.cull);
        // Left triangle clockwise on screen, right one counter-clockwise.
        ScreenVertex v[6] = {{100, 100, 0, 1, 0xFFFFFFFF, 0, 0, 0}, {300, 100, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                             {100, 300, 0, 1, 0xFFFFFFFF, 0, 0, 0}, {500, 100, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                             {500, 300, 0, 1, 0xFFFFFFFF, 0, 0, 0}, {700, 100, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
        uint16_t idx[6] = {0, 1, 2, 3, 4, 5};
        ASSERT_EQ(dev_->DrawIndexedPrimitive(VertexLayout::Screen, v, 6, idx, 6), kOk);
        // The same rule for 3D faces: a quad clockwise as the camera sees it.
        GameCamera();
        dev_->SetRenderState(RenderState::Lighting, 0);
        SceneQuadVertex q[3] = {{-1, -3, 5, 0xFF00FF00, 0, 0}, {-1, -1, 5, 0xFF00FF00, 0, 0},
                                {1, -3, 5, 0xFF00FF00, 0, 0}};
        uint16_t qi[3] = {0, 1, 2};
        ASSERT_EQ(dev_->DrawIndexedPrimitive(VertexLayout::SceneQuad, q, 3, qi, 3), kOk);
        Read();
        EXPECT_EQ(At(150, 150) != 0, c.clockwiseShown) << c.cull;
        EXPECT_EQ(At(600, 120) != 0, c.counterShown) << c.cull;
        EXPECT_EQ(At(310, 481) == 0x00FF00u, c.clockwiseShown) << c.cull;
    }
}

TEST_F(GlDeviceTest, TexturesLoadThroughTheGameFolderTopRowFirstAndModulate) {
    TextureHandle t = 0;
    {
        lumoratest::ScratchFolder folder("gltex");
        folder.MakeFolder("Graphics");
        // 2 x 2: red, green on top; blue, white below.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_ARGB8888);
        auto* p = static_cast<uint32_t*>(s->pixels);
        int pitch = s->pitch / 4;
        p[0] = 0xFFFF0000;
        p[1] = 0xFF00FF00;
        p[pitch] = 0xFF0000FF;
        p[pitch + 1] = 0xFFFFFFFF;
        ASSERT_EQ(SDL_SaveBMP(s, folder.PathOf("Graphics/quad.bmp").c_str()), 0);
        SDL_FreeSurface(s);

        t = dev_->CreateTextureFromFile("Graphics\\QUAD.BMP", 5);
        EXPECT_EQ(dev_->CreateTextureFromFile("Graphics\\none.bmp", 5), 0u);
    }
    ASSERT_NE(t, 0u);
    uint32_t w = 0, h = 0;
    dev_->GetTextureSize(t, w, h);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 2u);

    dev_->SetTexture(t);
    dev_->SetTextureStageState(TextureStageState::MagFilter, TexPoint);
    dev_->SetTextureStageState(TextureStageState::MinFilter, TexPoint);
    dev_->SetTextureStageState(TextureStageState::AddressU, AddressClamp);
    dev_->SetTextureStageState(TextureStageState::AddressV, AddressClamp);
    ScreenRect(-0.5f, -0.5f, 99.5f, 99.5f, 0xFFFFFFFF);
    ScreenRect(199.5f, -0.5f, 299.5f, 99.5f, 0xFF808080);  // modulated by grey
    Read();
    EXPECT_EQ(At(10, 10), 0xFF0000u);
    EXPECT_EQ(At(90, 10), 0x00FF00u);
    EXPECT_EQ(At(10, 90), 0x0000FFu);
    EXPECT_EQ(At(90, 90), 0xFFFFFFu);
    EXPECT_NEAR(R(At(210, 10)), 128, 1);
    EXPECT_EQ(G(At(210, 10)), 0);

    dev_->ReleaseTexture(t);
    dev_->GetTextureSize(t, w, h);
    EXPECT_EQ(w, 0u);
}

TEST_F(GlDeviceTest, UnchangedStateIssuesNoGlStateCalls) {
    dev_->SetRenderState(RenderState::AlphaBlendEnable, 1);
    ScreenRect(0, 0, 10, 10, 0xFFFFFFFF);
    uint64_t after = dev_->Stats().stateChanges;
    dev_->SetRenderState(RenderState::AlphaBlendEnable, 1);
    ScreenRect(20, 0, 30, 10, 0xFFFFFFFF);
    ScreenRect(40, 0, 50, 10, 0xFFFFFFFF);
    EXPECT_EQ(dev_->Stats().stateChanges, after);
    dev_->SetRenderState(RenderState::AlphaBlendEnable, 0);
    ScreenRect(60, 0, 70, 10, 0xFFFFFFFF);
    EXPECT_GT(dev_->Stats().stateChanges, after);
}

namespace {

// A 4 x 4 picture of four colours (with some alpha) in the scratch folder, as a texture.
TextureHandle MakeTexture(GlRenderDevice& dev, const char* name, uint32_t tint) {
    lumoratest::ScratchFolder folder("glbatch");
    folder.MakeFolder("Graphics");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* p = static_cast<uint32_t*>(s->pixels);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) p[y * (s->pitch / 4) + x] = ((x + y) & 1) ? tint : 0x80FFFFFFu;
    std::string path = std::string("Graphics/") + name;
    SDL_SaveBMP(s, folder.PathOf(path).c_str());
    SDL_FreeSurface(s);
    return dev.CreateTextureFromFile("Graphics\\" + std::string(name), 1);
}

}  // namespace

// Sprites one after another with the same texture and states go out as one draw, and the
// picture is the one drawing them one by one with the whole state gives.
TEST_F(GlDeviceTest, AlikeSpritesGoOutTogetherWithTheSamePicture) {
    const TextureHandle a = MakeTexture(*dev_, "a.bmp", 0xFFFF8000);
    const TextureHandle b = MakeTexture(*dev_, "b.bmp", 0xFF0080FF);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    struct Sprite { TextureHandle texture; uint32_t blend; uint32_t address; };
    struct Case { const char* name; std::vector<Sprite> sprites; uint64_t draws; } cases[] = {
        {"alike, overlapping and blended", {{a, 1, AddressClamp}, {a, 1, AddressClamp}, {a, 1, AddressClamp}, {a, 1, AddressClamp}}, 1},
        {"texture changes", {{a, 1, AddressClamp}, {b, 1, AddressClamp}, {b, 1, AddressClamp}, {a, 1, AddressClamp}}, 3},
        {"blending changes", {{a, 0, AddressClamp}, {a, 1, AddressClamp}, {a, 1, AddressClamp}}, 2},
        {"addressing changes", {{b, 1, AddressWrap}, {b, 1, AddressClamp}}, 2},
        {"untextured", {{0, 1, AddressClamp}, {0, 1, AddressClamp}}, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pictures[2];
        uint64_t draws[2] = {};
        for (int reference = 0; reference < 2; ++reference) {
            dev_->SetReferenceDrawing(reference == 1);
            dev_->ResetState();
            dev_->Clear();
            const uint64_t before = dev_->Stats().counts.draws;
            ASSERT_EQ(dev_->BeginScene(), kOk);
            dev_->SetRenderState(RenderState::ZEnable, 0);
            dev_->SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
            dev_->SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
            float x = 10;
            for (const Sprite& s : c.sprites) {
                dev_->SetTexture(s.texture);
                dev_->SetRenderState(RenderState::AlphaBlendEnable, s.blend);
                dev_->SetTextureStageState(TextureStageState::AddressU, s.address);
                dev_->SetTextureStageState(TextureStageState::AddressV, s.address);
                ScreenRect(x, 20, x + 200, 220, 0xC0FFFFFF - static_cast<uint32_t>(x), 2, 2);
                // What the sprite code puts back between sprites changes nothing drawn.
                dev_->SetTextureStageState(TextureStageState::AddressU, AddressWrap);
                dev_->SetRenderState(RenderState::Lighting, 1);
                x += 60;
            }
            ASSERT_EQ(dev_->EndScene(), kOk);
            draws[reference] = dev_->Stats().counts.draws - before;
            Read();
            pictures[reference] = pixels_;
        }
        dev_->SetReferenceDrawing(false);
        EXPECT_EQ(draws[0], c.draws) << c.name;
        EXPECT_EQ(draws[1], c.sprites.size()) << c.name;
        EXPECT_TRUE(pictures[0] == pictures[1]) << c.name;
        EXPECT_NE(pictures[0][static_cast<size_t>(100) * W + 100], 0u) << c.name;  // something drawn
    }
}

// A mesh goes into GL buffers on its first draw and is drawn from there afterwards; a copy, or
// the same mesh after it was changed in place and said so, goes in afresh.
TEST_F(GlDeviceTest, MeshGeometryIsCopiedOnceAndDrawnFromGlBuffers) {
    GameCamera();
    dev_->SetRenderState(RenderState::Lighting, 1);
    dev_->SetRenderState(RenderState::Ambient, 0xFFFFFFFF);
    MeshFile file;
    Mesh m;
    m.vertices = {{-1, -1, 5, 0, 0, -1, 0, 0}, {-1, 1, 5, 0, 0, -1, 0, 0},
                  {1, 1, 5, 0, 0, -1, 0, 0},   {1, -1, 5, 0, 0, -1, 0, 0}};
    m.indices = {0, 1, 2, 0, 2, 3};
    MeshMaterial left, right;
    left.material.ambient = {1, 0, 0, 1};
    right.material.ambient = {0, 1, 0, 1};
    left.material.diffuse = right.material.diffuse = {0, 0, 0, 1};  // opaque
    m.materials = {left, right};
    m.subsets = {{0, 0, 3}, {1, 3, 3}};  // one triangle in each material
    file.meshes = {m};
    MeshFrame root;
    root.meshes = {0};
    file.frames = {root};
    TextureRegistry textures;

    const uint64_t uploads = dev_->Stats().counts.staticUploads;
    for (int frame = 0; frame < 3; ++frame) {
        dev_->Clear();
        ASSERT_EQ(dev_->BeginScene(), kOk);
        ASSERT_EQ(file.Draw(*dev_, textures), kOk);
        dev_->EndScene();
    }
    EXPECT_EQ(dev_->Stats().counts.staticUploads - uploads, 1u);
    Read();
    // Upper-left triangle red, lower-right green (x -1..1 at depth 10 spans about 96 pixels).
    EXPECT_EQ(At(W / 2 - 30, H / 2 - 10), 0xFF0000u);
    EXPECT_EQ(At(W / 2 + 30, H / 2 + 10), 0x00FF00u);

    // Changed in place: drawn as it is now once renewed.
    for (MeshVertex& v : file.meshes[0].vertices) v.x += 3;
    file.meshes[0].geometryKey.Renew();
    dev_->Clear();
    ASSERT_EQ(file.Draw(*dev_, textures), kOk);
    EXPECT_EQ(dev_->Stats().counts.staticUploads - uploads, 2u);
    Read();
    EXPECT_EQ(At(W / 2 - 30, H / 2 - 10), 0u);
    EXPECT_NE(At(W / 2 + 300, H / 2 + 10), 0u);

    // A copy has its arrays elsewhere: its own upload, and the original stays drawn right.
    MeshFile copy = file;
    for (MeshVertex& v : copy.meshes[0].vertices) v.x -= 6;
    dev_->Clear();
    ASSERT_EQ(copy.Draw(*dev_, textures), kOk);
    ASSERT_EQ(file.Draw(*dev_, textures), kOk);
    EXPECT_EQ(dev_->Stats().counts.staticUploads - uploads, 3u);
    Read();
    EXPECT_NE(At(W / 2 - 300, H / 2 + 10), 0u);
    EXPECT_NE(At(W / 2 + 300, H / 2 + 10), 0u);
    EXPECT_EQ(At(W / 2, H / 2), 0u);
}

// Uniforms go to GL only when their values change: a new world matrix costs one call, the
// same values again none.
TEST_F(GlDeviceTest, OnlyChangedUniformsAreSent) {
    GameCamera();
    dev_->SetRenderState(RenderState::Lighting, 0);
    SceneQuadVertex q[3] = {{-1, -1, 5, 0xFF00FF00, 0, 0}, {-1, 1, 5, 0xFF00FF00, 0, 0},
                            {1, -1, 5, 0xFF00FF00, 0, 0}};
    uint16_t qi[3] = {0, 1, 2};
    ASSERT_EQ(dev_->DrawIndexedPrimitive(VertexLayout::SceneQuad, q, 3, qi, 3), kOk);
    uint64_t before = dev_->Stats().stateChanges;
    Material same;
    dev_->SetMaterial(same);  // as it was: nothing to send
    dev_->SetTransform(TransformType::World, Matrix::Identity());
    ASSERT_EQ(dev_->DrawIndexedPrimitive(VertexLayout::SceneQuad, q, 3, qi, 3), kOk);
    EXPECT_EQ(dev_->Stats().stateChanges, before);
    dev_->SetTransform(TransformType::World, Translation(0.5f, 0, 0));
    ASSERT_EQ(dev_->DrawIndexedPrimitive(VertexLayout::SceneQuad, q, 3, qi, 3), kOk);
    EXPECT_EQ(dev_->Stats().stateChanges, before + 1);
}

namespace {

// A 32 x 32 picture fully transparent but for a 8 x 16 block (x 12..19, y 8..23) of colours.
TextureHandle MakeBorderedTexture(GlRenderDevice& dev) {
    lumoratest::ScratchFolder folder("gltrim");
    folder.MakeFolder("Graphics");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* p = static_cast<uint32_t*>(s->pixels);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            p[y * (s->pitch / 4) + x] = (x >= 12 && x < 20 && y >= 8 && y < 24)
                                            ? 0xC0000000u | static_cast<uint32_t>(x * 12) << 16 | static_cast<uint32_t>(y * 9) << 8 | 0x40u
                                            : 0x00FFFFFFu;
    SDL_SaveBMP(s, folder.PathOf("Graphics/bordered.bmp").c_str());
    SDL_FreeSurface(s);
    return dev.CreateTextureFromFile("Graphics\\bordered.bmp", 1);
}

}  // namespace

// A blended sprite leaves out the fully transparent border of its picture (a texel to spare
// for filtering), and a sprite showing only transparent texels is not drawn at all; the
// picture stays the one the whole quad gives. Where the border would leave a mark (depth
// written, another blend, wrapped or mip-mapped texels) the whole quad is drawn.
TEST_F(GlDeviceTest, TransparentBordersOfSpritesAreNotDrawn) {
    const TextureHandle t = MakeBorderedTexture(*dev_);
    ASSERT_NE(t, 0u);
    const uint64_t whole = 96 * 96;
    enum Expect { Cut, Whole, Nothing };
    struct Case {
        const char* name;
        uint32_t src, dst, zWrite, address, mip, filter;
        float u1, v1;
        Expect expect;
    } cases[] = {
        {"blended by source alpha", BlendSrcAlpha, BlendInvSrcAlpha, 0, AddressClamp, MipNone, TexLinear, 1, 1, Cut},
        {"only transparent texels", BlendSrcAlpha, BlendInvSrcAlpha, 0, AddressClamp, MipNone, TexLinear, 0.25f, 0.25f, Nothing},
        {"depth written", BlendSrcAlpha, BlendInvSrcAlpha, 1, AddressClamp, MipNone, TexLinear, 1, 1, Whole},
        {"added", BlendOne, BlendOne, 0, AddressClamp, MipNone, TexLinear, 1, 1, Whole},
        {"wrapped", BlendSrcAlpha, BlendInvSrcAlpha, 0, AddressWrap, MipNone, TexLinear, 1, 1, Whole},
        {"mip-mapped", BlendSrcAlpha, BlendInvSrcAlpha, 0, AddressClamp, MipLinear, TexLinear, 1, 1, Whole},
        {"point-sampled", BlendSrcAlpha, BlendInvSrcAlpha, 0, AddressClamp, MipNone, TexPoint, 1, 1, Whole},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pictures[2];
        uint64_t fragments[2] = {};
        for (int reference = 0; reference < 2; ++reference) {
            dev_->SetReferenceDrawing(reference == 1);
            dev_->ResetState();
            dev_->Clear();
            ASSERT_EQ(dev_->BeginScene(), kOk);
            dev_->SetRenderState(RenderState::ZEnable, 1);
            dev_->SetRenderState(RenderState::ZFunc, CmpAlways);
            dev_->SetRenderState(RenderState::ZWriteEnable, c.zWrite);
            ScreenRect(90, 90, 210, 210, 0xFF336699);  // what lies under the sprite
            dev_->CountFragments(true);
            dev_->SetTexture(t);
            dev_->SetRenderState(RenderState::AlphaBlendEnable, 1);
            dev_->SetRenderState(RenderState::SrcBlend, c.src);
            dev_->SetRenderState(RenderState::DestBlend, c.dst);
            dev_->SetTextureStageState(TextureStageState::AddressU, c.address);
            dev_->SetTextureStageState(TextureStageState::AddressV, c.address);
            dev_->SetTextureStageState(TextureStageState::MipFilter, c.mip);
            dev_->SetTextureStageState(TextureStageState::MinFilter, c.filter);
            dev_->SetTextureStageState(TextureStageState::MagFilter, c.filter);
            ScreenRect(100, 100, 196, 196, 0xFFFFFFFF, c.u1, c.v1);  // three pixels a texel
            ASSERT_EQ(dev_->EndScene(), kOk);
            for (const auto& tally : dev_->Stats().fragments)
                if (tally.texture == t) fragments[reference] += tally.fragments;
            dev_->CountFragments(false);
            Read();
            pictures[reference] = pixels_;
        }
        dev_->SetReferenceDrawing(false);
        EXPECT_EQ(fragments[1], whole) << c.name;
        if (c.expect == Cut) {
            EXPECT_GT(fragments[0], 0u) << c.name;
            EXPECT_LT(fragments[0], whole / 4) << c.name;
        } else {
            EXPECT_EQ(fragments[0], c.expect == Whole ? whole : 0u) << c.name;
        }
        int largest = 0;
        size_t where = 0;
        for (size_t i = 0; i < pictures[0].size(); ++i)
            for (int shift : {0, 8, 16}) {
                const int d = std::abs(static_cast<int>((pictures[0][i] >> shift) & 0xFF) -
                                       static_cast<int>((pictures[1][i] >> shift) & 0xFF));
                if (d > largest) largest = d, where = i;
            }
        EXPECT_LE(largest, 2) << c.name << " at " << where % W << "," << where / W << ": " << std::hex
                              << pictures[0][where] << " drawn, " << pictures[1][where] << " by the whole quad";
        const uint32_t centre = pictures[0][static_cast<size_t>(148) * W + 148] & 0xFFFFFF;
        if (c.expect == Nothing) EXPECT_EQ(centre, 0x336699u) << c.name;
        else EXPECT_NE(centre, 0x336699u) << c.name;
    }
}

// Every kind of draw goes out with the program made for its state, and looks as the general
// program (the reference way) draws it.
TEST_F(GlDeviceTest, EachStateDrawsWithAProgramOfItsOwn) {
    const TextureHandle t = MakeTexture(*dev_, "p.bmp", 0xFFFF8000);
    ASSERT_NE(t, 0u);
    Light light;
    light.diffuse = {0.8f, 0.7f, 0.6f, 1};
    light.specular = {1, 1, 1, 1};
    light.ambient = {0.1f, 0.1f, 0.2f, 1};
    light.direction = {-1, -2, 1};
    Material shiny;
    shiny.diffuse = {0.9f, 0.5f, 0.3f, 1};
    shiny.ambient = {0.3f, 0.3f, 0.3f, 1};
    shiny.specular = {1, 1, 1, 1};
    shiny.power = 8;
    struct Case {
        const char* name;
        VertexLayout layout;
        TextureHandle texture;
        uint32_t lighting, colourVertex, specular;
        bool lightOn;
    } cases[] = {
        {"sprite, untextured", VertexLayout::Screen, 0, 0, 0, 0, false},
        {"sprite, textured, specular", VertexLayout::Screen, t, 0, 0, 1, false},
        {"scene quad, unlit, textured", VertexLayout::SceneQuad, t, 0, 0, 0, false},
        {"scene quad, lit by vertex colour", VertexLayout::SceneQuad, 0, 1, 1, 0, true},
        {"mesh, lit, specular, textured", VertexLayout::Mesh, t, 1, 0, 1, true},
        {"mesh, lit, specular, untextured", VertexLayout::Mesh, 0, 1, 0, 1, true},
        {"mesh, lit, light off", VertexLayout::Mesh, t, 1, 0, 0, false},
        {"mesh, unlit", VertexLayout::Mesh, 0, 0, 0, 0, false},
    };
    const ScreenVertex screen[4] = {{100, 100, 0.5f, 1, 0xFF80C040, 0xFF202060, 0, 0},
                                    {500, 100, 0.5f, 1, 0xFF80C040, 0xFF202060, 1, 0},
                                    {500, 400, 0.5f, 1, 0xFF80C040, 0xFF202060, 1, 1},
                                    {100, 400, 0.5f, 1, 0xFF80C040, 0xFF202060, 0, 1}};
    const SceneQuadVertex quad[4] = {{-2, -1.5f, 5, 0xFF4080C0, 0, 0}, {2, -1.5f, 5, 0xFF4080C0, 1, 0},
                                     {2, 1.5f, 5, 0xFF4080C0, 1, 1}, {-2, 1.5f, 5, 0xFF4080C0, 0, 1}};
    const MeshVertex mesh[4] = {{-2, -1.5f, 5, -0.3f, 0.2f, -1, 0, 0}, {2, -1.5f, 5, 0.3f, 0.2f, -1, 1, 0},
                                {2, 1.5f, 4, 0.3f, -0.2f, -1, 1, 1}, {-2, 1.5f, 4, -0.3f, -0.2f, -1, 0, 1}};
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    for (const Case& c : cases) {
        std::vector<uint32_t> pictures[2];
        uint64_t general[2] = {};
        for (int reference = 0; reference < 2; ++reference) {
            dev_->SetReferenceDrawing(reference == 1);
            dev_->ResetState();
            dev_->Clear();
            GameCamera();
            dev_->SetRenderState(RenderState::CullMode, CullNone);
            dev_->SetRenderState(RenderState::Ambient, 0xFF303030);
            dev_->SetMaterial(shiny);
            dev_->SetLight(light);
            dev_->LightEnable(c.lightOn);
            dev_->SetTexture(c.texture);
            dev_->SetRenderState(RenderState::Lighting, c.lighting);
            dev_->SetRenderState(RenderState::ColorVertex, c.colourVertex);
            dev_->SetRenderState(RenderState::SpecularEnable, c.specular);
            const uint64_t before = dev_->Stats().counts.generalDraws;
            const void* vertices = c.layout == VertexLayout::Screen      ? static_cast<const void*>(screen)
                                   : c.layout == VertexLayout::SceneQuad ? static_cast<const void*>(quad)
                                                                         : static_cast<const void*>(mesh);
            ASSERT_EQ(dev_->DrawIndexedPrimitive(c.layout, vertices, 4, idx, 6), kOk);
            general[reference] = dev_->Stats().counts.generalDraws - before;
            Read();
            pictures[reference] = pixels_;
        }
        dev_->SetReferenceDrawing(false);
        EXPECT_EQ(general[0], 0u) << c.name;
        EXPECT_EQ(general[1], 1u) << c.name;
        int largest = 0;
        for (size_t i = 0; i < pictures[0].size(); ++i)
            for (int shift : {0, 8, 16})
                largest = std::max(largest, std::abs(static_cast<int>((pictures[0][i] >> shift) & 0xFF) -
                                                     static_cast<int>((pictures[1][i] >> shift) & 0xFF)));
        EXPECT_LE(largest, 1) << c.name;
        EXPECT_NE(pictures[0][static_cast<size_t>(H / 2) * W + W / 2] & 0xFFFFFF, 0u) << c.name;  // drawn
    }
}

// A still run's picture and depth come back as drawn: the background around it stays, a square
// drawn later behind it stays hidden and one in front shows, frame after frame; a changed run
// is drawn afresh.
TEST_F(GlDeviceTest, AStillRunComesBackWithItsPictureAndDepth) {
    GameCamera();
    dev_->SetRenderState(RenderState::Lighting, 1);
    dev_->SetRenderState(RenderState::Ambient, 0xFFFFFFFF);
    MeshFile run = OpaqueSquare(-1, -1, 5, {1, 0, 0, 1});
    const MeshFile behind = OpaqueSquare(0, 0, 7, {0, 1, 0, 1}), before = OpaqueSquare(-1.5f, -1.5f, 4, {1, 1, 0, 1});
    TextureRegistry textures;
    auto draw = [&]() {
        dev_->Clear();
        EXPECT_EQ(dev_->BeginScene(), kOk);
        dev_->SetRenderState(RenderState::ZEnable, 0);
        ScreenRect(-0.5f, -0.5f, W - 0.5f, H - 0.5f, 0xFF0000FF);  // blue, no depth
        dev_->SetRenderState(RenderState::ZEnable, 1);
        dev_->BeginStillRun();
        EXPECT_EQ(run.Draw(*dev_, textures), kOk);
        dev_->EndStillRun();
        EXPECT_EQ(behind.Draw(*dev_, textures), kOk);
        EXPECT_EQ(before.Draw(*dev_, textures), kOk);
        dev_->EndScene();
    };
    auto frame = [&]() {
        draw();
        Read();
        return pixels_;
    };
    const auto counts = dev_->Stats().counts;
    const std::vector<uint32_t> drawn = frame();
    // The red square spans about 129 pixels each side of the middle and 72 above and below.
    EXPECT_EQ(At(W / 2 + 100, H / 2 - 60), 0xFF0000u);  // over the green one behind it
    EXPECT_EQ(At(W / 2 + 180, H / 2 - 100), 0x00FF00u);  // the green one beside it
    EXPECT_EQ(At(W / 2 - 60, H / 2 + 40), 0xFFFF00u);   // under the yellow one before it
    EXPECT_EQ(At(W / 2 - 131, H / 2 - 60), 0x0000FFu);  // the background just beside it
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frame(), drawn) << "frame " << i + 2;
    EXPECT_EQ(dev_->Stats().counts.stillRunsKept - counts.stillRunsKept, 1u);
    EXPECT_EQ(dev_->Stats().counts.stillRunsShown - counts.stillRunsShown, 3u);

    // The run moves: drawn where it is now, not where it was kept.
    for (MeshVertex& v : run.meshes[0].vertices) v.x += 3;
    run.meshes[0].geometryKey.Renew();
    frame();
    EXPECT_EQ(At(W / 2 + 100, H / 2 - 60), 0x00FF00u);
    EXPECT_EQ(At(W / 2 + 386, H / 2), 0xFF0000u);
    EXPECT_EQ(dev_->Stats().counts.stillRunsShown - counts.stillRunsShown, 3u);

    // A picture that does not fill the window, as in full screen: put back where it lies.
    dev_->SetPicture(100, 40, 600, 450, W, H);
    auto picture = [&]() {
        draw();
        std::vector<uint32_t> p;
        int w = 0, h = 0;
        EXPECT_TRUE(dev_->ReadPicture(p, w, h));
        EXPECT_EQ(w * h, 600 * 450);
        return p;
    };
    const auto placed = dev_->Stats().counts;
    const std::vector<uint32_t> direct = picture();
    EXPECT_GT(std::count_if(direct.begin(), direct.end(), [](uint32_t c) { return (c & 0xFFFFFF) == 0xFF0000u; }),
              5000)
        << "the red square shows";
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(picture() == direct) << "frame " << i + 2 << " in the smaller picture";
    EXPECT_EQ(dev_->Stats().counts.stillRunsKept - placed.stillRunsKept, 1u);
    EXPECT_EQ(dev_->Stats().counts.stillRunsShown - placed.stillRunsShown, 2u);
}
