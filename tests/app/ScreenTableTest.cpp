// The walk over the screen table: a step that changes the screen without finishing hands
// the same message to the rows after it, a finishing step ends the walk, a row before the
// one that changed the screen is not offered the message again, and a row that takes only
// messages begun on it is passed over when the message brought its screen.
#include <map>
#include <string>
#include <vector>

#include "AppTestKit.h"
#include "app/Screens.h"
#include "common/ScreenLooks.h"

namespace {

using namespace lumora;
using lumoratest::RecordingSound;
using lumoratest::ScriptedFrame;

// What each fake screen's step does: the screen it shows next and whether it finishes.
struct Script {
    ScreenState to;
    bool finishes;
};
std::map<ScreenState, Script> script;
std::vector<ScreenState> stepped;

bool FakeStep(ScreenContext& c, const WinMessage&, int, int) {
    const ScreenState here = c.screen;
    stepped.push_back(here);
    const auto it = script.find(here);
    if (it == script.end()) return false;
    c.screen = it->second.to;
    return it->second.finishes;
}

class NoHooks : public ScreenHooks {
public:
    void StartGame() override {}
    void PauseGame() override {}
    void ResumeGame() override {}
    bool EndGame() override { return false; }
    void ClearScores() override {}
    bool ReplayChoice(const WinMessage&, int, int, const char*) override { return false; }
    void SelectCellMeshes(int) override {}
};

ScreenRow Row(ScreenState state, bool onlyBegunHere = false) {
    return ScreenRow{state, nullptr, ScreenLook{}, FakeStep, true, onlyBegunHere, 0};
}

TEST(ScreenTable, AStepThatDoesNotFinishHandsTheMessageOn) {
    // Rows in table order; Controls takes only a message begun on it.
    const ScreenRow rows[] = {Row(ScreenState::MainMenu), Row(ScreenState::Options), Row(ScreenState::SelectGame),
                              Row(ScreenState::Controls, true), Row(ScreenState::Playing)};
    using S = ScreenState;
    const struct {
        const char* what;
        S begun;
        std::map<S, Script> script;
        std::vector<S> stepped;
        bool finished;
        S shown;
    } cases[] = {
        {"on to a later row", S::MainMenu, {{S::MainMenu, {S::Options, false}}}, {S::MainMenu, S::Options}, false,
         S::Options},
        {"a finishing step ends the walk", S::MainMenu, {{S::MainMenu, {S::SelectGame, true}}}, {S::MainMenu}, true,
         S::SelectGame},
        {"across rows, to one that finishes", S::SelectGame,
         {{S::SelectGame, {S::Playing, false}}, {S::Playing, {S::Playing, true}}}, {S::SelectGame, S::Playing}, true,
         S::Playing},
        {"an earlier row is not offered it again", S::Options, {{S::Options, {S::MainMenu, false}}}, {S::Options},
         false, S::MainMenu},
        {"a row for messages begun on it is passed over", S::Options, {{S::Options, {S::Controls, false}}},
         {S::Options}, false, S::Controls},
        {"and takes one begun on it", S::Controls, {{S::Controls, {S::Options, false}}}, {S::Controls}, false,
         S::Options},
        {"a screen without a row takes none", S::GameOver, {}, {}, false, S::GameOver},
    };

    OptionValues options;
    RecordingSound sound;
    CScores scores;
    ScriptedFrame frame;
    GameState game;
    KeyBindings keys = KeyBindings::Defaults();
    CSpriteManager sprites;
    ScreenMenus menus;
    ScreenMemory memory;
    MessageTurn turn;
    NoHooks hooks;
    for (const auto& c : cases) {
        ScreenState screen = c.begun;
        ScreenContext context{options, sound, scores, frame, game, screen, keys, sprites, menus, memory, turn, hooks};
        script = c.script;
        stepped.clear();
        const bool finished =
            WalkScreens(context, WinMessage{WM_LBUTTONDOWN, 1, 0}, 0, 0, c.begun, rows);
        EXPECT_EQ(stepped, c.stepped) << c.what;
        EXPECT_EQ(finished, c.finished) << c.what;
        EXPECT_EQ(screen, c.shown) << c.what;
    }
}

// Every screen state has exactly one row: a state without one would take no messages and
// draw nothing, a second row would step it twice.
TEST(ScreenTable, EachScreenHasOneRow) {
    for (int s = 0; s <= static_cast<int>(ScreenState::Controls); ++s) {
        int rows = 0;
        for (const ScreenRow& row : ScreenRows()) rows += row.state == static_cast<ScreenState>(s);
        EXPECT_EQ(rows, 1) << "screen " << s;
    }
}

// The frame composition's tests draw each screen with the looks of tests/common; these are
// the table's, so what they check is what the game draws.
TEST(ScreenTable, TheFrameTestsLooksAreTheTablesOwn) {
    for (int s = 0; s <= static_cast<int>(ScreenState::Controls); ++s) {
        const ScreenState state = static_cast<ScreenState>(s);
        const ScreenLook& look = RowOf(state).look;
        const ScreenLook tested = lumoratest::GameScreenLook(state);
        EXPECT_EQ(look.glass, tested.glass) << "screen " << s;
        EXPECT_EQ(look.decorations, tested.decorations) << "screen " << s;
        EXPECT_EQ(look.menu, tested.menu) << "screen " << s;
        EXPECT_EQ(look.overlay, tested.overlay) << "screen " << s;
    }
}

}  // namespace
