#include "app/GameProgram.h"

#include "files/Log.h"

namespace lumora {

GameProgram::GameProgram()
    : application(scores, midi, sprites) {}

int GameProgram::Main() {
    // A start that failed (said in a message box) ends with a failing exit code, so a
    // launcher or a script sees it.
    const int code = application.Create() < 0 ? 1 : application.Run();
    // The log of the game folder is complete before the objects go.
    CloseLog();
    return code;
}

}  // namespace lumora
