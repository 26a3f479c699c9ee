// Every picture loads with SDL2_image, as the game's textures do; the scrolling
// backgrounds tile without seams; the font image has its 16 x 8 cells with alpha.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstring>

#include "AssetsTestKit.h"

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
    // The printable characters of each code page but its two blanks (space, no-break space):
    // 218 in Windows-1252 and Windows-1250, 222 in Windows-1251.
    const std::map<std::string, int> inkedCells = {
        {"font01.tga", 216}, {"font02.tga", 216}, {"font01_1251.tga", 220},
        {"font02_1251.tga", 220}, {"font01_1250.tga", 216}, {"font02_1250.tga", 216}};
    for (const auto& [f, want] : inkedCells) {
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
        // Every glyph of the page has a cell; the cells after them stay empty.
        EXPECT_EQ(inked, want) << f;
    }
}

// A font cell as the game shows it at the smallest text size, 14 pixels high: the light of
// its fill over a black background, averaged over the screen pixels.
struct SmallCell {
    static constexpr int kSize = 14;
    float light[kSize][kSize] = {};
};

SmallCell Shrunk(const Picture& font, int cell) {
    SmallCell out;
    const int cw = font.w / 16, ch = font.h / 16, x0 = (cell % 16) * cw, y0 = (cell / 16) * ch;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            const uint8_t* px = font.At(x0 + x, y0 + y);
            const float light = (px[0] + px[1] + px[2]) / 765.0f * px[3] / 255.0f;
            out.light[y * SmallCell::kSize / ch][x * SmallCell::kSize / cw] += light;
        }
    const float n = static_cast<float>(cw * ch) / (SmallCell::kSize * SmallCell::kSize);
    for (auto& row : out.light)
        for (float& v : row) v /= n;
    return out;
}

// Which way the mark over a capital leans, from its light in the rows down to the top of the
// plain capital: below 0 it rises to the right (an acute), above 0 to the left (a grave).
float Slant(const SmallCell& c, int rows) {
    float w = 0, mx = 0, my = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < SmallCell::kSize; ++x)
            if (c.light[y][x] > 0.05f) w += c.light[y][x], mx += x * c.light[y][x], my += y * c.light[y][x];
    if (w == 0) return 0;
    mx /= w, my /= w;
    float cov = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < SmallCell::kSize; ++x)
            if (c.light[y][x] > 0.05f) cov += (x - mx) * (y - my) * c.light[y][x];
    return cov / w;
}

// The accents of capitals stay legible at 14 pixels: É and È, drawn side by side at that
// size, differ clearly, each mark leans its own way, and Í's mark leans as É's does.
TEST(Pictures, AccentedCapitalsKeepTheirMarksAtTheSmallestSize) {
    Picture font;
    ASSERT_TRUE(Load(kGameDir + "/Graphics/font01.tga", font));
    // The cells of the default image, from the English glyph list.
    const std::vector<uint8_t> ini = ReadBytes(kGameDir + "/language.ini");
    const std::string text(ini.begin(), ini.end());
    const size_t list = text.find("SymbolList=", text.find("[ENGLISH]"));
    ASSERT_NE(list, std::string::npos);
    const std::string symbols = text.substr(list + 11, text.find_first_of("\r\n", list) - list - 11);
    auto cellOf = [&](unsigned char c) { return static_cast<int>(symbols.find(static_cast<char>(c))); };
    for (int c : {0x45, 0xC9, 0xC8, 0xCD}) ASSERT_NE(symbols.find(static_cast<char>(c)), std::string::npos);

    const SmallCell plain = Shrunk(font, cellOf('E'));
    int top = 0;  // the plain capital's first row
    while (top < SmallCell::kSize && *std::max_element(plain.light[top], plain.light[top] + SmallCell::kSize) < 0.3f)
        ++top;
    ASSERT_LT(top, SmallCell::kSize);
    const SmallCell acute = Shrunk(font, cellOf(0xC9)), grave = Shrunk(font, cellOf(0xC8)), i = Shrunk(font, cellOf(0xCD));
    float apart = 0;
    for (int y = 0; y < SmallCell::kSize; ++y)
        for (int x = 0; x < SmallCell::kSize; ++x) apart += std::fabs(acute.light[y][x] - grave.light[y][x]);
    EXPECT_GT(apart, 2.0f) << "E acute and E grave look alike at 14 pixels";
    EXPECT_LT(Slant(acute, top + 1), -0.2f);
    EXPECT_GT(Slant(grave, top + 1), 0.2f);
    EXPECT_LT(Slant(i, top + 1), -0.2f);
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
