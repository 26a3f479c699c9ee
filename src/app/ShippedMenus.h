// The game's own copy of its main menu file, built into the program from the file the game
// ships, so that a damaged or missing menu-main.xml in the game folder still leaves a main
// menu to show.
#pragma once

#include <string_view>

namespace lumora {

// The text of the shipped menu-main.xml.
std::string_view ShippedMainMenu();

}  // namespace lumora
