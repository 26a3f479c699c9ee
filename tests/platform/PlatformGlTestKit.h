// A real 800 x 600 window with the GL device drawing into it, for the device's pixel tests
// (needs $DISPLAY; ./test.sh starts Xvfb). Read() takes the picture; At() gives one pixel.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/GlDevice.h"

namespace lumoratest {

class GlWindowTest : public ::testing::Test {
protected:
    static constexpr int W = 800, H = 600;

    // A skip or a failed ASSERT returns from here early, yet TearDown() still runs, so later
    // members may still be null there.
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // SDL reads these attributes when it creates the window and context, so they must be set
        // before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window_ = SDL_CreateWindow("gl device test", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, W, H,
                                   SDL_WINDOW_OPENGL);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(context_, nullptr) << SDL_GetError();
        dev_ = std::make_unique<lumora::GlRenderDevice>();
        ASSERT_TRUE(dev_->Initialize());
        dev_->SetPicture(0, 0, W, H, W, H);
        dev_->Clear();
    }
    void TearDown() override {
        // The device goes first, while the GL context it was initialized in still exists; the
        // context then goes before its window.
        dev_.reset();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        if (std::getenv("DISPLAY")) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Refreshes pixels_ and must run before At(), which does no bounds check. A failed ASSERT here
    // leaves only this method, not the calling test.
    void Read() {
        int w = 0, h = 0;
        ASSERT_TRUE(dev_->ReadPicture(pixels_, w, h));
        ASSERT_EQ(w, W);
        ASSERT_EQ(h, H);
    }
    // Rows are W pixels apart, so At(10, 2) reads index 2 * 800 + 10 = 1610; the mask drops the
    // top byte, leaving 0xRRGGBB for R(), G() and B().
    uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * W + x] & 0xFFFFFF; }
    static int R(uint32_t c) { return (c >> 16) & 0xFF; }
    static int G(uint32_t c) { return (c >> 8) & 0xFF; }
    static int B(uint32_t c) { return c & 0xFF; }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<lumora::GlRenderDevice> dev_;
    std::vector<uint32_t> pixels_;
};

}  // namespace lumoratest
