// The desktop icons: the same bytes on every run, each size a PNG another reader loads at
// that size, a rounded tile (see-through corners, opaque middle) showing several of the
// cells' colours.
#include <gtest/gtest.h>

#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "AssetsTestKit.h"
#include "common/ScratchFolder.h"

using namespace lumoratest;

namespace {

// Goes through the shell, so the quotes keep a folder with spaces as one argument. Only standard
// output is dropped; an exit status other than 0 gives false.
bool RunIconGenerator(const std::string& outDir) {
    const std::string cmd = std::string("'") + LUMORA_TEST_GENERATOR + "' --icons '" + outDir + "' > /dev/null";
    return std::system(cmd.c_str()) == 0;
}

TEST(Icons, EverySizeIsTheSameOnEveryRunAndReadsBackAsARoundedTileOfCells) {
    using lumoratest::ScratchFolder;
    const ScratchFolder first("icons", ScratchFolder::Role::Plain);
    const ScratchFolder second("icons", ScratchFolder::Role::Plain);
    ASSERT_TRUE(RunIconGenerator(first.Dir()));
    ASSERT_TRUE(RunIconGenerator(second.Dir()));
    // The loop below opens six known names only, so a file made by just one of the runs shows up
    // here.
    EXPECT_EQ(FilesUnder(first.Dir()), FilesUnder(second.Dir()));
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size) + "/apps/lumora.png";
        SCOPED_TRACE(name);
        const std::string path = first.Dir() + "/" + name;
        // ReadBytes gives an empty vector for a file it cannot open, so two missing icons would
        // compare equal; the load below is what catches them.
        EXPECT_EQ(ReadBytes(path), ReadBytes(second.Dir() + "/" + name)) << "differs between two runs";

        SDL_Surface* loaded = IMG_Load(path.c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        // RGBA32 puts the bytes in the order R, G, B, A on any machine, so index 3 is the alpha
        // whatever format the PNG was loaded in.
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, size);
        EXPECT_EQ(s->h, size);
        // Rows are stepped by pitch, as SDL may pad them beyond w * 4 bytes.
        auto at = [&](int x, int y) { return static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4; };
        for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_EQ(at(x, y)[3], 0) << "corner " << x << "," << y << " is not see-through";
        EXPECT_EQ(at(size / 2, size / 2)[3], 255) << "the middle is not opaque";
        // Strong colours, coarsely binned: the tile's blue and at least three cell colours.
        std::set<int> strong;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const uint8_t* p = at(x, y);
                const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
                // One bit for each channel above 128 makes the bin: (230, 180, 40) has hi - lo =
                // 190 and falls in 4 + 2 = 6, while a grey such as (200, 200, 200) has no spread
                // and is left out.
                if (p[3] == 255 && hi > 150 && hi - lo > 100)
                    strong.insert((p[0] > 128) * 4 + (p[1] > 128) * 2 + (p[2] > 128));
            }
        EXPECT_GE(strong.size(), 4u) << "too few of the cells' colours";
        SDL_FreeSurface(s);
    }
}

}  // namespace
