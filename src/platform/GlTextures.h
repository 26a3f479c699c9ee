// The GL textures of the device: a picture file read into a texture with its mip levels, and
// where the picture is fully transparent (for sprite trimming). Needs a current GL 3.3 core
// context.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <string>

#include "platform/SpriteTrim.h"

namespace lumora::gl {

struct Texture {
    GLuint id;
    uint32_t width, height;
    AlphaTiles alpha;
    std::string file;  // as the game named it
};

// Reads the BMP, TGA or PNG file at file (a path the game folder has resolved) into a new
// texture, which is left bound to GL_TEXTURE_2D; mipLevels 0 asks for the whole chain, 1 for
// the top level only, and GL makes them. False when the file cannot be read.
bool LoadTexture(const std::string& file, uint32_t mipLevels, Texture& out);

}  // namespace lumora::gl
