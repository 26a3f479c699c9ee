// How the game's screens are shown, as the rows of the game's screen table (app/Screens.cpp)
// give them, for the tests of the frame composition, which do not link the application.
#pragma once

#include "render/Scene.h"

namespace lumoratest {

inline lumora::ScreenLook GameScreenLook(lumora::ScreenState state) {
    using lumora::MenuPlace;
    using lumora::ScreenLook;
    using lumora::ScreenState;
    switch (state) {
        case ScreenState::MainMenu: return ScreenLook{false, true, MenuPlace::OverScene, lumora::DrawNoMainMenuNotice};
        case ScreenState::Options: return ScreenLook{false, true, MenuPlace::OverScene, lumora::DrawOptionsValues};
        case ScreenState::SelectGame: return ScreenLook{false, true, MenuPlace::OverScene, nullptr};
        case ScreenState::HighScores: return ScreenLook{false, false, MenuPlace::OverScene, lumora::DrawHighScoreTable};
        case ScreenState::Paused: return ScreenLook{true, false, MenuPlace::OverScene, nullptr};
        case ScreenState::Playing: return ScreenLook{true, false, MenuPlace::UnderScene, nullptr};
        case ScreenState::Help: return ScreenLook{false, true, MenuPlace::OverScene, nullptr};
        case ScreenState::Controls: return ScreenLook{false, true, MenuPlace::OverScene, lumora::DrawControlsRows};
        case ScreenState::GameOver: return ScreenLook{true, false, MenuPlace::None, lumora::DrawGameOverBanner};
    }
    return ScreenLook{};
}

}  // namespace lumoratest
