// The scene: everything the game draws in a frame, and the meshes and mesh textures it
// draws with. The application owns one SceneRenderer for the whole run and calls it from
// its lifecycle hooks and once per frame:
//
//   OneTimeSceneInit     LoadMeshFolder("Graphics\\")
//   InitDeviceObjects    SetSceneCamera(device) (SceneObjects.h), then
//                        LoadMeshTextures(device, "Graphics\\"), SelectCellMeshes(blocksType)
//   "procBlocksType"     SelectCellMeshes(new blocksType)
//   every frame          Render(frame), after FrameMove
//   DeleteDeviceObjects  UnloadMeshTextures()
//   FinalCleanup         FreeMeshes()
//
// Render reads the game state and writes only what the drawing may write: the animation
// progress of the glass cells (the animation step runs inside the glass drawing, so the
// game moves on exactly as a headless driver's AdvanceAnimations would move it), the
// piece's cell count behind the menus, pieceScreenX, and the draws the menu decorations
// take from the game's generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/GameState.h"
#include "game/KeyBindings.h"
#include "render/MeshRegistry.h"
#include "render/SceneObjects.h"
#include "device/RenderDevice.h"
#include "device/TextureRegistry.h"

namespace lumora {

class CScores;

class CMenu;
class CSpriteManager;
class PlatformServices;

struct SceneFrame;

// Where a screen's own menu lies in the frame.
enum class MenuPlace : uint8_t {
    None,        // the screen draws no menu of its own
    UnderScene,  // drawn before the glass and its pieces, which lie over it (the in-game menu)
    OverScene,   // drawn after the scene (the menu screens, the pause menu)
};

// What a screen draws over its menu, from the frame's data.
using ScreenOverlay = void (*)(const SceneFrame& frame);

// How the frame composition shows a screen: the part of the screen's row in the
// application's screen table that the drawing reads, plain data.
struct ScreenLook {
    // The glass, its pieces, the bonus cells, the level banner and the HUD, with the in-game
    // menu under them unless the screen's own menu lies there.
    bool glass = false;
    // The menus' falling pieces behind the menu; with "Colour marks" they carry marks.
    bool decorations = false;
    MenuPlace menu = MenuPlace::None;
    ScreenOverlay overlay = nullptr;
};

// The overlays of the game's screens.
// The main menu screen: the one line of kNoMainMenuNotice when no main menu could be loaded.
void DrawNoMainMenuNotice(const SceneFrame& frame);
// The options screen: the current language by its own name and the block type (1..5).
void DrawOptionsValues(const SceneFrame& frame);
// The Controls screen: each row's keys (ControlsRowText) at its text element.
void DrawControlsRows(const SceneFrame& frame);
// The high-score screen: the table (or the question before Clear in its place), the name
// prompt or the failed save's line, the game's title and the replay marks.
void DrawHighScoreTable(const SceneFrame& frame);
// The game over screen: the "Game Over" banner.
void DrawGameOverBanner(const SceneFrame& frame);

// What the Controls screen shows beside its rows: the keys, the row waiting for a key and
// the row a key was just taken from (-1 for none).
struct ControlsView {
    const KeyBindings* keys = nullptr;
    int waiting = -1;
    int movedFrom = -1;
};

// The text of a Controls row: "Press a key" while it waits, "Key moved" when its key just
// went to another row, else its key names ("None" without keys).
std::string ControlsRowText(const ControlsView& view, KeyAction action);
// The row's text element on the Controls screen ("txtKeysMoveLeft", ...).
std::string ControlsRowElement(KeyAction action);

// Everything one frame is drawn from. The pointers must be valid during Render; the
// time is the game state's now.
struct SceneFrame {
    RenderDevice* device = nullptr;
    CSpriteManager* sprites = nullptr;
    const PlatformServices* platform = nullptr;  // F1 key state
    GameState* game = nullptr;
    ScreenState screen = ScreenState::MainMenu;
    // How the screen is shown, and its menu (null: none drawn).
    ScreenLook look;
    CMenu* menu = nullptr;
    // The in-game menu: it lies under the glass, and the HUD's numbers stand at its text
    // elements (null: the HUD draws none of them).
    CMenu* hudMenu = nullptr;
    // The question before Clear, drawn on the high-score screen in the table's place while
    // it is asked (null otherwise).
    CMenu* confirm = nullptr;
    bool dynamicBack = false;
    int blocksType = kDefaultBlocksType;
    bool noMainMenu = false;  // no main menu could be loaded: its screen shows kNoMainMenuNotice
    const CScores* scores = nullptr;  // the table to show, chosen by the application
    ControlsView controls;
    // The option "Colour marks": the cells of the colour games and of the menus' falling
    // pieces carry their colour's mark.
    bool colourMarks = false;
    // The high-score screen: the rows of the shown table that have a replay, and the row
    // chosen to watch (-1 none).
    bool replayRows[10] = {};
    int chosenReplayRow = -1;
    // While a replay is watched: the line shown above the glass, in the language's letters.
    const char* replayCaption = nullptr;
};

class SceneRenderer {
public:
    // loader reads one .x file named as the game names it (the application passes
    // LoadMeshFile of platform/MeshLoader.h).
    explicit SceneRenderer(MeshFileLoader loader);
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Every mesh of the folder, loaded once (see MeshRegistry::LoadMeshFolder). Loading
    // again destroys the previous meshes, so the cell meshes point at nothing until the
    // next SelectCellMeshes.
    void LoadMeshFolder(const char* folder) {
        cells_ = CellMeshes{};
        meshes_.LoadMeshFolder(folder);
    }
    // The folder's .bmp and .tga files as mesh textures of this device. The folder also holds
    // the menus' pictures: only those a loaded mesh names go into the device now, the rest
    // when first looked up.
    void LoadMeshTextures(RenderDevice& device, const char* folder) {
        meshTextures_.LoadMeshTextures(device, textures_, folder, [this](const std::string& name) {
            return meshes_.NamesTexture(name);
        });
    }
    // The cell meshes of a block type; a type outside 0..4 shows the default type 2.
    void SelectCellMeshes(int blocksType) { lumora::SelectCellMeshes(cells_, meshes_, blocksType); }
    // Removes the mesh textures (device-object deletion); the combined result.
    HRESULT_T UnloadMeshTextures() { return meshTextures_.UnloadMeshTextures(textures_); }
    // Destroys every mesh; the cell meshes point at nothing afterwards.
    void FreeMeshes();

    // Draws one whole frame for the screen state. Returns success, or the failure of
    // beginning the scene or of the still background's clear (nothing more drawn then).
    HRESULT_T Render(const SceneFrame& frame);
    // The glass, the board, the entering piece, the vanishing cells and the HUD.
    void DrawPlayScene(const SceneFrame& frame);
    // Level, time, score and lines at the in-game menu's text elements, and the next piece.
    void DrawHud(const SceneFrame& frame);

    MeshRegistry& Meshes() { return meshes_; }
    TextureRegistry& MeshTextureRegistry() { return textures_; }
    const MeshTextures& LoadedMeshTextures() const { return meshTextures_; }
    const CellMeshes& Cells() const { return cells_; }
    MenuDecoration (&Decorations())[2] { return decorations_; }

private:
    SceneContext Context(const SceneFrame& frame);

    MeshRegistry meshes_;
    TextureRegistry textures_;
    MeshTextures meshTextures_;
    CellMeshes cells_;
    MenuDecoration decorations_[2];
    char fpsText_[255] = {};
};

// The title of a game's high-score table, by gameIndex, in the game selection's words and
// the current language: "Classic Game – Normal", "Classic Game – With Bonus", ...
// ("" for an index outside 0..5).
std::string GameTitle(int gameIndex);

// The banners over the glass.
inline constexpr const char* kLevelUpBanner = "Level Up";
inline constexpr const char* kGameOverBanner = "Game Over";
// The one line the main menu screen shows when no main menu could be loaded at all.
inline constexpr const char* kNoMainMenuNotice = "The main menu cannot be shown: press Escape to end the game";
// The Controls screen's row texts besides key names.
inline constexpr const char* kControlsWaiting = "Press a key";
inline constexpr const char* kControlsMoved = "Key moved";
inline constexpr const char* kControlsNoKeys = "None";
// Shown under the table while a name is typed.
inline constexpr const char* kNamePrompt = "Enter your name";
// Under the high-score table when the last save of scores.ini failed.
inline constexpr const char* kScoresNotSavedText = "Could not save the high scores";

// Every text the frame composition draws besides the menus' own, as language keys: the
// banners, the notice of a missing main menu, the six games' captions and the current
// language's name (which its section
// translates into the language's own name); numbers are left out.
std::vector<std::string> FrameTexts();

// Text height (client fraction) of a banner e seconds into it: grows from 0 to 0.3 over
// g, shrinks to 0.2 over s, then stays at 0.2.
float BannerSize(float e, float g, float s);

// The largest banner size, and the part of the picture's width a banner may take at it.
inline constexpr float kBannerPeakSize = 0.3f;
inline constexpr float kBannerMaxWidth = 0.95f;

// A banner's size on its curve, scaled as a whole for a text so wide in the current
// language that at the largest size it would take more than kBannerMaxWidth of the
// picture's width; a text that fits keeps the curve's sizes exactly.
float FittedBannerSize(CSpriteManager& sprites, const char* banner, float size);

// Minutes, a colon and two-digit seconds: 9 -> "0:09", 125 -> "2:05", 600 -> "10:00".
std::string FormatPlayTime(int elapsedSeconds);

// Client x in pixels of the centre of the piece's cell 0 under the device's current view
// and projection (with world = identity, which it sets).
int PieceScreenX(RenderDevice& device, const GameState& game);

}  // namespace lumora
