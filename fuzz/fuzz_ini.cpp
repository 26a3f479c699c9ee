// The INI rules as the game uses them: the input is config.ini; it is read section by
// section and key by key, written to, read back, and a value is decoded as a profile
// structure.
#include <cstring>
#include <string>

#include "FuzzGameFolder.h"
#include "files/Ini.h"

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::Folder& game = fuzzgame::Game();
    game.Put("config.ini", data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);

    char out[kIniMaxValue + 1];
    std::string value;
    for (const std::string& section : IniSectionNames("config.ini")) {
        IniReadString("config.ini", section.c_str(), "Name", out);
        if (IniReadValue("config.ini", section.c_str(), "Data", value)) {
            unsigned char bytes[64];
            IniDecodeStruct(value, bytes, static_cast<unsigned>(value.size() < 130 ? value.size() / 2 : 64));
        }
    }
    ini::ParseAll(text);
    // Writes into whatever the file holds: a new key, a changed key, a removed key.
    IniWriteString("config.ini", "OPTIONS", "Music", "1");
    IniWriteString("config.ini", "LANGUAGE", "Name", size > 0 ? "ENGLISH" : nullptr);
    if (size > 2) {
        const std::string key(text.substr(0, size / 3)), val(text.substr(size / 3));
        IniWriteString("config.ini", "X", key.c_str(), val.c_str());
    }
    IniReadString("config.ini", "OPTIONS", "Music", out);
    const unsigned char raw[5] = {1, 2, 3, 250, 255};
    const std::string encoded = IniEncodeStruct(raw, sizeof raw);
    unsigned char back[5];
    if (!IniDecodeStruct(encoded, back, sizeof back) || std::memcmp(back, raw, sizeof raw) != 0) std::abort();
    return 0;
}
