// Picture files as the game reads them: Targa, Windows bitmap and PNG. The size a picture
// declares is read from its header before any decoder sees the file, and a picture larger
// than any texture of the game is refused, so no file can make loading reserve more than
// kMaxPictureSide squared pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SDL_Surface;

namespace lumora {

constexpr uint32_t kMaxPictureSide = 4096;
// The largest window icon the game hands to the window system: a window manager shows icons
// far smaller, and an X server refuses an icon property of millions of pixels outright.
constexpr uint32_t kMaxIconSide = 256;

enum class PictureKind { Unknown, Targa, Bitmap, Png };

struct PictureHeader {
    PictureKind kind = PictureKind::Unknown;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The kind and size of a picture from the first bytes of its file. PNG and bitmap files are
// known by their signatures; a file without one is a Targa when its name ends in ".tga".
// False when the bytes are too short for the header, the kind is unknown or the header is
// not one the decoders accept (a Targa image type, a bitmap header size).
bool ReadPictureHeader(const unsigned char* bytes, size_t size, const std::string& name,
                       PictureHeader& out);

// True when the picture is one the game loads: a known kind, 1 to kMaxPictureSide pixels
// on each side.
bool PictureSizeAllowed(const PictureHeader& header);

// Loads the picture file at path (a real path) with the decoder of its kind only. Null when
// the file is missing or unreadable, of an unknown kind, or declares a size outside the
// allowed one; the last is logged as "Loading image: '<path>' ... FAILED (W x H pixels, more
// than 4096 a side)". The caller frees the surface.
SDL_Surface* LoadPictureFile(const std::string& path);

// The window icon from the picture file at path (a real path; name is how the log names it):
// read as LoadPictureFile reads every picture, then, when a side is longer than
// kMaxIconSide, scaled down to fit within kMaxIconSide a side with its proportions kept,
// each new pixel the average of the pixels it covers. Logs one line: "Loading window icon:
// '<name>' ... OK", "... OK (W x H pixels, scaled down to w x h)" or "... FAILED". Null when
// the picture cannot be read. The caller frees the surface.
SDL_Surface* LoadWindowIcon(const std::string& path, const std::string& name);

}  // namespace lumora
