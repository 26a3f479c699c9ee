// Moves the X pointer from a connection of its own, as another program would: no mouse
// device takes part, so only the pointer events of the X server tell the game about it.
#pragma once

namespace lumoratest {

// Moves the pointer to (x, y) of the root window; false without an X display.
bool MovePointerAsAnotherClient(int x, int y);

}  // namespace lumoratest
