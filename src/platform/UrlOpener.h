// Handing an address to the desktop's opener program (xdg-open), which shows it in the
// browser: started directly with the address as its one argument, never through a shell,
// and not waited for.
#pragma once

#include <string>

namespace lumora {

// Starts the opener (searched on PATH) with url as its single argument, without waiting.
// True when the program was started.
bool LaunchUrl(const std::string& url, const char* opener = "xdg-open");

}  // namespace lumora
