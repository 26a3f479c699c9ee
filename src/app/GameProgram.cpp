#include "app/GameProgram.h"

namespace lumora {

GameProgram::GameProgram()
    : application(AppMenus{mainMenu, optionsMenu, selectGameMenu, highScoresMenu, pauseMenu,
                           inGameMenu},
                  scores, midi, sprites) {}

int GameProgram::Main() {
    if (application.Create() < 0) return 0;
    return application.Run();
}

}  // namespace lumora
