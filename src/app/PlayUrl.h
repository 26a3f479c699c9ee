// "play.url", the internet shortcut opened when the game ends. Only its URL= line counts,
// and only an http or https address is opened: the platform hands it to the desktop's
// opener as one argument, never through a shell, and the game does not wait for it.
#pragma once

#include <string>

namespace lumora {

class PlatformServices;

// The address of the shortcut's "URL=" line (section [InternetShortcut], or before any
// section), when it is an acceptable one; "" for a missing file, a missing line or an
// address that is refused.
std::string ReadPlayUrl(const std::string& path);

// True for an http:// or https:// address (scheme in any letter case) with a host part,
// at most 2048 characters, without spaces or control characters.
bool IsOpenableUrl(const std::string& url);

// ReadPlayUrl, then the platform opens the address; a missing file does nothing, a refused
// address or an opener that cannot be started is logged.
void OpenPlayUrl(const std::string& path, PlatformServices& platform);

}  // namespace lumora
