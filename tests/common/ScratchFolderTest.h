// A test fixture whose every test runs in its own fresh game folder (a ScratchFolder made in
// SetUp and removed in TearDown), with short names for putting and getting files there.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "ScratchFolder.h"

namespace lumoratest {

class ScratchFolderTest : public ::testing::Test {
protected:
    // tag names the folders of this fixture ("lumora-<tag>-XXXXXX").
    explicit ScratchFolderTest(std::string tag) : tag_(std::move(tag)) {}

    void SetUp() override {
        folder_.emplace(tag_);
        dir_ = folder_->Dir();
    }
    void TearDown() override { folder_.reset(); }

    std::string PathOf(const std::string& name) const { return folder_->PathOf(name); }
    void Put(const std::string& name, const std::string& bytes) const { folder_->Write(name, bytes); }
    std::string Get(const std::string& name) const { return folder_->Read(name); }
    bool Exists(const std::string& name) const { return folder_->Exists(name); }

    std::optional<ScratchFolder> folder_;
    std::string dir_;  // the game folder of the running test

private:
    std::string tag_;
};

}  // namespace lumoratest
