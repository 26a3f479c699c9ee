// Lumora 2008: the entry point. The game takes no arguments and plays in the current
// directory, which holds its files.
#include <memory>

#include "app/GameProgram.h"

int main() {
    auto program = std::make_unique<lumora::GameProgram>();
    return program->Main();
}
