#include "platform/ImageFile.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "files/Log.h"
#include "files/OpenFile.h"

namespace lumora {

namespace {

uint32_t Le16(const unsigned char* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t Le32(const unsigned char* p) { return Le16(p) | Le16(p + 2) << 16; }
uint32_t Be32(const unsigned char* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint32_t Magnitude(uint32_t v) { return v & 0x80000000u ? 0u - v : v; }

bool EndsWithTga(const std::string& name) {
    if (name.size() < 4) return false;
    const char* ext = ".tga";
    for (size_t i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - 4 + i])) != ext[i]) return false;
    return true;
}

constexpr size_t kHeaderBytes = 32;  // enough for every header read here

}  // namespace

bool ReadPictureHeader(const unsigned char* b, size_t size, const std::string& name, PictureHeader& out) {
    out = {};
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size >= 8 && std::memcmp(b, kPng, 8) == 0) {
        // The IHDR chunk comes first: length, "IHDR", width, height (big-endian).
        if (size < 24 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
        out = {PictureKind::Png, Be32(b + 16), Be32(b + 20)};
        return true;
    }
    if (size >= 2 && b[0] == 'B' && b[1] == 'M') {
        if (size < 26) return false;
        const uint32_t info = Le32(b + 14);
        if (info == 12) {  // OS/2 core header: 16-bit sizes
            out = {PictureKind::Bitmap, Le16(b + 18), Le16(b + 20)};
            return true;
        }
        if (info < 40 || info > 124) return false;
        // The height is negative for pictures stored top row first.
        const uint32_t width = Le32(b + 18), height = Magnitude(Le32(b + 22));
        if (width & 0x80000000u) return false;
        out = {PictureKind::Bitmap, width, height};
        return true;
    }
    if (EndsWithTga(name)) {
        if (size < 18) return false;
        const unsigned type = b[2];
        if (!(type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11)) return false;
        out = {PictureKind::Targa, Le16(b + 12), Le16(b + 14)};
        return true;
    }
    return false;
}

bool PictureSizeAllowed(const PictureHeader& h) {
    return h.kind != PictureKind::Unknown && h.width >= 1 && h.height >= 1 &&
           h.width <= kMaxPictureSide && h.height <= kMaxPictureSide;
}

SDL_Surface* LoadPictureFile(const std::string& path) {
    std::FILE* stream = OpenStreamForReading(path);
    if (!stream) return nullptr;
    SDL_RWops* file = SDL_RWFromFP(stream, SDL_TRUE);
    if (!file) {
        std::fclose(stream);
        return nullptr;
    }
    unsigned char head[kHeaderBytes] = {};
    const size_t got = SDL_RWread(file, head, 1, sizeof head);
    PictureHeader header;
    if (!ReadPictureHeader(head, got, path, header) || SDL_RWseek(file, 0, RW_SEEK_SET) != 0) {
        SDL_RWclose(file);
        return nullptr;
    }
    if (!PictureSizeAllowed(header)) {
        SDL_RWclose(file);
        char line[600];
        std::snprintf(line, sizeof line,
                      "Loading image: '%.400s' ... FAILED (%u x %u pixels, more than %u a side)", path.c_str(),
                      static_cast<unsigned>(header.width), static_cast<unsigned>(header.height),
                      static_cast<unsigned>(kMaxPictureSide));
        WriteLog(line);
        return nullptr;
    }
    // Each kind goes to its own decoder: a file is never decoded as anything but what its
    // header was checked as.
    SDL_Surface* surface = nullptr;
    switch (header.kind) {
        case PictureKind::Png: surface = IMG_LoadPNG_RW(file); break;
        case PictureKind::Bitmap: surface = IMG_LoadBMP_RW(file); break;
        case PictureKind::Targa: surface = IMG_LoadTGA_RW(file); break;
        case PictureKind::Unknown: break;
    }
    SDL_RWclose(file);
    // The decoder read the same header; a surface of another size means the file changed
    // under us or the decoder read it otherwise, and is not taken.
    if (surface && (static_cast<uint32_t>(surface->w) != header.width ||
                    static_cast<uint32_t>(surface->h) != header.height)) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return surface;
}

}  // namespace lumora
