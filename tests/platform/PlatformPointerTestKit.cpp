#include "PlatformPointerTestKit.h"

#include <chrono>
#include <thread>

namespace lumoratest {

OtherClientPointer::OtherClientPointer() {
    // A refused connection (a full listen queue on a loaded machine) is tried again.
    for (int attempt = 0; attempt < 100 && display_ == nullptr; ++attempt) {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

OtherClientPointer::~OtherClientPointer() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

bool OtherClientPointer::MoveTo(int x, int y) {
    if (display_ == nullptr) return false;
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
    XSync(display_, False);
    return true;
}

}  // namespace lumoratest
