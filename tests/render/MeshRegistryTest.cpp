// The mesh registry, the mesh textures and the cell-mesh selection.
#include <gtest/gtest.h>

#include <algorithm>

#include "RenderTestKit.h"
#include "render/MeshRegistry.h"
#include "device/TextureRegistry.h"

using namespace lumoratest;

TEST(MeshRegistry, LoadsTheFolderInNameOrderSkippingFailures) {
    RenderGameFolder folder;
    // Uppercase sorts before lowercase in byte order, so Glass.x leads, and b.x comes before bad.x
    // because '.' is less than 'a'. The extension matches in either case (cell.X), while notes.txt
    // and the bare x are never handed to the loader.
    for (const char* f : {"b.x", "Glass.x", "a.x", "bad.x", "cell.X", "notes.txt", "x"})
        folder.Write(std::string("Graphics/") + f, "");
    FakeMeshes fakes;
    MeshRegistry meshes(fakes.Loader());
    meshes.LoadMeshFolder("Graphics\\");

    EXPECT_EQ(fakes.loadedPaths, (std::vector<std::string>{"Graphics\\Glass.x", "Graphics\\a.x",
                                                           "Graphics\\b.x", "Graphics\\bad.x",
                                                           "Graphics\\cell.X"}));
    // Five files were read but bad.x takes no slot, so the indices stay dense and cell.X, fifth in
    // the folder, is mesh 3.
    ASSERT_EQ(meshes.Count(), 4u);
    EXPECT_STREQ(meshes.Name(0), "Glass.x");
    EXPECT_STREQ(meshes.Name(3), "cell.X");
    // Names are compared byte for byte.
    EXPECT_NE(meshes.FindMesh("Glass.x"), nullptr);
    EXPECT_EQ(meshes.FindMesh("glass.x"), nullptr);
    EXPECT_EQ(meshes.FindMesh("bad.x"), nullptr);
    // The skipped mesh is named in the log.
    const std::string log = folder.Read("applog.htm");
    EXPECT_NE(log.find("Loading mesh: 'bad.x' ... FAILED"), std::string::npos) << log;
    EXPECT_EQ(log.find("Glass.x"), std::string::npos) << log;

    // Loading the folder again starts from an empty registry.
    meshes.LoadMeshFolder("Graphics\\");
    // Still 4 and not 8: the second load replaces the meshes instead of appending to them.
    EXPECT_EQ(meshes.Count(), 4u);
    meshes.FreeMeshes();
    EXPECT_EQ(meshes.Count(), 0u);
    EXPECT_EQ(meshes.FindMesh("a.x"), nullptr);
}

TEST(MeshRegistry, KeepsTheFirstHundredFilesOfTheFolder) {
    RenderGameFolder folder;
    // The numbers are zero-padded so that name order equals numeric order: m000.x to m099.x fill
    // the hundred slots and m100.x is the one left over.
    for (int i = 0; i < 101; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Graphics/m%03d.x", i);
        folder.Write(name, "");
    }
    FakeMeshes fakes;
    MeshRegistry meshes(fakes.Loader());
    meshes.LoadMeshFolder("Graphics\\");
    EXPECT_EQ(meshes.Count(), 100u);
    EXPECT_STREQ(meshes.Name(99), "m099.x");
    EXPECT_EQ(meshes.FindMesh("m100.x"), nullptr);
    // The limit holds for a single load too. It is checked before the loader runs, which is why
    // the count of read paths below stays at 100 after this call as well.
    EXPECT_LT(meshes.LoadMesh("Graphics\\", "m100.x"), 0);
    EXPECT_EQ(fakes.loadedPaths.size(), 100u);  // the 101st is not even read
}

TEST(MeshRegistry, DrawMeshUnbindsTheTextureAndFailsWithoutAMesh) {
    FakeMeshes fakes;
    MeshRegistry meshes(fakes.Loader());
    ASSERT_EQ(meshes.LoadMesh("Graphics\\", "glass.x"), kOk);
    RecordingDevice dev;
    TextureRegistry textures;
    // A texture is bound beforehand so that there is something to unbind, and the log is cleared
    // so that Calls()[0] is the first call DrawMesh itself makes.
    dev.SetTexture(dev.CreateTextureFromFile("Graphics\\other.bmp", 1));
    dev.ClearLog();

    // A null mesh is refused before the device is touched, so the texture bound above stays bound.
    EXPECT_LT(meshes.DrawMesh(dev, textures, nullptr), 0);
    EXPECT_TRUE(dev.Calls().empty());

    EXPECT_EQ(meshes.DrawMesh(dev, textures, meshes.FindMesh("glass.x")), kOk);
    ASSERT_EQ(dev.Draws().size(), 1u);
    ASSERT_FALSE(dev.Calls().empty());
    // Handle 0 unbinds. Without this first call a mesh that has no texture would be drawn with
    // whatever the previous drawing left bound.
    EXPECT_EQ(dev.Calls()[0].kind, CallKind::SetTexture);
    EXPECT_EQ(dev.Calls()[0].texture, 0u);
    EXPECT_EQ(fakes.NameOf(dev.Draws()[0]), "glass.x");
}

TEST(CellMeshes, NamesAndSelectionFollowTheBlockType) {
    // Type and colour count from 0 in the code but from 1 in the file names, so type 4, colour 6
    // is cell_t5_7.x.
    EXPECT_EQ(CellMeshName(0, 0), "cell_t1_1.x");
    EXPECT_EQ(CellMeshName(4, 6), "cell_t5_7.x");

    FakeMeshes fakes;
    MeshRegistry meshes(fakes.Loader());
    LoadSceneMeshes(meshes);
    meshes.LoadMesh("Graphics\\", "Cell_t1_1.x");  // another case is another name
    CellMeshes cells;
    const struct {
        int blocksType, shownType;
    } cases[] = {{4, 4}, {0, 0}, {2, 2},
                 // Types a damaged config.ini may hold show the default type.
                 {-1, 2}, {5, 2}, {99, 2}};
    // One CellMeshes object serves all the cases, so each selection has to replace the seven
    // pointers of the one before.
    for (const auto& k : cases) {
        SelectCellMeshes(cells, meshes, k.blocksType);
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(cells.ForColour(c), meshes.FindMesh(CellMeshName(k.shownType, c).c_str()))
                << "type " << k.blocksType << " colour " << c;
    }
    // Colours run from 0 to 6; one outside that range gives null instead of an access past the
    // table.
    EXPECT_EQ(cells.ForColour(-1), nullptr);
    EXPECT_EQ(cells.ForColour(7), nullptr);

    // A type without its meshes shows no cells.
    MeshRegistry sparse(fakes.Loader());
    // cell_t2_3.x is type 1, colour 2 counted from 0. The other colours must become null, not keep
    // pointers from the selections made above out of the other registry.
    sparse.LoadMesh("Graphics\\", "cell_t2_3.x");
    SelectCellMeshes(cells, sparse, 1);
    EXPECT_NE(cells.ForColour(2), nullptr);
    EXPECT_EQ(cells.ForColour(0), nullptr);
}

TEST(MeshTextures, LoadBitmapsThenTargasAndUnloadThemAgain) {
    RenderGameFolder folder;
    for (const char* f : {"b.tga", "a.bmp", "C.BMP", "broken.bmp", "notes.txt", "glass.x"})
        folder.Write(std::string("Graphics/") + f, "");
    RecordingDevice dev;
    // The device refuses this one file, so it appears neither in Names() nor in the registry's
    // count, and the remaining files still load.
    dev.FailTexturePath("Graphics\\broken.bmp");
    TextureRegistry textures;
    MeshTextures loaded;

    // The second round expects the same counts as the first, so anything the unload left behind
    // would show up as a duplicate.
    for (int generation = 0; generation < 2; ++generation) {  // a device rebuild loads them again
        SCOPED_TRACE(generation);
        loaded.LoadMeshTextures(dev, textures, "Graphics\\");
        EXPECT_EQ(loaded.Names(), (std::vector<std::string>{"C.BMP", "a.bmp", "b.tga"}));
        EXPECT_EQ(textures.Count(), 3u);
        EXPECT_EQ(textures.TextureFolder(), "");
        EXPECT_EQ(dev.LiveTextureCount(), 3u);
        // Materials name their textures in any case.
        const TextureHandle a = textures.Find("A.BMP");
        ASSERT_NE(a, 0u);
        ASSERT_NE(dev.Texture(a), nullptr);
        EXPECT_EQ(dev.Texture(a)->path, "Graphics\\a.bmp");

        EXPECT_EQ(loaded.UnloadMeshTextures(textures), kOk);
        EXPECT_TRUE(loaded.Names().empty());
        EXPECT_EQ(textures.Count(), 0u);
        EXPECT_EQ(dev.LiveTextureCount(), 0u);
    }
}

TEST(MeshTextures, AMeshFindsItsTextureWhileTheyAreLoaded) {
    RenderGameFolder folder;
    folder.Write("Graphics/cell.bmp", "");
    FakeMeshes fakes;
    MeshRegistry meshes(fakes.Loader());
    meshes.LoadMesh("Graphics\\", "cell_t1_1.x");
    MeshFile* mesh = meshes.FindMesh("cell_t1_1.x");
    // The file is cell.bmp and the material says CELL.BMP: texture lookups ignore case, unlike
    // mesh lookups.
    mesh->meshes[0].materials[0].textureName = "CELL.BMP";
    RecordingDevice dev;
    TextureRegistry textures;
    MeshTextures loaded;
    loaded.LoadMeshTextures(dev, textures, "Graphics\\");

    meshes.DrawMesh(dev, textures, mesh);
    ASSERT_EQ(dev.Draws().size(), 1u);
    ASSERT_NE(dev.Texture(dev.Draws()[0].state.texture), nullptr);
    EXPECT_EQ(dev.Texture(dev.Draws()[0].state.texture)->path, "Graphics\\cell.bmp");

    loaded.UnloadMeshTextures(textures);
    // The mesh still names its texture, but the registry is empty now. The draw goes ahead with
    // texture 0 instead of the handle of a destroyed texture.
    meshes.DrawMesh(dev, textures, mesh);
    EXPECT_EQ(dev.Draws()[1].state.texture, 0u);
}

// The scene's folder holds the menus' pictures too: only the textures a loaded mesh names go
// into the device with the meshes; the others are registered and load when looked up.
TEST(MeshTextures, TexturesNoMeshNamesWaitForTheirFirstLookup) {
    RenderGameFolder folder;
    for (const char* f : {"Cell.bmp", "menu.tga", "cell_t3_1.x"}) folder.Write(std::string("Graphics/") + f, "");
    FakeMeshes fakes;
    MeshRegistry meshes(fakes.Loader());
    meshes.LoadMesh("Graphics\\", "cell_t3_1.x");
    meshes.FindMesh("cell_t3_1.x")->meshes[0].materials[0].textureName = "CELL.BMP";
    EXPECT_TRUE(meshes.NamesTexture("cell.bmp"));
    EXPECT_FALSE(meshes.NamesTexture("menu.tga"));
    // The whole name has to match; a mere beginning of it does not count.
    EXPECT_FALSE(meshes.NamesTexture("cell.bm"));

    RecordingDevice dev;
    TextureRegistry textures;
    MeshTextures loaded;
    // The predicate receives a file name and says whether to load it at once. It asks the registry
    // through a reference, so the meshes and their texture names must be in place before this
    // call.
    loaded.LoadMeshTextures(dev, textures, "Graphics\\",
                            [&meshes](const std::string& name) { return meshes.NamesTexture(name); });
    EXPECT_EQ(loaded.Names(), (std::vector<std::string>{"Cell.bmp", "menu.tga"}));
    ASSERT_EQ(dev.LiveTextureCount(), 1u);
    meshes.DrawMesh(dev, textures, meshes.FindMesh("cell_t3_1.x"));
    ASSERT_NE(dev.Texture(dev.Draws()[0].state.texture), nullptr);
    EXPECT_EQ(dev.Texture(dev.Draws()[0].state.texture)->path, "Graphics\\Cell.bmp");

    // Find is what creates the waiting texture, which raises the device's live count from 1 to 2.
    // The unload below must then release both, the late one included.
    const TextureHandle menu = textures.Find("MENU.TGA");
    ASSERT_NE(dev.Texture(menu), nullptr);
    EXPECT_EQ(dev.Texture(menu)->path, "Graphics\\menu.tga");
    EXPECT_EQ(dev.LiveTextureCount(), 2u);
    EXPECT_EQ(loaded.UnloadMeshTextures(textures), kOk);
    EXPECT_EQ(dev.LiveTextureCount(), 0u);

    // The scene loads its textures that way, asking its own meshes.
    SceneRenderer scene(fakes.Loader());
    // Meshes come before textures here, since the scene decides from its loaded meshes which
    // textures go to the device at once.
    scene.LoadMeshFolder("Graphics\\");
    scene.Meshes().FindMesh("cell_t3_1.x")->meshes[0].materials[0].textureName = "cell.BMP";
    RecordingDevice sceneDev;
    scene.LoadMeshTextures(sceneDev, "Graphics\\");
    EXPECT_EQ(scene.LoadedMeshTextures().Names().size(), 2u);
    EXPECT_EQ(sceneDev.LiveTextureCount(), 1u);
    // Cell.bmp is already on the device, so this lookup returns its handle without creating
    // another texture.
    EXPECT_NE(scene.MeshTextureRegistry().Find("cell.bmp"), 0u);
    EXPECT_EQ(sceneDev.LiveTextureCount(), 1u);
    // sceneDev is declared after scene and so is destroyed first; the textures have to be released
    // while their device still exists.
    scene.UnloadMeshTextures();
}

// The cell meshes point into the registry: whenever the meshes they point at are destroyed,
// by freeing or by loading the folder again, they point at nothing until the next selection.
TEST(CellMeshes, NeverOutliveTheMeshesTheyPointAt) {
    RenderGameFolder folder;
    for (int c = 0; c < 7; ++c) folder.Write("Graphics/" + CellMeshName(2, c), "");
    FakeMeshes fakes;
    SceneRenderer scene(fakes.Loader());
    const struct {
        const char* step;
        void (*destroy)(SceneRenderer&);
    } cases[] = {{"reload", [](SceneRenderer& s) { s.LoadMeshFolder("Graphics\\"); }},
                 {"free", [](SceneRenderer& s) { s.FreeMeshes(); }}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.step);
        scene.LoadMeshFolder("Graphics\\");
        // Selecting anew in each round gives the cells real pointers to lose; otherwise the null
        // checks after the destroy step would pass without proving anything.
        scene.SelectCellMeshes(kDefaultBlocksType);
        ASSERT_NE(scene.Cells().ForColour(0), nullptr);
        k.destroy(scene);
        for (int c = 0; c < 7; ++c) EXPECT_EQ(scene.Cells().ForColour(c), nullptr) << c;
    }
    // A new selection finds the reloaded meshes.
    scene.LoadMeshFolder("Graphics\\");
    scene.SelectCellMeshes(kDefaultBlocksType);
    // The default type is 2 counted from 0, so colour 6 is cell_t3_7.x. The line after rules out
    // that both sides are merely null.
    EXPECT_EQ(scene.Cells().ForColour(6), scene.Meshes().FindMesh("cell_t3_7.x"));
    EXPECT_NE(scene.Cells().ForColour(6), nullptr);
}
