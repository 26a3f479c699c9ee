// The fixture of the files tests: a fresh game folder per test, created empty under the
// system's temp folder, made the game folder, removed afterwards.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ScratchFolderTest.h"

class FilesFolderTest : public lumoratest::ScratchFolderTest {
protected:
    FilesFolderTest() : ScratchFolderTest("files") {}

    // Names of the files in the folder, sorted.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};
