#include "platform/GlTextures.h"

#include <SDL_image.h>

#include "platform/ImageFile.h"

namespace lumora::gl {

bool LoadTexture(const std::string& file, uint32_t mipLevels, Texture& out) {
    SDL_Surface* loaded = LoadPictureFile(file);
    if (!loaded) return false;
    // RGBA bytes in memory, rows top first: texture v = 0 is the image's top row.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return false;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // mipLevels 0 asks for the whole chain, 1 for the top level only.
    int maxLevel = 0;
    for (int s = rgba->w > rgba->h ? rgba->w : rgba->h; s > 1; s /= 2) ++maxLevel;
    if (mipLevels > 0 && static_cast<int>(mipLevels) - 1 < maxLevel) maxLevel = static_cast<int>(mipLevels) - 1;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, maxLevel);
    if (maxLevel > 0) glGenerateMipmap(GL_TEXTURE_2D);
    out = {id, static_cast<uint32_t>(rgba->w), static_cast<uint32_t>(rgba->h),
           FindAlphaTiles(static_cast<const uint8_t*>(rgba->pixels), rgba->w, rgba->h, rgba->pitch)};
    SDL_FreeSurface(rgba);
    return true;
}

}  // namespace lumora::gl
