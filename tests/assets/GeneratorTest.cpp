// The generator makes the same bytes on every run, and the game folder holds every file the
// game names, with the INI files saying what the game expects of them.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "AssetsTestKit.h"
#include "common/ScratchFolder.h"
#include "files/Config.h"
#include "files/GamePath.h"
#include "files/Ini.h"

using namespace lumora;

using namespace lumoratest;

namespace {

bool RunGenerator(const std::string& outDir) {
    const std::string cmd = std::string("'") + LUMORA_TEST_GENERATOR + "' '" + outDir + "' '" + LUMORA_TEST_DATA_DIR +
                            "' '" + LUMORA_TEST_FONT + "' > /dev/null";
    return std::system(cmd.c_str()) == 0;
}

TEST(Generator, MakesTheSameBytesOnEveryRun) {
    using lumoratest::ScratchFolder;
    const ScratchFolder first("assets", ScratchFolder::Role::Plain);
    const ScratchFolder second("assets", ScratchFolder::Role::Plain);
    const std::string& a = first.Dir();
    const std::string& b = second.Dir();
    ASSERT_TRUE(RunGenerator(a));
    ASSERT_TRUE(RunGenerator(b));
    const std::vector<std::string> files = FilesUnder(a);
    EXPECT_EQ(files, FilesUnder(b));
    EXPECT_GT(files.size(), 60u);
    for (const std::string& f : files) {
        EXPECT_EQ(ReadBytes(a + "/" + f), ReadBytes(b + "/" + f)) << f << " differs between two runs";
        // The build's game folder holds exactly what the generator makes.
        EXPECT_EQ(ReadBytes(a + "/" + f), ReadBytes(kGameDir + "/" + f)) << f << " is stale in the game folder";
    }
}

// A language file the game could not show stops the generator, naming the section: a text
// with a character its code page lacks, a code page the font has no glyphs for, a loading
// caption without a picture of its own.
TEST(Generator, RefusesTextsItsFontCannotShow) {
    using lumoratest::ScratchFolder;
    const struct {
        const char* section;
        const char* message;
    } cases[] = {
        {"[DEUTSCH]\nNew Game=\xD0\x9D\xD0\xBE\xD0\xB2\n", "[DEUTSCH]: a character of WINDOWS-1252"},
        {"[GREEK]\nCodePage=WINDOWS-1253\n", "[GREEK]: no glyphs for the code page WINDOWS-1253"},
        {"[DEUTSCH]\nLoadingCaption=Wird geladen...\nLoading...=laden.txt\n", "[DEUTSCH]: LoadingCaption"},
    };
    for (const auto& c : cases) {
        const ScratchFolder data("assets-data", ScratchFolder::Role::Plain);
        const ScratchFolder out("assets", ScratchFolder::Role::Plain);
        data.Write("language.ini", std::string("[ENGLISH]\nLoading...=Graphics\\loading.bmp\n") + c.section);
        const std::string cmd = std::string("'") + LUMORA_TEST_GENERATOR + "' '" + out.Dir() + "' '" + data.Dir() +
                                "' '" + LUMORA_TEST_FONT + "' > /dev/null 2> '" + data.PathOf("err.txt") + "'";
        EXPECT_NE(std::system(cmd.c_str()), 0) << c.section;
        EXPECT_NE(data.Read("err.txt").find(c.message), std::string::npos) << data.Read("err.txt");
        EXPECT_FALSE(out.Exists("language.ini")) << c.section;
    }
}

TEST(GameFolder, HoldsEveryFileTheGameNames) {
    using namespace lumora;
    const std::string graphics = kGraphicsFolder;
    std::vector<std::string> names = {
        graphics + kGlassMesh, graphics + kBonusMeshes[0], graphics + kBonusMeshes[1],
        kHorizonTexture,       kStaticBackTexture,         kFontFile,
        kLanguageFile,         kSoundSettingsFile,         kConfigFile,
    };
    for (int i = 0; i < kBackgroundSets; ++i) {
        names.push_back(kSkyTextures[i]);
        names.push_back(kFloorTextures[i]);
    }
    for (const char* e : kEffectFiles) names.push_back(e);
    for (const char* t : kTuneFiles) names.push_back(t);
    for (const char* m : lumora::kMenuFiles) names.push_back(m);
    for (const std::string& c : CellMeshNames()) names.push_back("Graphics\\" + c);
    for (const std::string& n : names) {
        std::error_code ec;
        EXPECT_GT(std::filesystem::file_size(PathOf(n), ec), 0u) << n << " is missing or empty";
    }
}

// The INI files as the game's own INI module reads them.
class GameIniTest : public ::testing::Test {
protected:
    void SetUp() override { SetGameFolder(kGameDir); }
    void TearDown() override { SetGameFolder(""); }
};

TEST_F(GameIniTest, DefaultConfigTurnsSoundMusicAndMovingBackgroundOnWindowedAndLeavesTheLanguageOpen) {
    struct Case {
        const char* key;
        int value;
    };
    const Case cases[] = {{"btnSound", 1}, {"btnMusic", 1}, {"btnDynamicBack", 1}, {"btnFullScreen", 0}, {"btnBlocksType", 2}};
    for (const Case& c : cases) {
        int v = -1;
        EXPECT_TRUE(ReadConfigInt("OPTIONS", c.key, v)) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
    // No language: the first start takes the desktop's.
    char name[255];
    EXPECT_FALSE(ReadConfigString("LANGUAGE", "Name", name));
}

// Every language holds the glyph table of its code page's font image, and names a loading
// picture of its own.
TEST_F(GameIniTest, EveryLanguageHoldsTheFontTableAndALoadingPicture) {
    const std::vector<std::string> languages = IniSectionNames("language.ini");
    ASSERT_GE(languages.size(), 6u);
    EXPECT_EQ(languages[0], "ENGLISH");
    std::map<std::string, size_t> cellsOf;           // cells with a glyph, by image
    std::map<std::string, std::string> rowsOf;        // width rows, by image
    std::map<std::string, std::string> imageOf;       // image, by language
    std::set<std::string> pictures;
    for (const std::string& language : languages) {
        SCOPED_TRACE(language);
        const char* section = language.c_str();
        char v[255];
        ASSERT_TRUE(IniReadString("language.ini", section, "SymbolList", v));
        const std::string symbols = v;
        // The image of the language's page: the default one unless the language names another.
        const std::string image =
            IniReadString("language.ini", section, lumora::kFontFile, v) ? v : lumora::kFontFile;
        EXPECT_TRUE(std::filesystem::exists(ResolveGamePath(image))) << image;
        imageOf[language] = image;
        EXPECT_EQ(cellsOf.try_emplace(image, symbols.size()).first->second, symbols.size());
        EXPECT_NE(symbols.find('A'), std::string::npos);
        EXPECT_EQ(symbols.find(' '), 94u);
        // A character occurs once.
        for (size_t i = 0; i < symbols.size(); ++i)
            EXPECT_EQ(symbols.find(symbols[i]), i) << "character " << i << " occurs twice";
        ASSERT_TRUE(IniReadString("language.ini", section, "SYMBOLS_IN_ROW", v));
        EXPECT_STREQ(v, "16");
        ASSERT_TRUE(IniReadString("language.ini", section, "SYMBOLS_IN_COL", v));
        EXPECT_STREQ(v, "16");
        std::string rows;
        for (int row = 1; row <= 16; ++row) {
            char key[32];
            std::snprintf(key, sizeof key, "Line%02d_Width", row);
            ASSERT_TRUE(IniReadString("language.ini", section, key, v)) << key;
            rows += std::string(v) + "\n";
        }
        // Languages of one image share its widths.
        EXPECT_EQ(rowsOf.try_emplace(image, rows).first->second, rows);

        // The loading screen shows a Windows bitmap of its own named by "Loading...".
        ASSERT_TRUE(IniReadString("language.ini", section, "Loading...", v));
        const std::string picture = v;
        EXPECT_NE(picture.find(".bmp"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(ResolveGamePath(picture))) << picture;
        EXPECT_TRUE(pictures.insert(picture).second) << picture << " is named twice";
    }
    // A cell with a glyph advances by more than a sixteenth and at most a cell, the cells
    // after the last glyph by nothing.
    for (const auto& [image, rows] : rowsOf) {
        SCOPED_TRACE(image);
        std::stringstream fields(rows);
        std::string line;
        size_t cell = 0;
        while (std::getline(fields, line)) {
            std::stringstream row(line);
            std::string f;
            int n = 0;
            while (std::getline(row, f, ',')) {
                char* end = nullptr;
                float w = std::strtof(f.c_str(), &end);
                EXPECT_TRUE(end && *end == '\0') << "cell " << cell << " '" << f << "'";
                if (cell < cellsOf[image]) {
                    EXPECT_GT(w, 1.0f) << "cell " << cell;
                    EXPECT_LE(w, 16.0f) << "cell " << cell;
                } else {
                    EXPECT_EQ(w, 0.0f) << "cell " << cell;
                }
                ++n;
                ++cell;
            }
            EXPECT_EQ(n, 16) << line;
        }
        EXPECT_EQ(cell, 256u);
    }
    // The languages of one code page draw from one image, and each page has its own.
    std::map<std::string, std::string> pageOf;  // by image
    for (const auto& [language, image] : imageOf) {
        char v[255];
        const std::string page =
            IniReadString("language.ini", language.c_str(), "CodePage", v) ? v : "WINDOWS-1252";
        EXPECT_EQ(pageOf.try_emplace(image, page).first->second, page) << language;
    }
    EXPECT_EQ(pageOf.size(), 3u);
    EXPECT_EQ(imageOf["ENGLISH"], lumora::kFontFile);
}

// The code point of a byte in a code page, by the C library's converter; 0 when the page
// has none.
char32_t CodePointOf(const std::string& page, char byte) {
    iconv_t cd = iconv_open("UTF-32LE", page.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in[1] = {byte};
    unsigned char out[4] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = 4;
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && outLeft == 0;
    iconv_close(cd);
    return ok ? static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24)) : 0;
}

// A cell of an image shows one character whatever the language, so two languages that draw
// from one image put a character in the same cell exactly when it is the same character.
TEST_F(GameIniTest, EveryLanguageOfAnImageDrawsACharacterFromTheSameCell) {
    struct Shown {
        char32_t c;
        std::string language;
    };
    std::map<std::pair<std::string, int>, Shown> cellShows;  // (image, cell) -> code point
    std::map<std::pair<std::string, char32_t>, int> cellOf;  // (image, code point) -> cell
    for (const std::string& language : IniSectionNames("language.ini")) {
        char v[255];
        const std::string page =
            IniReadString("language.ini", language.c_str(), "CodePage", v) ? v : "WINDOWS-1252";
        const std::string image =
            IniReadString("language.ini", language.c_str(), lumora::kFontFile, v) ? v : lumora::kFontFile;
        ASSERT_TRUE(IniReadString("language.ini", language.c_str(), "SymbolList", v));
        const std::string symbols = v;
        for (int i = 0; i < static_cast<int>(symbols.size()); ++i) {
            const char32_t c = CodePointOf(page, symbols[i]);
            ASSERT_NE(c, 0u) << language << " cell " << i;
            auto shown = cellShows.try_emplace({image, i}, Shown{c, language}).first;
            EXPECT_EQ(shown->second.c, c) << "cell " << i << ": " << language << " and " << shown->second.language;
            auto cell = cellOf.try_emplace({image, c}, i).first;
            EXPECT_EQ(cell->second, i) << language << " U+" << std::hex << static_cast<unsigned>(c);
        }
    }
}

TEST_F(GameIniTest, EverySoundEventNamesExistingFiles) {
    const std::vector<std::string> events = IniSectionNames("sound.ini");
    EXPECT_GE(events.size(), 3u);
    for (const std::string& e : events) {
        char v[255];
        ASSERT_TRUE(IniReadString("sound.ini", e.c_str(), "file0", v)) << e;
        for (int n = 0; n < 10; ++n) {
            const std::string key = "file" + std::to_string(n);
            if (!IniReadString("sound.ini", e.c_str(), key.c_str(), v)) break;
            EXPECT_TRUE(std::filesystem::exists(ResolveGamePath(v))) << e << "/" << key << " = " << v;
        }
    }
}

}  // namespace
