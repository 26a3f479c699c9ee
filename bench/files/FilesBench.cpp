// The language lookup runs for every text of every frame; config reads happen key by key.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/Config.h"
#include "files/GamePath.h"
#include "files/Language.h"

using namespace lumora;

namespace {

// A game folder with a language.ini of a few hundred texts, last changed an hour ago.
struct Folder {
    std::string dir;
    Folder() {
        std::string templ = (std::filesystem::temp_directory_path() / "lumora-bench-XXXXXX").string();
        dir = mkdtemp(templ.data());
        std::ofstream out(dir + "/language.ini", std::ios::binary);
        for (const char* language : {"ENGLISH", "DEUTSCH", "FRANCAIS"}) {
            out << "[" << language << "]\r\n";
            for (int i = 0; i < 300; ++i) out << "Text number " << i << "=" << language << " text " << i << "\r\n";
        }
        out.close();
        struct utimbuf old {};
        old.actime = old.modtime = std::time(nullptr) - 3600;
        utime((dir + "/language.ini").c_str(), &old);
        std::ofstream cfg(dir + "/config.ini", std::ios::binary);
        cfg << "[LANGUAGE]\r\nName=DEUTSCH\r\n[OPTIONS]\r\n";
        for (int i = 0; i < 40; ++i) cfg << "btnOption" << i << "=1\r\n";
        cfg << "MusicVolume=0.800000\r\n";
        SetGameFolder(dir);
    }
    ~Folder() {
        SetGameFolder("");
        std::filesystem::remove_all(dir);
    }
};

void BM_LanguageString(benchmark::State& state) {
    Folder folder;
    SetLanguageName("DEUTSCH");
    const std::string keys[] = {"Text number 7", "text NUMBER 250", "New Game", "Text number 299"};
    size_t n = 0;
    for (auto _ : state) {
        const char* text = LanguageString(keys[n++ & 3].c_str());
        benchmark::DoNotOptimize(text);
    }
    SetLanguageName("");
}
BENCHMARK(BM_LanguageString);

void BM_ReadConfigFloat(benchmark::State& state) {
    Folder folder;
    for (auto _ : state) {
        float v = 0;
        benchmark::DoNotOptimize(ReadConfigFloat("OPTIONS", "MusicVolume", v));
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_ReadConfigFloat);

void BM_WriteConfigInt(benchmark::State& state) {
    Folder folder;
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(WriteConfigInt("OPTIONS", "btnOption20", i++ & 1));
}
BENCHMARK(BM_WriteConfigInt);

// The choice of language on a first start, on a language.ini of range(0) extra sections before
// the shipped ones: one read and one parse, so the time grows with the file's size.
void BM_ChooseLanguageForLocale(benchmark::State& state) {
    Folder folder;
    {
        std::ofstream out(folder.dir + "/language.ini", std::ios::binary);
        for (int64_t i = 0; i < state.range(0); ++i) out << "[EXTRA" << i << "]\r\nLocale=x" << i << "\r\n";
        out << "[ENGLISH]\r\nLocale=en\r\n[DEUTSCH]\r\nLocale=de\r\n";
    }
    for (auto _ : state) benchmark::DoNotOptimize(ChooseLanguageForLocale(nullptr, nullptr, "de_DE.UTF-8"));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ChooseLanguageForLocale)->Arg(2000)->Arg(32000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
