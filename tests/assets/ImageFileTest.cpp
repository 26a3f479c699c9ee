// Every picture loads with SDL2_image, as the game's textures do; the scrolling
// backgrounds tile without seams; the font image has its 16 x 8 cells with alpha.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AssetTestKit.h"

using namespace lumoratest;

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

bool Load(const std::string& path, Picture& out) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) return false;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) return false;
    out.w = c->w;
    out.h = c->h;
    out.rgba.resize(static_cast<size_t>(c->w) * c->h * 4);
    for (int y = 0; y < c->h; ++y)
        std::memcpy(&out.rgba[static_cast<size_t>(y) * c->w * 4], static_cast<uint8_t*>(c->pixels) + y * c->pitch, c->w * 4);
    SDL_FreeSurface(c);
    return true;
}

TEST(Pictures, EveryBmpAndTgaLoads) {
    const std::vector<std::string> bmp = FilesUnder(kGameDir + "/Graphics", ".bmp");
    const std::vector<std::string> tga = FilesUnder(kGameDir + "/Graphics", ".tga");
    EXPECT_GE(bmp.size() + tga.size(), 30u);
    // The mesh-texture registry takes every picture of the folder: keep well under its 100.
    EXPECT_LT(bmp.size() + tga.size(), 100u);
    for (const auto& list : {bmp, tga})
        for (const std::string& f : list) {
            Picture p;
            EXPECT_TRUE(Load(kGameDir + "/Graphics/" + f, p)) << f << ": " << IMG_GetError();
            EXPECT_GT(p.w, 0) << f;
        }
}

// Mean colour difference between two columns (or rows) of a picture.
double EdgeStep(const Picture& p, bool columns, int a, int b) {
    double sum = 0;
    const int n = columns ? p.h : p.w;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            const uint8_t* pa = columns ? p.At(a, i) : p.At(i, a);
            const uint8_t* pb = columns ? p.At(b, i) : p.At(i, b);
            sum += std::abs(pa[k] - pb[k]);
        }
    return sum / (n * 3);
}

TEST(Pictures, ScrollingBackgroundsTileWithoutSeams) {
    for (const char* kind : {"up", "down"})
        for (int set = 1; set <= 3; ++set) {
            const std::string f = std::string("back_") + kind + "_" + std::to_string(set) + ".bmp";
            Picture p;
            ASSERT_TRUE(Load(kGameDir + "/Graphics/" + f, p)) << f;
            for (bool columns : {true, false}) {
                const int last = (columns ? p.w : p.h) - 1;
                // The step across the wrap is no larger than the steps inside the picture.
                double inside = 0;
                for (int i = 1; i <= 8; ++i) inside += EdgeStep(p, columns, last / 2 + i - 1, last / 2 + i);
                inside /= 8;
                EXPECT_LE(EdgeStep(p, columns, last, 0), 3.0 * inside + 2.0) << f << (columns ? " left/right" : " top/bottom");
            }
        }
}

TEST(Pictures, StillBackgroundFillsTheWindowAndLoadingPicturesAreBitmaps) {
    Picture still;
    ASSERT_TRUE(Load(kGameDir + "/Graphics/back_static01.bmp", still));
    EXPECT_EQ(still.w, 800);
    EXPECT_EQ(still.h, 600);
    std::vector<std::string> loading;
    for (const std::string& f : FilesUnder(kGameDir + "/Graphics", ".bmp"))
        if (f.rfind("loading", 0) == 0) loading.push_back(f);
    EXPECT_GE(loading.size(), 6u);  // one per language
    for (const std::string& f : loading) {
        SDL_Surface* bmp = SDL_LoadBMP((kGameDir + "/Graphics/" + f).c_str());
        ASSERT_NE(bmp, nullptr) << f << ": " << SDL_GetError();
        EXPECT_EQ(bmp->w, 800) << f;
        EXPECT_EQ(bmp->h, 600) << f;
        SDL_FreeSurface(bmp);
    }
}

TEST(Pictures, FontCellsKeepTheirHiddenStripsClear) {
    for (const char* f : {"font01.tga", "font02.tga"}) {
        Picture p;
        ASSERT_TRUE(Load(kGameDir + "/Graphics/" + f, p)) << f;
        ASSERT_EQ(p.w % 16, 0);
        ASSERT_EQ(p.h % 16, 0);
        const int cw = p.w / 16, ch = p.h / 16;
        int inked = 0;
        for (int cell = 0; cell < 256; ++cell) {
            const int x0 = (cell % 16) * cw, y0 = (cell / 16) * ch;
            int hidden = 0, solid = 0;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) {
                    const uint8_t a = p.At(x0 + x, y0 + y)[3];
                    // The game never shows the strips at the right and at the top of a cell.
                    if (x >= (1 - lumora::kFontCellHiddenRight) * cw || y < lumora::kFontCellHiddenTop * ch)
                        hidden += a != 0;
                    solid += a == 255;
                }
            EXPECT_EQ(hidden, 0) << f << " cell " << cell;
            inked += solid > 0;
        }
        // The glyphs of both code pages (232 cells) but the space; the cells after them stay empty.
        EXPECT_EQ(inked, 231) << f;
    }
}

TEST(Pictures, ButtonsAreRoundedAndOpaqueInTheMiddle) {
    for (const char* f : {"btn_out.tga", "btn_over.tga", "btn_small_out.tga", "chk_on.tga", "arrow_left.tga", "panel_main.tga"}) {
        Picture p;
        ASSERT_TRUE(Load(kGameDir + "/Graphics/" + f, p)) << f;
        EXPECT_EQ(p.At(0, 0)[3], 0) << f;
        EXPECT_EQ(p.At(p.w - 1, p.h - 1)[3], 0) << f;
        EXPECT_GT(p.At(p.w / 2, p.h / 2)[3], 150) << f;
    }
}

}  // namespace
