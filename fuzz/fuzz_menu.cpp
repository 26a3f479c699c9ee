// The menu loader: the input is a menu's XML file, loaded with a config.ini that holds
// checked states and slider values.
#include "FuzzGameFolder.h"
#include "ui/Menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::Folder& game = fuzzgame::Game();
    game.Put("config.ini", std::string("[OPTIONS]\nMusic=1\nSound=0\nVolume=0.5\n"));
    game.Put("menu.xml", data, size);
    lumora::CMenu menu;
    if (menu.Load("menu.xml")) {
        menu.IsChecked("Music");
        menu.GetTextX("Title");
    }
    return 0;
}
