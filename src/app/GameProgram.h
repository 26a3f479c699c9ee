// The program's long-lived objects in one place, built at the start of main in this order
// and destroyed in the reverse one: the files context of the game folder (the current
// directory), the high-score tables, the application (which holds the screens' menus), the
// MIDI player and the sprite manager.
#pragma once

#include "app/Game_Application.h"
#include "audio/Midi.h"
#include "files/GamePath.h"
#include "files/Scores.h"
#include "ui/SpriteManager.h"

namespace lumora {

class GameProgram {
public:
    GameProgram();
    GameProgram(const GameProgram&) = delete;
    GameProgram& operator=(const GameProgram&) = delete;

    // Create, then Run; 0 when Create fails, else what Run returns.
    int Main();

    FilesContext files;  // the game plays in the current directory, which holds its files
    CScores scores;
    Game_Application application;
    CMidi midi;
    CSpriteManager sprites;
};

}  // namespace lumora
