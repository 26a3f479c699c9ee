// Picture files: the size comes from the header, and a picture declaring more than any
// texture needs is refused before it is decoded.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <sys/stat.h>

#include <string>

#include "common/Fifo.h"
#include "common/ScratchFolderTest.h"
#include "platform/ImageFile.h"

using namespace lumora;

namespace {

// Keeps the low 16 bits, low byte first: 4097 (0x1001) becomes 01 10. Anything above 65535 loses
// its upper bits, so larger sizes need Le32.
std::string Le16(unsigned v) { return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8 & 0xff)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xffff) + Le16(v >> 16); }
// PNG stores its numbers high byte first, unlike Targa and BMP.
std::string Be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16 & 0xff), static_cast<char>(v >> 8 & 0xff),
            static_cast<char>(v & 0xff)};
}

// An 18-byte Targa header: true-colour (2) or run-length (10), 32 bits a pixel.
std::string TgaHeader(unsigned w, unsigned h, unsigned char type = 2) {
    // The length is passed with the two zero bytes because a plain literal would end at the first
    // one. The parts add up to 2 + 1 + 9 + 2 + 2 + 2 = 18 bytes; the closing 0x28 declares eight
    // alpha bits and the top row first.
    return std::string("\0\0", 2) + static_cast<char>(type) + std::string(9, '\0') + Le16(w) + Le16(h) +
           "\x20\x28";
}
// A complete uncompressed Targa of w x h opaque grey pixels.
std::string Tga(unsigned w, unsigned h) {
    std::string px;
    for (unsigned i = 0; i < w * h; ++i) px += "\x80\x80\x80\xff";
    return TgaHeader(w, h) + px;
}
std::string BmpHeader(uint32_t infoSize, uint32_t w, uint32_t h) {
    // The 14-byte file header plus the info header's own size field. The pixel offset stays 54 (14
    // + 40) whatever infoSize says.
    std::string s = "BM" + Le32(0) + Le32(0) + Le32(54) + Le32(infoSize);
    // The 12-byte info header has 16-bit sizes, the longer ones 32-bit sizes.
    if (infoSize == 12) return s + Le16(w) + Le16(h) + Le16(1) + Le16(24);
    // Writes 40 bytes of info header for every other infoSize, so a declared 124 is not backed by
    // 124 bytes.
    return s + Le32(w) + Le32(h) + Le16(1) + Le16(24) + std::string(24, '\0');
}
std::string PngHeader(uint32_t w, uint32_t h) {
    // The signature, then the start of the IHDR chunk, whose 13 bytes are width, height, depth,
    // colour type and three zeros. Width ends at byte 20, so a cut there loses the height.
    return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(w) + Be32(h) + "\x08\x06" +
           std::string(3, '\0');
}

// The file tests take Put, Get and PathOf from the base; the header test needs no folder and is a
// plain TEST.
class ImageFileTest : public lumoratest::ScratchFolderTest {
protected:
    ImageFileTest() : ScratchFolderTest("image") {}
};

}  // namespace

TEST(PictureHeader, SizeAndKindComeFromTheHeader) {
    struct Case {
        std::string bytes, name;
        bool read;
        PictureKind kind;
        // The size as reported, not as stored: a bitmap height of 0xFFFFFFF0 is -16 when signed,
        // and is expected as 16.
        uint32_t w, h;
        // Separate from read: 4097 x 1 and 0 x 5 are read correctly and still not allowed.
        bool allowed;
    } cases[] = {
        {TgaHeader(64, 32), "a.tga", true, PictureKind::Targa, 64, 32, true},
        {TgaHeader(65535, 65535), "A.TGA", true, PictureKind::Targa, 65535, 65535, false},
        {TgaHeader(20000, 16000, 10), "a.tga", true, PictureKind::Targa, 20000, 16000, false},
        {TgaHeader(4096, 4096), "a.tga", true, PictureKind::Targa, 4096, 4096, true},
        {TgaHeader(4097, 1), "a.tga", true, PictureKind::Targa, 4097, 1, false},
        {TgaHeader(0, 5), "a.tga", true, PictureKind::Targa, 0, 5, false},
        {TgaHeader(8, 8, 7), "a.tga", false, PictureKind::Unknown, 0, 0, false},  // no such image type
        {TgaHeader(8, 8), "a.bmp", false, PictureKind::Unknown, 0, 0, false},     // no signature, not .tga
        {TgaHeader(8, 8).substr(0, 17), "a.tga", false, PictureKind::Unknown, 0, 0, false},
        {BmpHeader(40, 640, 480), "a.bmp", true, PictureKind::Bitmap, 640, 480, true},
        {BmpHeader(40, 16, 0xFFFFFFF0u), "a.bmp", true, PictureKind::Bitmap, 16, 16, true},  // top row first
        {BmpHeader(124, 5000, 2), "a.tga", true, PictureKind::Bitmap, 5000, 2, false},
        {BmpHeader(12, 300, 200), "a.bmp", true, PictureKind::Bitmap, 300, 200, true},
        {BmpHeader(40, 0x80000000u, 2), "a.bmp", false, PictureKind::Unknown, 0, 0, false},
        {BmpHeader(7, 1, 1), "a.bmp", false, PictureKind::Unknown, 0, 0, false},
        {PngHeader(256, 128), "a.tga", true, PictureKind::Png, 256, 128, true},
        {PngHeader(1, 100000), "a.png", true, PictureKind::Png, 1, 100000, false},
        {PngHeader(1, 1).substr(0, 20), "a.png", false, PictureKind::Unknown, 0, 0, false},
        {"\xFF\xD8\xFF\xE0 not a picture of ours", "a.jpg", false, PictureKind::Unknown, 0, 0, false},
        {"", "a.tga", false, PictureKind::Unknown, 0, 0, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        PictureHeader h;
        // The size goes along with the pointer because the headers contain zero bytes.
        EXPECT_EQ(ReadPictureHeader(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), c.name, h),
                  c.read)
            << i;
        // Checked for failed reads too, which must leave Unknown and 0 x 0.
        EXPECT_EQ(h.kind, c.kind) << i;
        EXPECT_EQ(h.width, c.w) << i;
        EXPECT_EQ(h.height, c.h) << i;
        EXPECT_EQ(PictureSizeAllowed(h), c.allowed) << i;
    }
}

// A named pipe as a picture (the font, the icon) is refused at once, not waited on.
TEST_F(ImageFileTest, APictureThatIsANamedPipeIsRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo(PathOf("font01.tga").c_str(), 0644), 0);
    // A non-null start value, so the null check below passes only if the call really ran and
    // returned null.
    SDL_Surface* s = reinterpret_cast<SDL_Surface*>(1);
    EXPECT_TRUE(lumoratest::EndsWithoutWaitingOn(PathOf("font01.tga"), [&] { s = LoadPictureFile(PathOf("font01.tga")); }));
    EXPECT_EQ(s, nullptr);
    EXPECT_NE(Get("applog.htm").find("font01.tga' is no regular file; not read"), std::string::npos);
}

TEST_F(ImageFileTest, PicturesLoadAtTheirSizeAndOversizedOnesAreRefusedAndLogged) {
    Put("small.tga", Tga(3, 2));
    // Exactly at the limit of 4096 a side, so it must still load.
    Put("edge.tga", Tga(4096, 1));
    // 20 bytes declaring 65535 x 65535, and a short run-length one declaring 20000 x 16000.
    Put("huge.tga", TgaHeader(65535, 65535) + "ab");
    // In run-length data 0xff announces 128 alike pixels and is followed by one four-byte colour.
    // These 28 bytes hold five whole runs, 640 pixels of the 320,000,000 declared.
    Put("wide.tga", TgaHeader(20000, 16000, 10) + std::string(28, '\xff'));
    // Only the height is too large; 70000 would not fit a Targa's 16-bit field.
    Put("deep.bmp", BmpHeader(40, 2, 70000) + std::string(16, '\0'));
    Put("jpeg.tga", "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00");

    for (auto [name, w, h] : {std::tuple{"small.tga", 3, 2}, std::tuple{"edge.tga", 4096, 1}}) {
        SDL_Surface* s = LoadPictureFile(PathOf(name));
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->w, w) << name;
        EXPECT_EQ(s->h, h) << name;
        // The caller owns the returned surface.
        SDL_FreeSurface(s);
    }
    for (const char* name : {"huge.tga", "wide.tga", "deep.bmp", "jpeg.tga", "missing.tga"})
        EXPECT_EQ(LoadPictureFile(PathOf(name)), nullptr) << name;

    const std::string log = Get("applog.htm");
    EXPECT_NE(log.find("huge.tga' ... FAILED (65535 x 65535 pixels, more than 4096 a side)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("wide.tga' ... FAILED (20000 x 16000 pixels"), std::string::npos) << log;
    EXPECT_NE(log.find("deep.bmp' ... FAILED (2 x 70000 pixels"), std::string::npos) << log;
    // A picture that loads leaves no line in the log.
    EXPECT_EQ(log.find("small.tga"), std::string::npos) << log;
}

namespace {

// A run-length Targa of w x h pixels, 32 bits each (B, G, R, A), one run per stretch of
// up to 128 alike pixels within a row, the rows top first; pixel(x, y) gives each colour.
template <typename Pixel>
std::string RleTga(unsigned w, unsigned h, Pixel pixel) {
    std::string out = TgaHeader(w, h, 10);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w;) {
            const uint32_t argb = pixel(x, y);
            unsigned run = 1;
            while (run < 128 && x + run < w && pixel(x + run, y) == argb) ++run;
            // The high bit marks a run and the low seven bits hold its length less one: 0x80 is
            // one pixel, 0xff is 128. A row of 257 alike pixels becomes runs of 128, 128 and 1.
            out += static_cast<char>(0x80 | (run - 1));
            out += {static_cast<char>(argb & 0xff), static_cast<char>(argb >> 8 & 0xff),
                    static_cast<char>(argb >> 16 & 0xff), static_cast<char>(argb >> 24)};
            x += run;
        }
    return out;
}

// Converts to a fixed format first, so the value compares as 0xAARRGGBB whatever format the
// surface has. The surface passed in stays the caller's.
uint32_t PixelAt(SDL_Surface* s, int x, int y) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    // The pitch counts bytes, so the row is found on a byte pointer before x steps in whole
    // pixels.
    const uint32_t p = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(argb->pixels) +
                                                        y * argb->pitch)[x];
    SDL_FreeSurface(argb);
    return p;
}

}  // namespace

TEST_F(ImageFileTest, WindowIconsLargerThanAnIconNeedsAreScaledDownAndOversizedOnesRefused) {
    // The same colour as the pixels Tga writes, so one check serves both builders.
    const auto grey = [](unsigned, unsigned) { return 0xFF808080u; };
    struct Case {
        const char* file;
        std::string bytes;
        // The longer side becomes 256 and the other follows, rounded down but at least 1: 257 x
        // 256 gives 256 * 256 / 257 = 255, and 3000 x 1 gives 1, not 0.
        int w, h;  // the icon handed back; 0 x 0: none
        // The "<" after OK shows that no scaling note follows.
        const char* logged;
    } cases[] = {
        {"one.tga", Tga(1, 1), 1, 1, "'one' ... OK<"},
        {"edge.tga", Tga(256, 256), 256, 256, "'edge' ... OK<"},
        {"over.tga", RleTga(257, 256, grey), 256, 255, "'over' ... OK (257 x 256 pixels, scaled down to 256 x 255)"},
        {"rle.tga", RleTga(2100, 2100, grey), 256, 256, "'rle' ... OK (2100 x 2100 pixels, scaled down to 256 x 256)"},
        {"strip.tga", RleTga(3000, 1, grey), 256, 1, "'strip' ... OK (3000 x 1 pixels, scaled down to 256 x 1)"},
        {"tall.tga", RleTga(16, 4096, grey), 1, 256, "'tall' ... OK (16 x 4096 pixels, scaled down to 1 x 256)"},
        // Declared far larger than any picture of the game: refused from the header alone.
        {"huge.tga", TgaHeader(16000, 16000, 10) + std::string(64, '\xff'), 0, 0, "'huge' ... FAILED"},
        {"kind.tga", TgaHeader(300, 300, 7) + std::string(64, '\x80'), 0, 0, "'kind' ... FAILED"},
        {"missing.tga", "", 0, 0, "'missing' ... FAILED"},
    };
    for (const Case& c : cases) {
        // Empty bytes mean the file is not created at all.
        if (!c.bytes.empty()) Put(c.file, c.bytes);
        const std::string name = std::string(c.file).substr(0, std::strlen(c.file) - 4);
        SDL_Surface* icon = LoadWindowIcon(PathOf(c.file), name);
        EXPECT_EQ(icon ? icon->w : 0, c.w) << c.file;
        EXPECT_EQ(icon ? icon->h : 0, c.h) << c.file;
        if (icon) {
            // The far corner shows that scaling filled the icon to its last row and column.
            EXPECT_EQ(PixelAt(icon, icon->w - 1, icon->h - 1), 0xFF808080u) << c.file;
        }
        // SDL accepts null here, so refused icons need no branch.
        SDL_FreeSurface(icon);
        const std::string log = Get("applog.htm");
        EXPECT_NE(log.find(std::string("Loading window icon: ") + c.logged), std::string::npos) << c.file << log;
    }
    EXPECT_NE(Get("applog.htm").find("huge.tga' ... FAILED (16000 x 16000 pixels, more than 4096 a side)"),
              std::string::npos);
}

// Each pixel of the smaller icon is the average of the block it covers; a transparent pixel
// adds no colour of its own, so an edge against transparency keeps its colour.
TEST_F(ImageFileTest, ScaledIconAveragesTheBlocksItCovers) {
    // 1024 x 512 shrinks to 256 x 128, so each icon pixel covers a 4 x 4 block.
    Put("icon.tga", RleTga(1024, 512, [](unsigned x, unsigned y) {
            if (y < 256) return x < 512 ? 0xFFFF0000u : 0xFF0000FFu;  // red | blue
            // Each block holds eight opaque white and eight transparent pixels: alpha is 8 * 255 /
            // 16 = 127.5, rounded to 0x80, while the colour stays white. Counting the transparent
            // black would turn it grey.
            return x % 2 ? 0x00000000u : 0xFFFFFFFFu;                  // white and transparent in turn
        }));
    SDL_Surface* icon = LoadWindowIcon(PathOf("icon.tga"), "icon");
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->w, 256);
    ASSERT_EQ(icon->h, 128);
    EXPECT_EQ(PixelAt(icon, 0, 0), 0xFFFF0000u);
    // Covers x 508 to 511 and y 252 to 255, the last all-red block; the next column starts at x
    // 512, in the blue.
    EXPECT_EQ(PixelAt(icon, 127, 63), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(icon, 128, 0), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(icon, 255, 63), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(icon, 10, 64), 0x80FFFFFFu);
    EXPECT_EQ(PixelAt(icon, 255, 127), 0x80FFFFFFu);
    SDL_FreeSurface(icon);
}
