// A real OpenGL device in an 800 x 600 SDL window (under Xvfb when DISPLAY is set, else on
// SDL's offscreen driver), with cube-shaped cell meshes, for pixel checks and frame timing.
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/GlDevice.h"
#include "device/MeshFile.h"

namespace lumoratest {

using namespace lumora;

class GlWindow {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    // False (with the reason in Error()) when no GL 3.3 core context can be had here. The
    // picture fills the window; benchmarks also open it at full-screen picture sizes.
    bool Open(int width = kWidth, int height = kHeight) {
        height_ = height;
        if (!std::getenv("DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail("SDL_Init");
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window_ = SDL_CreateWindow("render check", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   width, height, SDL_WINDOW_OPENGL);
        if (!window_) return Fail("SDL_CreateWindow");
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) return Fail("SDL_GL_CreateContext");
        SDL_GL_MakeCurrent(window_, context_);
        SDL_GL_SetSwapInterval(0);
        device_ = std::make_unique<GlRenderDevice>();
        if (!device_->Initialize()) return Fail("GlRenderDevice::Initialize");
        device_->SetPicture(0, 0, width, height, width, height);
        return true;
    }
    ~GlWindow() {
        device_.reset();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    GlRenderDevice& Device() { return *device_; }
    const std::string& Error() const { return error_; }
    void Swap() { SDL_GL_SwapWindow(window_); }

    // Red, green and blue of the pixel at client (x, y), y from the top; read from the
    // back buffer, so call before Swap.
    void Pixel(int x, int y, int rgb[3]) {
        glFinish();
        unsigned char p[4] = {};
        glReadBuffer(GL_BACK);
        glReadPixels(x, height_ - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        for (int i = 0; i < 3; ++i) rgb[i] = p[i];
    }

private:
    bool Fail(const char* what) {
        error_ = std::string(what) + ": " + SDL_GetError();
        return false;
    }
    int height_ = kHeight;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<GlRenderDevice> device_;
    std::string error_;
};

// A one-unit cube centred on the origin, faces clockwise seen from outside, with one
// material of the given colour (diffuse and emissive alike), white highlights when shiny,
// and an optional texture name.
inline void MakeCube(MeshFile& out, ColorValue colour, const std::string& texture = "",
                     bool shiny = true) {
    Mesh mesh;
    mesh.name = "cube";
    const Vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (const Vec3& n : normals) {
        const Vec3 forward = {-n.x, -n.y, -n.z};  // looking at the face from outside
        const Vec3 up = n.y != 0 ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
        const Vec3 right = Cross(up, forward);
        const float corner[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};  // clockwise on screen
        const uint16_t base = static_cast<uint16_t>(mesh.vertices.size());
        for (const auto& c : corner) {
            MeshVertex v;
            v.x = 0.5f * (n.x + c[0] * right.x + c[1] * up.x);
            v.y = 0.5f * (n.y + c[0] * right.y + c[1] * up.y);
            v.z = 0.5f * (n.z + c[0] * right.z + c[1] * up.z);
            v.nx = n.x;
            v.ny = n.y;
            v.nz = n.z;
            v.u = (c[0] + 1) / 2;
            v.v = (1 - c[1]) / 2;
            mesh.vertices.push_back(v);
        }
        for (uint16_t i : {0, 1, 2, 0, 2, 3}) mesh.indices.push_back(static_cast<uint16_t>(base + i));
    }
    MeshMaterial m;
    m.material.diffuse = m.material.ambient = m.material.emissive = colour;
    m.material.specular = shiny ? ColorValue{1, 1, 1, 1} : ColorValue{0, 0, 0, 1};
    m.material.power = 20;
    m.textureName = texture;
    mesh.materials.push_back(m);
    mesh.subsets.push_back({0, 0, static_cast<uint32_t>(mesh.indices.size())});
    out.meshes.push_back(mesh);
    MeshFrame frame;
    frame.name = "cube";
    frame.meshes = {0};
    out.frames.push_back(frame);
}

}  // namespace lumoratest
