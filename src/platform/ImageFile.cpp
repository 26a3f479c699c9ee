/*
 * Turns a picture file into an SDL surface, but lets a decoder see it only after its header has
 * passed. LoadPictureFile reads the first bytes, ReadPictureHeader finds kind and size in them,
 * PictureSizeAllowed bounds the size, and the rewound stream then goes to the one matching
 * decoder. LoadWindowIcon builds on that path and sends a picture that is too large through
 * IconSize and ShrinkArgb. Nothing is kept between calls, and each surface returned belongs to the
 * caller.
 */
#include "platform/ImageFile.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>

#include "files/Log.h"
#include "files/OpenFile.h"
#include "system/TextCase.h"

namespace lumora {

namespace {

// Put together byte by byte, so neither the host's byte order nor the alignment of p matters:
// bytes 00 01 give 256.
uint32_t Le16(const unsigned char* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t Le32(const unsigned char* p) { return Le16(p) | Le16(p + 2) << 16; }
uint32_t Be32(const unsigned char* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
// Negates in unsigned arithmetic, which cannot overflow: 0xFFFFFF00 (-256) gives 256. 0x80000000
// comes back unchanged and is then refused by the size limit.
uint32_t Magnitude(uint32_t v) { return v & 0x80000000u ? 0u - v : v; }

constexpr size_t kHeaderBytes = 32;  // enough for every header read here

}  // namespace

bool ReadPictureHeader(const unsigned char* b, size_t size, const std::string& name, PictureHeader& out) {
    // A failed call therefore leaves kind Unknown and size 0 x 0, whatever out held before.
    out = {};
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size >= 8 && std::memcmp(b, kPng, 8) == 0) {
        // The IHDR chunk comes first: length, "IHDR", width, height (big-endian).
        if (size < 24 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
        out = {PictureKind::Png, Be32(b + 16), Be32(b + 20)};
        return true;
    }
    if (size >= 2 && b[0] == 'B' && b[1] == 'M') {
        // The last field read is the height in bytes 22 to 25, hence 26.
        if (size < 26) return false;
        // The info header's own size tells which layout follows.
        const uint32_t info = Le32(b + 14);
        if (info == 12) {  // OS/2 core header: 16-bit sizes
            out = {PictureKind::Bitmap, Le16(b + 18), Le16(b + 20)};
            return true;
        }
        if (info < 40 || info > 124) return false;
        // The height is negative for pictures stored top row first.
        const uint32_t width = Le32(b + 18), height = Magnitude(Le32(b + 22));
        // Unlike the height, a negative width has no meaning, so it is refused and not turned
        // positive.
        if (width & 0x80000000u) return false;
        out = {PictureKind::Bitmap, width, height};
        return true;
    }
    // A Targa file has no signature at its start, so the name decides, and only after both
    // signatures have failed: a PNG named "a.tga" is still read as a PNG.
    if (EndsWithIgnoringCase(name, ".tga")) {
        if (size < 18) return false;
        const unsigned type = b[2];
        // Types 1 to 3 are the uncompressed colour-mapped, true-colour and grey pictures; 9 to 11
        // are the same three run-length encoded.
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
    // SDL_TRUE hands the stream over: from here SDL_RWclose closes it too. Only when no SDL_RWops
    // was made must it be closed by hand.
    SDL_RWops* file = SDL_RWFromFP(stream, SDL_TRUE);
    if (!file) {
        std::fclose(stream);
        return nullptr;
    }
    unsigned char head[kHeaderBytes] = {};
    // A short file gives fewer than 32 bytes. ReadPictureHeader is told the count really read, so
    // the zeros behind it never pass for header fields.
    const size_t got = SDL_RWread(file, head, 1, sizeof head);
    PictureHeader header;
    // The decoders read from the current position, so the stream must be back at byte 0 before one
    // gets it.
    if (!ReadPictureHeader(head, got, path, header) || SDL_RWseek(file, 0, RW_SEEK_SET) != 0) {
        SDL_RWclose(file);
        return nullptr;
    }
    if (!PictureSizeAllowed(header)) {
        SDL_RWclose(file);
        char line[600];
        // The path is cut at 400 characters so that the sizes after it still fit in the line.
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
    // The decoders leave the stream open, so it is closed here whether or not decoding worked.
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

namespace {

// The size that fits within kMaxIconSide a side with the proportions kept, at least 1.
void IconSize(uint32_t w, uint32_t h, uint32_t& outW, uint32_t& outH) {
    outW = w;
    outH = h;
    if (w <= kMaxIconSide && h <= kMaxIconSide) return;
    const uint64_t longest = w > h ? w : h;
    // Adding half the divisor rounds to nearest. 1000 x 500 gives 256500 / 1000 = 256 and 128500 /
    // 1000 = 128.
    outW = static_cast<uint32_t>((uint64_t{w} * kMaxIconSide + longest / 2) / longest);
    outH = static_cast<uint32_t>((uint64_t{h} * kMaxIconSide + longest / 2) / longest);
    // A very thin picture can round to nothing: 4000 x 4 gives a height of 3024 / 4000 = 0, which
    // becomes 1.
    if (outW < 1) outW = 1;
    if (outH < 1) outH = 1;
}

// An ARGB picture made smaller by averaging: each new pixel covers a block of the source,
// its colour weighted by alpha so transparent pixels do not darken the edges.
SDL_Surface* ShrinkArgb(SDL_Surface* src, uint32_t dw, uint32_t dh) {
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(dw), static_cast<int>(dh), 32,
                                                      SDL_PIXELFORMAT_ARGB8888);
    if (!dst) return nullptr;
    const uint32_t sw = static_cast<uint32_t>(src->w), sh = static_cast<uint32_t>(src->h);
    for (uint32_t y = 0; y < dh; ++y) {
        // One row's end is the next row's start by the same formula, so the blocks cover the
        // source without gap or overlap. From 1000 rows to 256, row 0 takes source rows 0 to 2 and
        // row 1 takes 3 to 6.
        const uint32_t y0 = static_cast<uint32_t>(uint64_t{y} * sh / dh);
        uint32_t y1 = static_cast<uint32_t>(uint64_t{y + 1} * sh / dh);
        // A block has at least one row (and below, one column), so n is never zero.
        if (y1 <= y0) y1 = y0 + 1;
        // Rows are found by pitch, in bytes, since a surface may pad its rows.
        auto* out = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(dst->pixels) + y * dst->pitch);
        for (uint32_t x = 0; x < dw; ++x) {
            const uint32_t x0 = static_cast<uint32_t>(uint64_t{x} * sw / dw);
            uint32_t x1 = static_cast<uint32_t>(uint64_t{x + 1} * sw / dw);
            if (x1 <= x0) x1 = x0 + 1;
            uint64_t a = 0, r = 0, g = 0, b = 0;
            for (uint32_t sy = y0; sy < y1; ++sy) {
                const auto* row = reinterpret_cast<const uint32_t*>(
                    static_cast<const unsigned char*>(src->pixels) + sy * src->pitch);
                for (uint32_t sx = x0; sx < x1; ++sx) {
                    const uint32_t p = row[sx];
                    const uint32_t pa = p >> 24;
                    a += pa;
                    r += uint64_t{pa} * (p >> 16 & 0xff);
                    g += uint64_t{pa} * (p >> 8 & 0xff);
                    b += uint64_t{pa} * (p & 0xff);
                }
            }
            // Alpha is averaged over all n pixels, colour over the alpha sum. One opaque red pixel
            // among three transparent ones gives alpha (255 + 2) / 4 = 64 and red (65025 + 127) /
            // 255 = 255: a fainter red, not a darker one. A block with no alpha stays 0, which
            // also avoids dividing by zero.
            const uint64_t n = uint64_t{x1 - x0} * (y1 - y0);
            uint32_t pixel = 0;
            if (a != 0)
                pixel = static_cast<uint32_t>((a + n / 2) / n) << 24 | static_cast<uint32_t>((r + a / 2) / a) << 16 |
                        static_cast<uint32_t>((g + a / 2) / a) << 8 | static_cast<uint32_t>((b + a / 2) / a);
            out[x] = pixel;
        }
    }
    return dst;
}

}  // namespace

SDL_Surface* LoadWindowIcon(const std::string& path, const std::string& name) {
    char line[600];
    SDL_Surface* picture = LoadPictureFile(path);
    SDL_Surface* icon = nullptr;
    uint32_t w = 0, h = 0, iw = 0, ih = 0;
    if (picture) {
        w = static_cast<uint32_t>(picture->w);
        h = static_cast<uint32_t>(picture->h);
        IconSize(w, h, iw, ih);
        // The picture fits as it is and becomes the icon itself; clearing picture keeps the free
        // below from releasing it.
        if (iw == w && ih == h) {
            icon = picture;
            picture = nullptr;
        } else if (SDL_Surface* argb = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ARGB8888, 0)) {
            icon = ShrinkArgb(argb, iw, ih);
            SDL_FreeSurface(argb);
        }
        if (picture) SDL_FreeSurface(picture);
    }
    // A failed conversion or shrink ends here just as an unreadable file does. For a picture over
    // the size limit this line follows the one LoadPictureFile has logged.
    if (!icon)
        std::snprintf(line, sizeof line, "Loading window icon: '%.400s' ... FAILED", name.c_str());
    else if (iw != w || ih != h)
        std::snprintf(line, sizeof line, "Loading window icon: '%.400s' ... OK (%u x %u pixels, scaled down to %u x %u)",
                      name.c_str(), static_cast<unsigned>(w), static_cast<unsigned>(h), static_cast<unsigned>(iw),
                      static_cast<unsigned>(ih));
    else
        std::snprintf(line, sizeof line, "Loading window icon: '%.400s' ... OK", name.c_str());
    WriteLog(line);
    return icon;
}

}  // namespace lumora
