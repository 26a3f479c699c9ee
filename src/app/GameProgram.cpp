#include "app/GameProgram.h"

namespace lumora {

GameProgram::GameProgram()
    : application(scores, midi, sprites) {}

int GameProgram::Main() {
    // A start that failed (said in a message box) ends with a failing exit code, so a
    // launcher or a script sees it.
    if (application.Create() < 0) return 1;
    return application.Run();
}

}  // namespace lumora
