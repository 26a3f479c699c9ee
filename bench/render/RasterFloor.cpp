// What the software rasteriser charges for the plainest layers, with nothing of the game's:
// for each set-up, the CPU (all threads of the process) of one more full-window textured
// layer, in nanoseconds a fragment, from frames of 2 and of 10 layers. The set-ups differ in
// what decides whether Mesa's llvmpipe may take its rectangle path: a depth buffer in the
// window, the texture's channel order and mip levels, blending, the picture's perspective.
//
//   raster_floor            the table (one window and context per set-up)
//   raster_floor memory     one textured quad a frame for two seconds, then the peak resident
//                           memory of this process: what any GL program pays on this renderer
//
// Run it on the display the game's figures come from; LP_NUM_THREADS and LP_PERF pass through.
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kTexSize = 512;

double CpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Setup {
    const char* name;
    bool windowDepth;  // the window has a depth buffer (the game's does)
    bool blend;        // source alpha over what is there
    bool mipmaps;      // a full mip chain, sampled trilinear
    bool bgra;         // texture given in blue-green-red-alpha order
    bool clampInShader;  // the game's fragment program clamps the colour
    bool perspective;  // a plane leaning away, like the floor
    GLint minFilter = 0;  // with mip levels: the minifying filter (0: trilinear)
    bool depthWrites = false;  // depth tested (always passing) and written, as the planes are
};

const Setup kSetups[] = {
    {"game's sprite: depth buffer, blended, clamp", true, true, false, false, true, false},
    {"same, no clamp in the program", true, true, false, false, false, false},
    {"same, texture in BGRA order", true, true, false, true, false, false},
    {"rectangle path allowed: no depth buffer, BGRA", false, true, false, true, false, false},
    {"opaque, no depth buffer, BGRA", false, false, false, true, false, false},
    {"game's floor: depth buffer, opaque, trilinear, leaning", true, false, true, false, true, true},
    {"same, one mip level, bilinear", true, false, false, false, true, true},
    {"game's sky: mip levels, nearest level, bilinear", true, false, true, false, true, true,
     GL_LINEAR_MIPMAP_NEAREST},
    {"same, depth written", true, false, true, false, true, true, GL_LINEAR_MIPMAP_NEAREST, true},
};

GLuint Program(bool clamp) {
    const char* vs =
        "#version 330 core\n"
        "layout(location = 0) in vec4 aPos; layout(location = 1) in vec2 aUV;\n"
        "out vec2 vUV; out vec4 vColour;\n"
        "void main() { vUV = aUV; vColour = vec4(1.0, 1.0, 1.0, 0.9); gl_Position = aPos; }\n";
    const char* fsClamp =
        "#version 330 core\n"
        "in vec2 vUV; in vec4 vColour; uniform sampler2D uTexture; out vec4 fragColour;\n"
        "void main() { vec4 c = texture(uTexture, vUV) * vColour;\n"
        "  fragColour = vec4(clamp(c.rgb, 0.0, 1.0), c.a); }\n";
    const char* fsPlain =
        "#version 330 core\n"
        "in vec2 vUV; in vec4 vColour; uniform sampler2D uTexture; out vec4 fragColour;\n"
        "void main() { fragColour = texture(uTexture, vUV) * vColour; }\n";
    auto compile = [](GLenum type, const char* src) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint p = glCreateProgram();
    glAttachShader(p, compile(GL_VERTEX_SHADER, vs));
    glAttachShader(p, compile(GL_FRAGMENT_SHADER, clamp ? fsClamp : fsPlain));
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    return ok ? p : 0;
}

// A texture of soft noise with partly see-through texels, like the game's panels.
GLuint Texture(bool bgra, bool mipmaps, GLint minFilter) {
    std::vector<uint32_t> texels(kTexSize * kTexSize);
    uint32_t seed = 12345;
    for (uint32_t& t : texels) {
        seed = seed * 1664525u + 1013904223u;
        t = (seed >> 8) | 0x80000000u;
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTexSize, kTexSize, 0, bgra ? GL_BGRA : GL_RGBA,
                 GL_UNSIGNED_BYTE, texels.data());
    if (mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter ? minFilter : GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return id;
}

// The whole window as two triangles. Leaning: the top edge four times as far (w = 4), the
// texture repeated eight times across, as the floor is.
void Quad(bool perspective) {
    const float w = perspective ? 4.0f : 1.0f, r = perspective ? 8.0f : 1.0f;
    const float v[] = {-1, -1, 0, 1, 0,  0,   1,  -1, 0, 1, r, 0,  -1, 1, 0, w, 0, r,
                       -1, 1,  0, w, 0,  r,   1,  -1, 0, 1, r, 0,  1,  1, 0, w, r, r};
    std::vector<float> data(v, v + sizeof v / sizeof v[0]);
    if (perspective)  // clip-space x and y scale with w so the quad still fills the window
        for (int i = 0; i < 6; ++i) {
            float* p = &data[static_cast<size_t>(i) * 6];
            p[0] *= p[3];
            p[1] *= p[3];
            p[2] = 0.5f * p[3];
        }
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                 GL_STATIC_DRAW);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 24, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(16));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
}

struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool Open(bool depth) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth ? 24 : 0);
        window = SDL_CreateWindow("raster floor", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
        if (!window) return false;
        context = SDL_GL_CreateContext(window);
        if (!context) return false;
        SDL_GL_SetSwapInterval(0);
        return true;
    }
    ~Window() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
    }
};

// CPU seconds a frame of this many layers, over 40 frames after 5 unmeasured ones.
double FrameSeconds(SDL_Window* window, int layers, bool depth) {
    const int frames = 40;
    double start = 0;
    for (int f = 0; f < frames + 5; ++f) {
        if (f == 5) {
            glFinish();
            start = CpuSeconds();
        }
        glClear(GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0));
        for (int l = 0; l < layers; ++l) glDrawArrays(GL_TRIANGLES, 0, 6);
        SDL_GL_SwapWindow(window);
    }
    glFinish();
    return (CpuSeconds() - start) / frames;
}

long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

int Memory() {
    Window w;
    if (!w.Open(true)) return 1;
    GLuint p = Program(true);
    glUseProgram(p);
    Texture(false, false, 0);
    Quad(false);
    const Uint32 end = SDL_GetTicks() + 2000;
    while (SDL_GetTicks() < end) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        SDL_GL_SwapWindow(w.window);
    }
    std::printf("one textured quad a frame, 800 x 600: peak resident memory %.1f MB\n",
                static_cast<double>(PeakResidentKb()) / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "raster_floor: %s\n", SDL_GetError());
        return 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "memory") == 0) return Memory();
    std::printf("| set-up | frame of 2 layers | one more layer, a fragment |\n|---|---|---|\n");
    for (const Setup& s : kSetups) {
        Window w;
        if (!w.Open(s.windowDepth)) {
            std::fprintf(stderr, "raster_floor: %s\n", SDL_GetError());
            return 1;
        }
        GLuint p = Program(s.clampInShader);
        if (!p) return 1;
        glUseProgram(p);
        Texture(s.bgra, s.mipmaps, s.minFilter);
        if (s.depthWrites) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_ALWAYS);
        }
        Quad(s.perspective);
        if (s.blend) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        const double two = FrameSeconds(w.window, 2, s.windowDepth);
        const double ten = FrameSeconds(w.window, 10, s.windowDepth);
        const double perFragment = (ten - two) / 8.0 / (kWidth * kHeight);
        std::printf("| %s | %.2f ms | %.1f ns |\n", s.name, two * 1e3, perFragment * 1e9);
    }
    return 0;
}
