// Test helpers of the scene drawing: a temporary game folder with a font and its glyph
// table, a mesh loader that makes tiny marked meshes instead of reading files, a scripted
// platform, and a reader that turns the recording device's draws back into what was drawn
// ("mesh:glass.x", "tex:Graphics\\back_up_1.bmp", "text:2:05").
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../common/ScreenLooks.h"
#include "../common/ScratchFolder.h"  // by its own path: the benchmarks include this kit too
#include "../common/ScriptedPlatform.h"
#include "files/GamePath.h"
#include "files/Language.h"
#include "game/GameState.h"
#include "system/PlatformServices.h"
#include "render/Scene.h"
#include "device/MeshFile.h"
#include "device/RecordingDevice.h"
#include "files/Scores.h"
#include "ui/Menu.h"
#include "ui/SpriteManager.h"

namespace lumoratest {

using namespace lumora;

inline constexpr const char* kGlyphs =
    "0123456789: .ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz()\x96";  // with the tables' en dash; no blank at an end: INI values are trimmed
inline constexpr const char* kFont = kFontFile;

// A fresh game folder with an empty "Graphics" folder, made the current one, removed at the end.
class RenderGameFolder : public lumoratest::ScratchFolder {
public:
    RenderGameFolder() : ScratchFolder("render") { MakeFolder("Graphics"); }
    // The folder as a path, to join names onto.
    std::filesystem::path Dir() const { return ScratchFolder::Dir(); }
    // language.ini with the glyph table of kGlyphs in a 16 x 8 grid, every glyph one cell wide.
    void WriteLanguage() const {
        std::string ini = "[ENGLISH]\nSymbolList=";
        ini += kGlyphs;
        ini += "\nSYMBOLS_IN_ROW=16\nSYMBOLS_IN_COL=8\n";
        for (int row = 1; row <= 8; ++row) {
            char key[32];
            std::snprintf(key, sizeof key, "Line0%d_Width=", row);
            ini += key;
            for (int i = 0; i < 16; ++i) ini += i ? ",16" : "16";
            ini += "\n";
        }
        Write("language.ini", ini);
        SetLanguageName("ENGLISH");
    }
};

// Meshes made up instead of read: one triangle whose first texture coordinate u carries the
// mesh's number, so a draw tells which mesh it was. Names containing "bad" fail to load.
class FakeMeshes {
public:
    std::vector<std::string> loadedPaths;

    MeshFileLoader Loader() {
        return [this](const std::string& path, MeshFile& out) {
            loadedPaths.push_back(path);
            if (path.find("bad") != std::string::npos) return false;
            const size_t slash = path.find_last_of('\\');
            const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
            const float id = static_cast<float>(names_.size() + 1000);
            names_[id] = name;
            Mesh mesh;
            mesh.name = name;
            mesh.vertices = {{0, 0, 0, 0, 0, -1, id, 0}, {1, 0, 0, 0, 0, -1, 0, 0},
                             {0, 1, 0, 0, 0, -1, 0, 0}};
            mesh.indices = {0, 1, 2};
            MeshMaterial m;
            m.material.diffuse = m.material.ambient = {1, 1, 1, 1};
            mesh.materials.push_back(m);
            mesh.subsets.push_back({0, 0, 3});
            out.meshes.push_back(mesh);
            MeshFrame frame;
            frame.name = name;
            frame.meshes = {0};
            out.frames.push_back(frame);
            return true;
        };
    }
    // The name of the mesh a draw drew, "" when it was no fake mesh.
    std::string NameOf(const DrawRecord& d) const {
        if (d.layout != VertexLayout::Mesh || d.meshVertices.empty()) return "";
        auto it = names_.find(d.meshVertices[0].u);
        return it == names_.end() ? "" : it->second;
    }

private:
    std::map<float, std::string> names_;
};

// The cell meshes of every block type and the glass and bonus meshes, registered under the
// folder "Graphics\\" (no files needed: the fake loader makes them).
inline void LoadSceneMeshes(MeshRegistry& meshes) {
    for (const char* name : {kGlassMesh, kBonusMeshes[0], kBonusMeshes[1]}) meshes.LoadMesh(kGraphicsFolder, name);
    for (int t = 0; t < kBlockTypes; ++t)
        for (int c = 0; c < 7; ++c) meshes.LoadMesh("Graphics\\", CellMeshName(t, c).c_str());
    for (int c = 0; c < 7; ++c) meshes.LoadMesh("Graphics\\", MarkMeshName(c).c_str());
}

// One thing drawn: a mesh, a textured quad or sprite, or a text (a run of glyphs).
struct Drawn {
    std::string what;  // "mesh:<name>", "tex:<path>", "text:<chars>"
    Matrix world;      // meshes: the world transform they were drawn with
    float size = 0;    // texts: glyph height as a client fraction
    float x = 0, y = 0;  // texts: centre of the run in client fractions
    float width = 0;     // texts: from the run's first quad's left to its last one's right
};

// Reads the recording back into the things drawn, in order.
inline std::vector<Drawn> ReadBack(const RecordingDevice& dev, const FakeMeshes& meshes,
                                   const CSpriteManager& sprites) {
    std::vector<Drawn> out;
    const TextureHandle font = sprites.FontTexture();
    float runLeft = 0, runRight = 0;
    bool inRun = false;
    for (const DrawRecord& d : dev.Draws()) {
        const std::string mesh = meshes.NameOf(d);
        if (!mesh.empty()) {
            inRun = false;
            out.push_back({"mesh:" + mesh, d.state.world});
            continue;
        }
        if (font != 0 && d.state.texture == font && d.layout == VertexLayout::Screen) {
            float uMin = 1e9f, vMax = -1e9f, xMin = 1e9f, xMax = -1e9f, yMin = 1e9f, yMax = -1e9f;
            for (uint32_t i = 0; i < d.VertexCount(); ++i) {
                float u, v;
                d.TexCoord(i, u, v);
                uMin = std::min(uMin, u);
                vMax = std::max(vMax, v);
                const Vec3 p = d.Position(i);
                xMin = std::min(xMin, p.x);
                xMax = std::max(xMax, p.x);
                yMin = std::min(yMin, p.y);
                yMax = std::max(yMax, p.y);
            }
            const int col = static_cast<int>(std::lround(uMin * 16));
            const int row = static_cast<int>(std::lround(vMax * 8)) - 1;
            const char c = kGlyphs[row * 16 + col];
            const float size = (yMax - yMin) / 600.0f;
            const float cy = (yMin + yMax) / 2 / 600.0f;
            const bool joins = inRun && !out.empty() && std::fabs(out.back().y - cy) < 1e-4f &&
                               std::fabs(out.back().size - size) < 1e-4f &&
                               xMin - runRight > -(xMax - xMin) * 0.25f &&
                               xMin - runRight < (xMax - xMin) * 0.5f;
            if (joins) {
                out.back().what += c;
                runRight = xMax;
                out.back().x = (runLeft + runRight) / 2 / 800.0f;
                out.back().width = (runRight - runLeft) / 800.0f;
            } else {
                out.push_back({std::string("text:") + c, Matrix(), size, (xMin + xMax) / 2 / 800.0f, cy,
                               (xMax - xMin) / 800.0f});
                runLeft = xMin;
                runRight = xMax;
                inRun = true;
            }
            continue;
        }
        inRun = false;
        const FakeTexture* t = dev.Texture(d.state.texture);
        out.push_back({"tex:" + (t ? t->path : std::string("none")), d.state.world});
    }
    return out;
}

// The things drawn with runs of the same mesh folded into one entry.
inline std::vector<std::string> Sequence(const std::vector<Drawn>& drawn) {
    std::vector<std::string> seq;
    for (const Drawn& d : drawn)
        if (seq.empty() || seq.back() != d.what || d.what.rfind("text:", 0) == 0)
            seq.push_back(d.what);
    return seq;
}

// World position (the translation) of a mesh draw.
inline Vec3 PlaceOf(const Drawn& d) { return {d.world.m[3][0], d.world.m[3][1], d.world.m[3][2]}; }

// A whole scene on the recording device: game folder with font and menus, sprite manager,
// renderer with every fake mesh loaded and the default cell meshes selected, a game state.
struct SceneRig {
    RenderGameFolder folder;
    RecordingDevice device{800, 600};
    lumoratest::ScriptedPlatform platform;
    CSpriteManager sprites;
    FakeMeshes fakes;
    SceneRenderer scene{fakes.Loader()};
    GameState game;
    CMenu mainMenu, optionsMenu, selectMenu, scoresMenu, pauseMenu, inGameMenu;
    CScores scores;

    SceneRig() {
        folder.WriteLanguage();
        WriteMenu("menu-main.xml", "main.bmp", "");
        WriteMenu("menu-options.xml", "options.bmp",
                  "<Text name=\"txtBlocksType\" xc=\"0.7\" yc=\"0.6\" size=\"0.05\" text=\"\"/>");
        WriteMenu("menu-selectgame.xml", "select.bmp", "");
        WriteMenu("menu-highscores.xml", "scores.bmp",
                  "<Text name=\"txtGameType\" xc=\"0.5\" yc=\"0.15\" size=\"0.06\" text=\"\"/>");
        WriteMenu("menu-pause.xml", "pause.bmp", "");
        WriteMenu("menu-ingame.xml", "ingame.bmp",
                  "<Text name=\"txtLevelNum\" xc=\"0.85\" yc=\"0.30\" size=\"0.04\" text=\"\"/>"
                  "<Text name=\"txtTimeNum\" xc=\"0.85\" yc=\"0.40\" size=\"0.04\" text=\"\"/>"
                  "<Text name=\"txtScoreNum\" xc=\"0.85\" yc=\"0.50\" size=\"0.04\" text=\"\"/>"
                  "<Text name=\"txtLineNum\" xc=\"0.85\" yc=\"0.60\" size=\"0.04\" text=\"\"/>");
        mainMenu.Load("menu-main.xml");
        optionsMenu.Load("menu-options.xml");
        selectMenu.Load("menu-selectgame.xml");
        scoresMenu.Load("menu-highscores.xml");
        pauseMenu.Load("menu-pause.xml");
        inGameMenu.Load("menu-ingame.xml");
        sprites.Initialize(&platform, &device);
        sprites.LoadFont(kFont);
        LoadSceneMeshes(scene.Meshes());
        scene.SelectCellMeshes(kDefaultBlocksType);
        SetSceneCamera(device);
        game.frameRate = 60;
        game.level = 1;
        game.fallSpeed = 1.8f;
    }

    void WriteMenu(const char* file, const char* bg, const char* items) {
        folder.Write(file, std::string("<Screen bgImage=\"") + bg +
                               "\" xc=\"0.5\" yc=\"0.5\" width=\"1\" height=\"1\">" + items +
                               "</Screen>");
    }

    SceneFrame Frame(ScreenState screen) {
        SceneFrame f;
        f.device = &device;
        f.sprites = &sprites;
        f.platform = &platform;
        f.game = &game;
        f.dynamicBack = true;
        f.blocksType = kDefaultBlocksType;
        f.hudMenu = &inGameMenu;
        f.scores = &scores;
        Show(f, screen);
        return f;
    }
    // The frame shows the screen: its look and its menu.
    void Show(SceneFrame& f, ScreenState screen) {
        f.screen = screen;
        f.look = lumoratest::GameScreenLook(screen);
        switch (screen) {
            case ScreenState::MainMenu: f.menu = &mainMenu; break;
            case ScreenState::Options: f.menu = &optionsMenu; break;
            case ScreenState::SelectGame: f.menu = &selectMenu; break;
            case ScreenState::HighScores: f.menu = &scoresMenu; break;
            case ScreenState::Paused: f.menu = &pauseMenu; break;
            case ScreenState::Playing: f.menu = &inGameMenu; break;
            default: f.menu = nullptr; break;
        }
    }

    SceneContext Context(ScreenState screen = ScreenState::Playing) {
        return SceneContext{device, scene.MeshTextureRegistry(), scene.Meshes(), scene.Cells(),
                            game, screen};
    }

    std::vector<Drawn> Drawings() const { return ReadBack(device, fakes, sprites); }
    std::vector<Drawn> MeshDraws(const std::string& prefix = "mesh:") const {
        std::vector<Drawn> out;
        for (const Drawn& d : Drawings())
            if (d.what.rfind(prefix, 0) == 0) out.push_back(d);
        return out;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const Drawn& d : Drawings())
            if (d.what.rfind("text:", 0) == 0) out.push_back(d.what.substr(5));
        return out;
    }
};

}  // namespace lumoratest
