/*
 * Composes one frame from a SceneFrame by drawing back to front: background, falling decorations,
 * a menu under the scene, the glass with its pieces and HUD, bonus objects and banner, then a menu
 * on top and the overlay. Render follows the frame's ScreenLook to decide which of these steps
 * run. The 3D steps share a SceneContext, which Context builds from the frame's device and game
 * and the renderer's own textures and meshes. DrawPlayScene also moves the glass animations on, so
 * a second call in a frame would advance them twice.
 */
#include "render/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "files/Language.h"
#include "files/Scores.h"
#include "system/PlatformServices.h"
#include "system/WinMessage.h"
#include "render/Background.h"
#include "render/Quads.h"
#include "ui/Menu.h"
#include "ui/ScoreTableView.h"
#include "ui/SpriteManager.h"

namespace lumora {

namespace {

constexpr float kHudTextSize = 0.04f;
constexpr float kNoticeTextSize = 0.03f;
constexpr uint32_t kScoresNotSavedColour = 0xFFFF5555;  // the red of the row being named
constexpr float kReplayCaptionSize = 0.035f;  // the line over the glass while a replay plays

// Draws nothing without a menu. The clock is held at 0 or above before the conversion, since
// turning a negative float into an unsigned number is undefined; 1.5 seconds become 1500.
void DrawMenu(CMenu* menu, CSpriteManager& sprites, const GameState& g) {
    // The game's clock, in milliseconds, blinks the menus' carets.
    if (menu) menu->Draw(sprites, static_cast<uint32_t>(std::max(g.now, 0.0f) * 1000.0f));
}

// A text centred at a menu's text element; nothing without the menu.
void DrawAtText(CSpriteManager& sprites, const CMenu* menu, const char* element, float size,
                const char* text) {
    if (!menu) return;
    sprites.DrawString(menu->GetTextX(element), menu->GetTextY(element), size, kOpaqueWhite,
                       CSpriteManager::AlignCentre, text);
}

}  // namespace

// A text of the game selection in the current language (as it is when untranslated).
static std::string Translated(const char* key) {
    const char* value = LanguageString(key);
    return value[0] != '\0' ? value : key;
}

std::string GameTitle(int gameIndex) {
    if (gameIndex < 0 || gameIndex >= 6) return "";
    // Two indices share a kind: the half picks the kind and the parity the variant, so 3 gives
    // "Color Blocks" and "With Bonus". The range test above keeps the half within 0..2.
    static const char* const kinds[3] = {"Classic Game", "Color Blocks", "Rotated Color Blocks"};
    // The en dash is byte 0x96 in both code pages the languages are written in.
    return Translated(kinds[gameIndex / 2]) + " \x96 " +
           Translated(gameIndex % 2 == 0 ? "Normal" : "With Bonus");
}

// The row waiting for a key wins over the row that lost one, and both win over the key names.
// Without bindings in the view the defaults are listed.
std::string ControlsRowText(const ControlsView& view, KeyAction action) {
    const int row = static_cast<int>(action);
    if (view.waiting == row) return kControlsWaiting;
    if (view.movedFrom == row) return kControlsMoved;
    const KeyBindings keys = view.keys ? *view.keys : KeyBindings::Defaults();
    return keys.Keys(action).empty() ? kControlsNoKeys : keys.Line(action);
}

std::string ControlsRowElement(KeyAction action) {
    return std::string("txtKeys") + KeyActionConfigName(action);
}

std::vector<std::string> FrameTexts() {
    return {kLevelUpBanner, kGameOverBanner, kNoMainMenuNotice, kScoresNotSavedText, GetLanguageName(),
            kNamePrompt, CScores::kDefaultName, kControlsWaiting, kControlsMoved, kControlsNoKeys};
}

float BannerSize(float e, float g, float s) {
    if (e <= g) return 0.3f * e / g;
    if (e <= g + s) return 0.3f - 0.1f * (e - g) / s;
    return 0.2f;
}

// The width is measured at the peak size, not at the size asked for, so the factor is the same
// throughout the animation. A text 1.9 wide at the peak gets the factor 0.5, and its resting size
// 0.2 becomes 0.1.
float FittedBannerSize(CSpriteManager& sprites, const char* banner, float size) {
    const float widest = sprites.TextWidth(kBannerPeakSize, banner);
    return widest > kBannerMaxWidth ? size * kBannerMaxWidth / widest : size;
}

// Minutes are not carried into hours, so 3600 gives 60:00. Seconds below ten get their zero as a
// separate character: 65 splits into 1 and 5 and gives 1:05.
std::string FormatPlayTime(int elapsedSeconds) {
    const int m = elapsedSeconds / 60;
    const int s = elapsedSeconds % 60;
    char text[32];
    if (s < 10)
        std::snprintf(text, sizeof text, "%d:%c%d", m, '0', s);
    else
        std::snprintf(text, sizeof text, "%d:%d", m, s);
    return text;
}

int PieceScreenX(RenderDevice& device, const GameState& game) {
    // The world is set to identity and left so. The view and projection are only read back, so
    // they must already be on the device.
    device.SetTransform(TransformType::World, Matrix::Identity());
    Matrix world, view, projection;
    device.GetTransform(TransformType::World, world);
    device.GetTransform(TransformType::View, view);
    device.GetTransform(TransformType::Projection, projection);
    Viewport vp;
    device.GetViewport(vp);
    const CellRecord& pivot = game.piece.cells[0];
    float clip[4];
    TransformPoint(world * view * projection, CellPosition(pivot.x, pivot.y), clip);
    if (clip[3] == 0.0f) return 0;
    const int half = static_cast<int>(vp.width / 2);
    // The divided x runs from -1 at the left edge to 1 at the right. In a viewport 640 wide half
    // is 320, so 0 lands on 320 and 0.5 on 480.
    return static_cast<int>((clip[0] / clip[3] + 1.0f) * static_cast<float>(half));
}

SceneRenderer::SceneRenderer(MeshFileLoader loader) : meshes_(std::move(loader)) {}

void SceneRenderer::FreeMeshes() {
    // Cleared before the meshes go, so that no cell mesh is left pointing at a destroyed one.
    cells_ = CellMeshes{};
    meshes_.FreeMeshes();
}

SceneContext SceneRenderer::Context(const SceneFrame& frame) {
    SceneContext c{*frame.device, textures_, meshes_, cells_, *frame.game, frame.screen};
    // Marks need the option and either a screen with decorations or a colour game, so the cells of
    // a Classic game on the glass stay plain.
    c.marks = frame.colourMarks && (frame.look.decorations || frame.game->kind != GameKind::Classic);
    return c;
}

HRESULT_T SceneRenderer::Render(const SceneFrame& frame) {
    RenderDevice& device = *frame.device;
    CSpriteManager& sprites = *frame.sprites;
    GameState& g = *frame.game;
    const ScreenLook& look = frame.look;

    g.pieceScreenX = PieceScreenX(device, g);

    if (HRESULT_T hr = device.BeginScene(); hr < 0) return hr;
    device.SetRenderState(RenderState::Lighting, 0);
    // The depth test now passes everything, so what is drawn later covers what was drawn before.
    // The order of the steps below therefore decides what lies on top.
    device.SetRenderState(RenderState::ZFunc, CmpAlways);
    if (HRESULT_T hr = DrawBackground(device, sprites, frame.dynamicBack, g.backgroundIndex, g.now);
        hr < 0)
        return hr;
    SetSceneLight(device, kSceneLight);

    SceneContext c = Context(frame);
    if (look.decorations) DrawMenuDecorations(c, decorations_);
    // One menu lies under the 3D objects drawn after it: the screen's own, or on the glass
    // the in-game menu.
    if (look.menu == MenuPlace::UnderScene) DrawMenu(frame.menu, sprites, g);
    else if (look.glass) DrawMenu(frame.hudMenu, sprites, g);

    if (look.glass) {
        DrawPlayScene(frame);
        // The light is device state and stays until it is set again, so the scene level is put
        // back once both bonus objects are drawn.
        SetSceneLight(device, kBonusLight);
        const BonusCell& points = g.bonusCells[PointsBonus];
        const BonusCell& clear = g.bonusCells[ClearBonus];
        if (points.active) DrawBonusObject(c, 0, points.x, points.y, g.now);
        if (clear.active) DrawBonusObject(c, 1, clear.x, clear.y, g.now);
        SetSceneLight(device, kSceneLight);
        // At exactly 1 there is no banner. Below that it grows until 0.5, shrinks until 0.75 and
        // then holds its size until levelAnim reaches 1.
        if (g.levelAnim != 1.0f)
            sprites.DrawString(0.5f, 0.5f, FittedBannerSize(sprites, kLevelUpBanner, BannerSize(g.levelAnim, 0.5f, 0.25f)),
                               kOpaqueWhite, CSpriteManager::AlignCentre, kLevelUpBanner);
    }
    if (look.menu == MenuPlace::OverScene) DrawMenu(frame.menu, sprites, g);
    if (look.overlay) look.overlay(frame);
    if (look.glass && frame.replayCaption)
        sprites.DrawLiteralLine(0.5f, 0.01f, kReplayCaptionSize, kOpaqueWhite, frame.replayCaption);
    // While F1 is held, the frame rate is shown with its fraction cut off: 59.9 appears as 59.
    if (frame.platform && frame.platform->IsKeyDown(VK_F1)) {
        std::snprintf(fpsText_, sizeof fpsText_, "FPS: %d", static_cast<int>(std::trunc(g.frameRate)));
        sprites.DrawString(0.05f, 0.02f, 0.03f, kOpaqueWhite, CSpriteManager::AlignCentre, fpsText_);
    }
    device.EndScene();
    return kOk;
}

void DrawNoMainMenuNotice(const SceneFrame& frame) {
    if (frame.noMainMenu)
        frame.sprites->DrawString(0.5f, 0.5f, kNoticeTextSize, kOpaqueWhite, CSpriteManager::AlignCentre,
                                  kNoMainMenuNotice);
}

void DrawOptionsValues(const SceneFrame& frame) {
    CSpriteManager& sprites = *frame.sprites;
    // The current language by its own name: its section translates its name.
    if (frame.menu && frame.menu->HasText("txtLanguage"))
        DrawAtText(sprites, frame.menu, "txtLanguage", kHudTextSize, GetLanguageName());
    char type[16];
    // Types count from 0 inside and from 1 on the screen, so type 2 appears as 3.
    std::snprintf(type, sizeof type, "%d", EffectiveBlocksType(frame.blocksType) + 1);
    DrawAtText(sprites, frame.menu, "txtBlocksType", kHudTextSize, type);
}

void DrawControlsRows(const SceneFrame& frame) {
    const CMenu* menu = frame.menu;
    if (!menu) return;
    for (int a = 0; a < kKeyActionCount; ++a) {
        const KeyAction action = static_cast<KeyAction>(a);
        const std::string element = ControlsRowElement(action);
        if (!menu->HasText(element.c_str())) continue;
        frame.sprites->DrawString(menu->GetTextX(element.c_str()), menu->GetTextY(element.c_str()),
                                  menu->GetTextSize(element.c_str()), kOpaqueWhite, CSpriteManager::AlignCentre,
                                  ControlsRowText(frame.controls, action).c_str());
    }
}

void DrawHighScoreTable(const SceneFrame& frame) {
    CSpriteManager& sprites = *frame.sprites;
    const GameState& g = *frame.game;
    const CMenu* menu = frame.menu;
    // The question takes the place of the table, and with it of the name prompt and the failed
    // save's line; the title below is drawn either way.
    if (frame.confirm) {
        DrawMenu(frame.confirm, sprites, g);
    } else if (frame.scores) {
        DrawTable(sprites, *frame.scores, 0.28f, 0.032f, 0.26f, 0.30f, 0.65f, g.now);
        // Between the last row (0.68) and the buttons (0.785): while a name is typed, the
        // prompt in the colour of its row; else, when the last save of the tables failed,
        // the line that says so.
        if (frame.scores->IsNameEntryActive()) {
            if (menu && menu->HasText("txtPrompt"))
                sprites.DrawString(menu->GetTextX("txtPrompt"), menu->GetTextY("txtPrompt"),
                                   menu->GetTextSize("txtPrompt"), kNewRowColour,
                                   CSpriteManager::AlignCentre, kNamePrompt);
        } else if (frame.scores->LastSaveFailed()) {
            sprites.DrawString(0.5f, 0.725f, 0.03f, kScoresNotSavedColour, CSpriteManager::AlignCentre,
                               kScoresNotSavedText);
        }
    }
    if (menu)
        sprites.DrawString(menu->GetTextX("txtGameType"), menu->GetTextY("txtGameType"),
                           menu->GetTextSize("txtGameType"), kOpaqueWhite,
                           CSpriteManager::AlignCentre, GameTitle(g.gameIndex).c_str());
    if (frame.scores)
        DrawReplayMarks(sprites, frame.replayRows, frame.chosenReplayRow, kScoreTableTopY, kScoreTableTextSize,
                        kReplayMarkX);
}

// The banner's clock starts at gameOverTime: half a second later its size is 0.15, after one
// second 0.3, and from 1.5 seconds on 0.2, before any scaling for width.
void DrawGameOverBanner(const SceneFrame& frame) {
    const GameState& g = *frame.game;
    frame.sprites->DrawString(
        0.5f, 0.5f, FittedBannerSize(*frame.sprites, kGameOverBanner, BannerSize(g.now - g.gameOverTime, 1.0f, 0.5f)),
        kOpaqueWhite, CSpriteManager::AlignCentre, kGameOverBanner);
}

// The results of the parts are dropped: when one stops on a failed transform, the next ones and
// the HUD are still drawn.
void SceneRenderer::DrawPlayScene(const SceneFrame& frame) {
    SceneContext c = Context(frame);
    DrawGlass(c);
    c.device.SetRenderState(RenderState::SpecularEnable, 1);
    // The animation steps run in the order of the game's step, each right before the
    // cells it concerns are drawn.
    DrawBoard(c);
    DrawEntry(c);
    DrawVanishing(c);
    c.device.SetRenderState(RenderState::SpecularEnable, 0);
    DrawHud(frame);
}

void SceneRenderer::DrawHud(const SceneFrame& frame) {
    const GameState& g = *frame.game;
    CSpriteManager& sprites = *frame.sprites;
    const CMenu* menu = frame.hudMenu;
    char text[32];
    std::snprintf(text, sizeof text, "%d", g.level);
    DrawAtText(sprites, menu, "txtLevelNum", kHudTextSize, text);
    DrawAtText(sprites, menu, "txtTimeNum", kHudTextSize, FormatPlayTime(g.elapsedSeconds).c_str());
    std::snprintf(text, sizeof text, "%d", g.score);
    DrawAtText(sprites, menu, "txtScoreNum", kHudTextSize, text);
    std::snprintf(text, sizeof text, "%d", g.lines);
    DrawAtText(sprites, menu, "txtLineNum", kHudTextSize, text);
    // The next piece is a 3D object that needs no text element, so it is drawn even without the
    // in-game menu.
    SceneContext c = Context(frame);
    DrawNextPiece(c);
}

}  // namespace lumora
