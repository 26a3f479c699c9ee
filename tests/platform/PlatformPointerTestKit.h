// Moves the X pointer from a connection of its own, as another program would: no mouse
// device takes part, so only the pointer events of the X server tell the game about it.
#pragma once

#include <X11/Xlib.h>

namespace lumoratest {

// One connection to the X display, opened once and kept for every move: opening a fresh
// connection per move is refused now and then by a busy X server.
class OtherClientPointer {
public:
    OtherClientPointer();
    ~OtherClientPointer();
    OtherClientPointer(const OtherClientPointer&) = delete;
    OtherClientPointer& operator=(const OtherClientPointer&) = delete;

    bool Connected() const { return display_ != nullptr; }
    // Moves the pointer to (x, y) of the root window and waits until the X server has
    // done it; false without a connection.
    bool MoveTo(int x, int y);

private:
    Display* display_ = nullptr;
};

}  // namespace lumoratest
