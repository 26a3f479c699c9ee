/*
 * Opens an X connection per call, warps the pointer and waits for the server to process it before
 * closing.
 */
#include "OtherClientPointer.h"

#include <X11/Xlib.h>

namespace lumoratest {

bool MovePointerAsAnotherClient(int x, int y) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

}  // namespace lumoratest
