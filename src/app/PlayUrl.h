// "play.url", the internet shortcut opened when the game ends. Only its URL= line counts,
// and only an http or https address is opened: it goes to xdg-open as one argument,
// never through a shell, and the game does not wait for it.
#pragma once

#include <string>

namespace lumora {

// The address of the shortcut's "URL=" line (section [InternetShortcut], or before any
// section), when it is an acceptable one; "" for a missing file, a missing line or an
// address that is refused.
std::string ReadPlayUrl(const std::string& path);

// True for an http:// or https:// address (scheme in any letter case) with a host part,
// at most 2048 characters, without spaces or control characters.
bool IsOpenableUrl(const std::string& url);

// Starts the opener program with the address as its single argument, without waiting.
// True when the program was started.
bool LaunchUrl(const std::string& url, const char* opener = "xdg-open");

// ReadPlayUrl then LaunchUrl; a missing file does nothing, a refused address is logged.
void OpenPlayUrl(const std::string& path);

}  // namespace lumora
