// Picture loading as the game calls it: the first byte picks the file's name (a Targa, a
// bitmap or a PNG name), the rest is the file, loaded through the size check.
#include <SDL.h>

#include "FuzzGameFolder.h"
#include "platform/ImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kNames[] = {"p.tga", "p.bmp", "p.png", "p.TGA"};
    const char* name = kNames[data[0] % 4];
    fuzzgame::Folder& game = fuzzgame::Game();
    game.Put(name, data + 1, size - 1);
    lumora::PictureHeader header;
    lumora::ReadPictureHeader(data + 1, size - 1, name, header);
    if (SDL_Surface* s = lumora::LoadPictureFile(game.PathOf(name))) {
        if (static_cast<uint32_t>(s->w) > lumora::kMaxPictureSide || static_cast<uint32_t>(s->h) > lumora::kMaxPictureSide)
            std::abort();
        // What the device does next: the pixels as 32-bit RGBA.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(rgba);
        SDL_FreeSurface(s);
    }
    return 0;
}
