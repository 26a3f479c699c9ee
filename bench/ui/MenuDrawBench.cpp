// Drawing a full menu, a string and a texture look-up, as every frame does, against the
// recording device (whose log is cleared each pass so it does not grow).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "UiTestKit.h"
#include "ui/Menu.h"

using namespace lumoratest;

namespace {

// Builds a menu of 103 items: 30 buttons, 45 texts, 20 images, 5 sliders and 3 edit fields. The
// names matter elsewhere: even-numbered captions have translations in Language(), and img19.png is
// the texture the look-up and sprite benchmarks ask for.
std::string FullMenu() {
    std::string xml = "<Screen bgImage=\"Graphics\\bg.png\" xc=\"0.5\" yc=\"0.5\" width=\"1\" "
                      "height=\"1\" buttonFont=\"Graphics\\font02.tga\" "
                      "buttonOverFont=\"Graphics\\font03.tga\">";
    // Shared by all the loops. snprintf cuts off what does not fit, which would leave a broken
    // tag, so a longer item needs a larger buffer.
    char item[400];
    for (int i = 0; i < 30; ++i) {
        // Buttons run down the screen from yc 0 to 0.87, and every third one, ten in all, carries
        // stretch="no". They share their picture names, unlike the images below, which have one
        // each.
        std::snprintf(item, sizeof item,
                      "<Button name=\"btn%d\" text=\"Button %d\" outImg=\"Graphics\\btn.png\" "
                      "overImg=\"Graphics\\btnOver.png\" outImgChecked=\"Graphics\\chk.png\" "
                      "xc=\"0.5\" yc=\"%f\" width=\"0.2\" height=\"0.03\" action=\"proc%d\"%s/>",
                      i, i, 0.03 * i, i, i % 3 == 0 ? " stretch=\"no\"" : "");
        xml += item;
    }
    for (int i = 0; i < 45; ++i) {
        // Every fifth caption, nine of the 45, names a font of its own, so both forms of text are
        // drawn.
        std::snprintf(item, sizeof item,
                      "<Text name=\"txt%d\" text=\"Caption number %d\" xc=\"0.2\" yc=\"%f\" "
                      "size=\"0.03\"%s/>",
                      i, i, 0.02 * i, i % 5 == 0 ? " font=\"Graphics\\font02.tga\"" : "");
        xml += item;
    }
    for (int i = 0; i < 20; ++i) {
        std::snprintf(item, sizeof item,
                      "<Image img=\"Graphics\\img%d.png\" xc=\"0.8\" yc=\"%f\" width=\"0.1\" "
                      "height=\"0.05\"/>",
                      i, 0.05 * i);
        xml += item;
    }
    for (int i = 0; i < 5; ++i) {
        std::snprintf(item, sizeof item,
                      "<Slider name=\"sld%d\" outSliderImg=\"Graphics\\track.png\" "
                      "overSliderImg=\"Graphics\\trackOver.png\" outThumbImg=\"Graphics\\thumb.png\" "
                      "overThumbImg=\"Graphics\\thumbOver.png\" xc=\"0.5\" yc=\"%f\"/>",
                      i, 0.9 + 0.01 * i);
        xml += item;
    }
    for (int i = 0; i < 3; ++i) {
        std::snprintf(item, sizeof item,
                      "<Edit name=\"edt%d\" text=\"Player\" xc=\"0.5\" yc=\"%f\" size=\"0.04\" "
                      "maxlen=\"16\"/>",
                      i, 0.7 + 0.05 * i);
        xml += item;
    }
    return xml + "</Screen>";
}

// Language file with a full alphabet and a few translations, as the game's own.
std::string Language() {
    // The list has 75 symbols, which fill five rows of 16 in a grid with room for 128.
    std::string s = "[ENGLISH]\nSymbolList=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                    "0123456789.,:;!?-_'\"()/\nSYMBOLS_IN_ROW=16\nSYMBOLS_IN_COL=8\n";
    for (int row = 1; row <= 8; ++row) {
        char line[32];
        // The zero before the number is literal, so this naming holds for rows 1 to 9 only. Each
        // row then gets sixteen widths of 10.
        std::snprintf(line, sizeof line, "Line0%d_Width=", row);
        s += line;
        for (int i = 0; i < 16; ++i) s += "10,";
        s += "\n";
    }
    // Only even numbers get an entry, 23 of the 45 captions, so the menu mixes texts with and
    // without a translation.
    for (int i = 0; i < 45; i += 2) s += "Caption number " + std::to_string(i) + "=Translated caption\n";
    return s;
}

struct Bench {
    UiScene scene;
    CMenu menu;
    // Both files must be written, and the language file aged, before the menu and font are loaded.
    // The draw at the end moves first-use costs out of the timed loops.
    Bench() {
        scene.folder.Write("language.ini", Language());
        scene.folder.Write("menu.xml", FullMenu());
        // The game's language file is old; a file written this very moment is read afresh
        // on every look-up until it has aged, which is not the steady state of a frame.
        const auto path = std::filesystem::path(scene.folder.Path()) / "language.ini";
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) -
                                                   std::chrono::hours(1));
        menu.Load("menu.xml");
        scene.sprites.LoadFont(UiScene::kFont);
        menu.Draw(scene.sprites, 0);  // every texture is loaded from here on
        // Without this the set-up draw would still be in the log and would be counted with the
        // first timed pass.
        scene.device.ClearLog();
    }
};

void BM_DrawFullMenu(benchmark::State& state) {
    Bench b;
    size_t draws = 0;
    for (auto _ : state) {
        b.menu.Draw(b.scene.sprites, 0);
        // Read before the log is cleared, so the counter reports the sprites of one pass, the
        // last.
        draws = b.scene.device.Draws().size();
        b.scene.device.ClearLog();
    }
    state.counters["sprites"] = static_cast<double>(draws);
    state.counters["textures"] = b.scene.sprites.TextureCount();
}
BENCHMARK(BM_DrawFullMenu)->Unit(benchmark::kMicrosecond);

void BM_DrawString(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        b.scene.sprites.DrawString(0.5f, 0.5f, 0.04f, 0xFFFFFFFF, 1, "Caption number 7");
        b.scene.device.ClearLog();
    }
}
BENCHMARK(BM_DrawString)->Unit(benchmark::kMicrosecond);

// The set-up draw has already used this texture, so the loop times finding a loaded texture, not
// loading one.
void BM_GetTextureLoaded(benchmark::State& state) {
    Bench b;
    for (auto _ : state) benchmark::DoNotOptimize(b.scene.sprites.GetTexture("Graphics\\img19.png"));
}
BENCHMARK(BM_GetTextureLoaded);

}  // namespace

namespace {
// Number 7 is odd and has no entry in Language(), so this times a look-up that finds no
// translation. An even number, such as 8, would time one that does.
void BM_LanguageLookup(benchmark::State& state) {
    Bench b;
    for (auto _ : state) benchmark::DoNotOptimize(LanguageString("Caption number 7"));
}
BENCHMARK(BM_LanguageLookup);

void BM_DrawSpriteOnly(benchmark::State& state) {
    Bench b;
    // Fetched once outside the loop, so the figure covers drawing the sprite and clearing the log
    // but not the search by name.
    const TextureHandle t = b.scene.sprites.GetTexture("Graphics\\img19.png");
    for (auto _ : state) {
        b.scene.sprites.DrawSprite(t, 0.5f, 0.5f, 0.1f, 0.1f, 0, 0, 1, 1, 0xFFFFFFFF, 1);
        b.scene.device.ClearLog();
    }
}
BENCHMARK(BM_DrawSpriteOnly);
}  // namespace
