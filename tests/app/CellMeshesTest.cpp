// The cells a started game draws with: the device build selects the cell meshes of the
// stored block type, and each later change or rebuild selects them again.
#include <string>

#include "AppTestKit.h"
#include "render/Scene.h"

namespace lumoratest {

using namespace lumora;
namespace {

class CellMeshesTest : public ShellFixture {
protected:
    // Every cell mesh of the five block types in Graphics, and a loader that takes any file.
    void BuildWithCellMeshes() {
        for (int t = 0; t < kBlockTypes; ++t)
            for (int c = 0; c < 7; ++c) Put("Graphics/" + CellMeshName(t, c), "");
        shell_ = std::make_unique<GameShell>(scores_, sprites_, frame_, sound_,
                                             [](const std::string&, MeshFile&) { return true; });
        shell_->LoadMenus();
        ASSERT_GE(shell_->OneTimeSceneInit(), 0);
        ASSERT_GE(shell_->InitDeviceObjects(), 0);
    }
    // Every colour's mesh is the one of that block type.
    void ExpectCellsOfType(int type, const char* when) {
        SceneRenderer& scene = shell_->Scene();
        for (int c = 0; c < 7; ++c) {
            MeshFile* expected = scene.Meshes().FindMesh(CellMeshName(type, c).c_str());
            ASSERT_NE(expected, nullptr) << CellMeshName(type, c);
            EXPECT_EQ(scene.Cells().ForColour(c), expected) << when << ": colour " << c;
        }
    }
};

TEST_F(CellMeshesTest, TheDeviceBuildSelectsTheStoredBlockTypesCells) {
    const struct {
        const char* stored;  // btnBlocksType in config.ini, null: none stored
        int type;
    } cases[] = {{nullptr, 2}, {"0", 0}, {"4", 4}, {"9", 2}};  // the default type is 2
    for (const auto& c : cases) {
        if (c.stored) Put("config.ini", std::string("[OPTIONS]\nbtnBlocksType=") + c.stored + "\n");
        BuildWithCellMeshes();
        ExpectCellsOfType(c.type, c.stored ? c.stored : "nothing stored");
        shell_.reset();
    }
}

TEST_F(CellMeshesTest, ABlockTypeChangeAndADeviceRebuildSelectThemAgain) {
    Put("config.ini", "[OPTIONS]\nbtnBlocksType=1\n");
    BuildWithCellMeshes();
    ExpectCellsOfType(1, "built");
    shell_->SetScreen(ScreenState::Options);
    Click(spot::BlocksType);
    ExpectCellsOfType(2, "after the blocks button");
    ASSERT_GE(shell_->DeleteDeviceObjects(), 0);
    ASSERT_GE(shell_->InitDeviceObjects(), 0);
    ExpectCellsOfType(2, "after a device rebuild");
}

}  // namespace
}  // namespace lumoratest
