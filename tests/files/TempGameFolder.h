// A fresh game folder per test: created empty under the system's temp folder, made the game
// folder, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/GamePath.h"

// Gives a test a real directory: googletest calls SetUp before the body and TearDown after it, and
// the helpers resolve names against dir_. Put and Get work on raw bytes, so tests can compare line
// ends exactly. TearDown points the game away from the folder before deleting it.
class TempGameFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "lumora-files-XXXXXX").string();
        // mkdtemp writes the unique name over the six X characters in place, so the path is copied
        // to dir_ after the call.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        SetGameFolder(dir_);
    }
    void TearDown() override {
        SetGameFolder("");
        std::error_code ec;
        // If a test took rights from the folder, remove_all could not empty it. The error_code
        // forms keep a failure here from throwing.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir_, ec);
    }

    std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

    void Put(const std::string& name, const std::string& bytes) const {
        std::filesystem::path p = PathOf(name);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // A missing file reads as an empty string; Exists tells the two apart.
    std::string Get(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    bool Exists(const std::string& name) const { return std::filesystem::exists(PathOf(name)); }

    // Names of the files in the folder, sorted.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir_;
};
