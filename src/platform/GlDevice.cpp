#include "platform/GlDevice.h"

#include <SDL_image.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "files/GamePath.h"
#include "device/DeviceState.h"
#include "platform/ImageFile.h"

namespace lumora {

namespace {

// The one shader source every program comes from. Compiled as it is, the switches are
// uniforms: that general program can draw anything and is what the reference way uses.
// Compiled with VARIANT defined, the switches are constants of one state (LAYOUT, LIGHTING,
// ...), so the software rasteriser runs only the code and interpolates only the values that
// state needs; the arithmetic left is the same, and the pixels are the same up to the last
// bit of rounding where the compiler orders it differently.
const char* kVertexShader = R"(
layout(location = 0) in vec4 aPos;       // x, y, z (w = 1); screen layout: sx, sy, sz, rhw
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec2 aUV;

#ifdef VARIANT
const int uLayout = LAYOUT;
const bool uDepthRemap = DEPTH_REMAP;
const bool uLighting = LIGHTING, uColorVertex = COLOR_VERTEX, uSpecular = SPECULAR, uLightOn = LIGHT_ON;
#else
uniform int uLayout;        // 0 scene quad, 1 mesh, 2 screen
uniform bool uDepthRemap;   // no clip control: turn 0..1 depth into GL's -1..1
uniform bool uLighting, uColorVertex, uSpecular, uLightOn;
#endif
uniform mat4 uWorld, uView, uProj;
uniform vec2 uPicture;      // picture width and height in pixels
uniform vec4 uAmbient;
uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;
uniform float uMatPower;
uniform vec3 uLightDir;
uniform vec4 uLightDiffuse, uLightSpecular, uLightAmbient;

out vec4 vDiffuse;
#if !defined(VARIANT) || SPECULAR_OUT
out vec3 vSpecular;
#else
vec3 vSpecular;             // always 0 in this state: not passed on
#endif
#if !defined(VARIANT) || TEXTURED
out vec2 vUV;
#else
vec2 vUV;
#endif

void main() {
    vUV = aUV;
    vSpecular = vec3(0.0);
    if (uLayout == 2) {
        // Direct3D puts pixel centres on integer coordinates, GL half a pixel further on.
        float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;
        vec2 ndc = vec2((aPos.x + 0.5) * 2.0 / uPicture.x - 1.0,
                        1.0 - (aPos.y + 0.5) * 2.0 / uPicture.y);
        gl_Position = vec4(ndc * w, aPos.z * w, w);
        vDiffuse = aDiffuse;
        if (uSpecular) vSpecular = aSpecular.rgb;
    } else {
        vec4 viewPos = uView * (uWorld * vec4(aPos.xyz, 1.0));
        gl_Position = uProj * viewPos;
        vec4 vertexColour = uLayout == 0 ? aDiffuse : vec4(1.0);
        if (uLighting) {
            vec4 matDiffuse = (uColorVertex && uLayout == 0) ? aDiffuse : uMatDiffuse;
            vec3 colour = uMatEmissive.rgb + uMatAmbient.rgb * uAmbient.rgb;
            if (uLightOn && uLayout == 1) {
                mat3 toView = mat3(uView * uWorld);
                vec3 n = normalize(toView * aNormal);
                vec3 l = normalize(-(mat3(uView) * uLightDir));
                float nl = max(dot(n, l), 0.0);
                colour += uMatAmbient.rgb * uLightAmbient.rgb + matDiffuse.rgb * uLightDiffuse.rgb * nl;
                if (uSpecular && nl > 0.0) {
                    vec3 h = normalize(l + normalize(-viewPos.xyz));
                    vSpecular = uMatSpecular.rgb * uLightSpecular.rgb *
                                pow(max(dot(n, h), 1e-6), max(uMatPower, 1e-6));
                }
            } else if (uLightOn) {
                colour += uMatAmbient.rgb * uLightAmbient.rgb;
            }
            vDiffuse = vec4(clamp(colour, 0.0, 1.0), matDiffuse.a);
        } else {
            vDiffuse = vertexColour;
        }
    }
    if (uDepthRemap) gl_Position.z = gl_Position.z * 2.0 - gl_Position.w;
}
)";

const char* kFragmentShader = R"(
in vec4 vDiffuse;
#if !defined(VARIANT) || SPECULAR_OUT
in vec3 vSpecular;
#else
const vec3 vSpecular = vec3(0.0);
#endif
#if !defined(VARIANT) || TEXTURED
in vec2 vUV;
#else
const vec2 vUV = vec2(0.0);
#endif
uniform sampler2D uTexture;
#ifdef VARIANT
const bool uHasTexture = TEXTURED != 0;
#else
uniform bool uHasTexture;
#endif
out vec4 fragColour;
void main() {
    vec4 t = uHasTexture ? texture(uTexture, vUV) : vec4(1.0);
    vec4 c = t * vDiffuse;  // stage 0: colour and alpha modulate
    fragColour = vec4(clamp(c.rgb + vSpecular, 0.0, 1.0), c.a);
}
)";

GLenum BlendToGl(uint32_t f) {
    switch (f) {
        case BlendZero: return GL_ZERO;
        case BlendOne: return GL_ONE;
        case BlendSrcColor: return GL_SRC_COLOR;
        case BlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case BlendSrcAlpha: return GL_SRC_ALPHA;
        case BlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case 7: return GL_DST_ALPHA;
        case 8: return GL_ONE_MINUS_DST_ALPHA;
        case 9: return GL_DST_COLOR;
        case 10: return GL_ONE_MINUS_DST_COLOR;
        default: return GL_ONE;
    }
}

GLenum CompareToGl(uint32_t f) {
    static const GLenum table[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f < 9 ? table[f] : GL_LEQUAL;
}

// defines: lines of "#define ..." that pick a variant, or "" for the general program.
GLuint Compile(GLenum type, const std::string& defines, const char* src) {
    GLuint s = glCreateShader(type);
    const char* parts[3] = {"#version 330 core\n", defines.c_str(), src};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL shader: %s\n", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// The GL state the device last issued, to skip calls that would change nothing.
struct AppliedState {
    bool valid = false;
    bool depthTest = false, depthWrite = false, blend = false, cull = false;
    GLenum depthFunc = 0, src = 0, dst = 0, cullFace = 0;
    GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
    GLuint texture = 0;
    GLuint vao = 0;
};

// The shader's uniforms, each with the value last sent, so that only changes go to GL.
enum Uniform {
    uLayout, uWorld, uView, uProj, uPicture, uDepthRemap, uLighting, uColorVertex, uSpecular,
    uLightOn, uAmbient, uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive, uMatPower,
    uLightDir, uLightDiffuse, uLightSpecular, uLightAmbient, uHasTexture, uTexture, kUniformCount
};
const char* const kUniformNames[kUniformCount] = {
    "uLayout", "uWorld", "uView", "uProj", "uPicture", "uDepthRemap", "uLighting", "uColorVertex",
    "uSpecular", "uLightOn", "uAmbient", "uMatDiffuse", "uMatAmbient", "uMatSpecular",
    "uMatEmissive", "uMatPower", "uLightDir", "uLightDiffuse", "uLightSpecular", "uLightAmbient",
    "uHasTexture", "uTexture"};

struct UniformSlot {
    GLint location = -1;
    bool known = false;
    float value[16] = {};
};

// A linked program with its uniforms' last values (each program keeps its own).
struct Program {
    GLuint id = 0;
    UniformSlot uniforms[kUniformCount];
};

// Which variant of the shader a draw needs: the switches the general program reads from
// uniforms, with those that cannot matter in that state set to 0 so alike states share one.
constexpr uint32_t kLayoutMask = 3, kTextured = 4, kLighting = 8, kColorVertex = 16, kLightOn = 32,
                   kSpecular = 64, kSpecularOut = 128;

uint32_t VariantKey(const DeviceState& s, int layout, bool textured) {
    uint32_t key = static_cast<uint32_t>(layout) | (textured ? kTextured : 0);
    const bool specular = s.Get(RenderState::SpecularEnable) != 0;
    if (layout == 2) return key | (specular ? kSpecular | kSpecularOut : 0);
    if (s.Get(RenderState::Lighting) == 0) return key;
    key |= kLighting | (s.lightEnabled ? kLightOn : 0);
    if (layout == 0 && s.Get(RenderState::ColorVertex) != 0) key |= kColorVertex;
    if (layout == 1 && s.lightEnabled && specular) key |= kSpecular | kSpecularOut;
    return key;
}

std::string VariantDefines(uint32_t key, bool depthRemap) {
    auto flag = [&](uint32_t bit) { return (key & bit) ? "1" : "0"; };
    auto on = [&](uint32_t bit) { return (key & bit) ? "true" : "false"; };
    return std::string("#define VARIANT 1\n") + "#define LAYOUT " + std::to_string(key & kLayoutMask) +
           "\n#define TEXTURED " + flag(kTextured) + "\n#define SPECULAR_OUT " + flag(kSpecularOut) +
           "\n#define LIGHTING " + on(kLighting) + "\n#define COLOR_VERTEX " + on(kColorVertex) +
           "\n#define LIGHT_ON " + on(kLightOn) + "\n#define SPECULAR " + on(kSpecular) +
           "\n#define DEPTH_REMAP " + (depthRemap ? "true" : "false") + "\n";
}

// Compiles and links one program with its uniforms looked up; false if GL refuses it.
bool Link(const std::string& defines, Program& out) {
    GLuint vs = Compile(GL_VERTEX_SHADER, defines, kVertexShader);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, defines, kFragmentShader);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(id);
        return false;
    }
    out.id = id;
    for (int u = 0; u < kUniformCount; ++u) {
        out.uniforms[u] = UniformSlot{};
        out.uniforms[u].location = glGetUniformLocation(id, kUniformNames[u]);
    }
    return true;
}

// Vertex offsets in the shared buffers are kept at multiples of both strides (24 and 32), so
// that a base vertex reaches them.
constexpr GLsizeiptr kVertexAlign = 96;
constexpr GLsizeiptr kStreamVertexBytes = 1 << 20, kStreamIndexBytes = 256 << 10;
constexpr GLsizeiptr kStaticVertexBytes = 1 << 20, kStaticIndexBytes = 256 << 10;
// Geometry larger than this is never kept on the GL side; it streams like changing vertices.
constexpr GLsizeiptr kLargestStatic = 16 << 20;

GLsizeiptr AlignUp(GLsizeiptr n, GLsizeiptr to) { return (n + to - 1) / to * to; }

int LayoutIndex(VertexLayout layout) {
    return layout == VertexLayout::SceneQuad ? 0 : layout == VertexLayout::Mesh ? 1 : 2;
}
GLsizeiptr Stride(int layout) { return layout == 0 ? 24 : 32; }

// Everything in the state block that changes how a pre-transformed (screen) triangle comes
// out: two sprites alike in all of it can go out in one draw.
bool SameForScreenDraws(const DeviceState& a, const DeviceState& b) {
    if (a.texture != b.texture || a.stageStates != b.stageStates) return false;
    for (RenderState r : {RenderState::ZEnable, RenderState::ZWriteEnable, RenderState::ZFunc,
                          RenderState::SpecularEnable, RenderState::CullMode,
                          RenderState::AlphaBlendEnable, RenderState::SrcBlend, RenderState::DestBlend})
        if (a.Get(r) != b.Get(r)) return false;
    return true;
}

// One of the two places vertices and indices go: a streaming pair refilled every frame, or
// the pair that keeps static geometry.
struct BufferPair {
    GLuint vbo = 0, ebo = 0, vao[3] = {};
    GLsizeiptr vertexCapacity = 0, indexCapacity = 0;
    GLsizeiptr vertexUsed = 0, indexUsed = 0;

    void Create(GLsizeiptr vertexBytes, GLsizeiptr indexBytes, GLenum usage) {
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ebo);
        glGenVertexArrays(3, vao);
        Allocate(vertexBytes, indexBytes, usage);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
        // Scene quad: x, y, z, diffuse, u, v.
        glBindVertexArray(vao[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, at(0));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 24, at(12));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, 24, at(16));
        // Mesh: x, y, z, normal, u, v.
        glBindVertexArray(vao[1]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, at(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, at(12));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, 32, at(24));
        // Screen: sx, sy, sz, rhw, diffuse, specular, u, v.
        glBindVertexArray(vao[2]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 32, at(0));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 32, at(16));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 32, at(20));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, 32, at(24));
        glBindVertexArray(0);
    }
    // New storage for both buffers (what was in them is gone), nothing used.
    void Allocate(GLsizeiptr vertexBytes, GLsizeiptr indexBytes, GLenum usage) {
        vertexCapacity = vertexBytes;
        indexCapacity = indexBytes;
        vertexUsed = indexUsed = 0;
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, vertexCapacity, nullptr, usage);
        glBindBuffer(GL_COPY_WRITE_BUFFER, ebo);
        glBufferData(GL_COPY_WRITE_BUFFER, indexCapacity, nullptr, usage);
    }
    bool Fits(GLsizeiptr vertexBytes, GLsizeiptr indexBytes) const {
        return AlignUp(vertexUsed, kVertexAlign) + vertexBytes <= vertexCapacity &&
               AlignUp(indexUsed, 4) + indexBytes <= indexCapacity;
    }
    // Copies the data in at the next free offsets, which it returns.
    void Append(const void* vertices, GLsizeiptr vertexBytes, const uint16_t* indices,
                GLsizeiptr indexBytes, GLintptr& vertexOffset, GLintptr& indexOffset) {
        vertexOffset = AlignUp(vertexUsed, kVertexAlign);
        indexOffset = AlignUp(indexUsed, 4);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferSubData(GL_ARRAY_BUFFER, vertexOffset, vertexBytes, vertices);
        glBindBuffer(GL_COPY_WRITE_BUFFER, ebo);
        glBufferSubData(GL_COPY_WRITE_BUFFER, indexOffset, indexBytes, indices);
        vertexUsed = vertexOffset + vertexBytes;
        indexUsed = indexOffset + indexBytes;
    }
    void Destroy() {
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ebo);
        glDeleteVertexArrays(3, vao);
    }
};

// Where a picture is not fully transparent, in tiles of kAlphaTile x kAlphaTile texels: one
// byte per tile, 1 where some texel of it has alpha above 0. Empty when no texel is fully
// transparent (nothing to trim).
constexpr int kAlphaTile = 4;
struct AlphaTiles {
    int columns = 0, rows = 0;
    std::vector<uint8_t> any;
};

// pixels: RGBA bytes, rows of pitch bytes.
AlphaTiles FindAlphaTiles(const uint8_t* pixels, int width, int height, int pitch) {
    AlphaTiles t;
    bool anyClear = false;
    for (int y = 0; y < height && !anyClear; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[y * pitch + x * 4 + 3] == 0) {
                anyClear = true;
                break;
            }
    if (!anyClear) return t;
    t.columns = (width + kAlphaTile - 1) / kAlphaTile;
    t.rows = (height + kAlphaTile - 1) / kAlphaTile;
    t.any.assign(static_cast<size_t>(t.columns) * t.rows, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[y * pitch + x * 4 + 3] != 0)
                t.any[static_cast<size_t>(y / kAlphaTile) * t.columns + x / kAlphaTile] = 1;
    return t;
}

// A sprite quad cut down to the part of it whose texels are not all fully transparent, with
// one texel to spare on every side so that filtering sees the same neighbours. Only an
// axis-aligned rectangle of two triangles, one colour, texture coordinates following the
// screen axes qualifies. Blended by source alpha, the pixels cut away would have kept what
// was under them exactly; those kept sample where they did up to float rounding, which
// bilinear filtering turns into at most a step of the last bit. Returns false when the whole
// quad is transparent.
bool TrimQuad(ScreenVertex v[4], const uint16_t idx[6], const AlphaTiles& tiles, int width,
              int height) {
    if (tiles.any.empty()) return true;
    for (int i = 0; i < 6; ++i)
        if (idx[i] > 3) return true;
    // Two triangles of three corners each, sharing one diagonal, covering all four corners.
    auto corners = [&](int t) { return (1u << idx[3 * t]) | (1u << idx[3 * t + 1]) | (1u << idx[3 * t + 2]); };
    const unsigned a = corners(0), b = corners(1);
    if (__builtin_popcount(a) != 3 || __builtin_popcount(b) != 3 || (a | b) != 15) return true;
    const unsigned shared = a & b;
    int d0 = -1, d1 = -1;
    for (int i = 0; i < 4; ++i)
        if (shared & (1u << i)) (d0 < 0 ? d0 : d1) = i;
    if (v[d0].sx == v[d1].sx || v[d0].sy == v[d1].sy) return true;
    const float x0 = v[d0].sx, x1 = v[d1].sx, y0 = v[d0].sy, y1 = v[d1].sy;
    const float u0 = v[d0].u, u1 = v[d1].u, v0 = v[d0].v, v1 = v[d1].v;
    for (int i = 0; i < 4; ++i) {
        const ScreenVertex& c = v[i];
        if (c.sz != v[0].sz || c.rhw != v[0].rhw || c.diffuse != v[0].diffuse || c.specular != v[0].specular)
            return true;
        const bool atX0 = c.sx == x0 && c.u == u0, atX1 = c.sx == x1 && c.u == u1;
        const bool atY0 = c.sy == y0 && c.v == v0, atY1 = c.sy == y1 && c.v == v1;
        if (!(atX0 || atX1) || !(atY0 || atY1)) return true;
    }
    if (u0 == u1 || v0 == v1) return true;
    // The texels the quad can sample (the filter reaches half a texel beyond its coordinates).
    const float s0 = u0 * static_cast<float>(width), s1 = u1 * static_cast<float>(width);
    const float t0 = v0 * static_cast<float>(height), t1 = v1 * static_cast<float>(height);
    auto tileRange = [](float p, float q, int size, int count, int& first, int& last) {
        const float lo = std::min(p, q) - 1.0f, hi = std::max(p, q) + 1.0f;
        const int texelLo = std::clamp(static_cast<int>(std::floor(lo)), 0, size - 1);
        const int texelHi = std::clamp(static_cast<int>(std::ceil(hi)), 0, size - 1);
        first = texelLo / kAlphaTile;
        last = std::min(texelHi / kAlphaTile, count - 1);
    };
    int cx0, cx1, ry0, ry1;
    tileRange(s0, s1, width, tiles.columns, cx0, cx1);
    tileRange(t0, t1, height, tiles.rows, ry0, ry1);
    int bx0 = tiles.columns, bx1 = -1, by0 = tiles.rows, by1 = -1;
    for (int r = ry0; r <= ry1; ++r)
        for (int c = cx0; c <= cx1; ++c)
            if (tiles.any[static_cast<size_t>(r) * tiles.columns + c]) {
                bx0 = std::min(bx0, c), bx1 = std::max(bx1, c);
                by0 = std::min(by0, r), by1 = std::max(by1, r);
            }
    if (bx1 < 0) return false;
    // Texel coordinates worth drawing: a texel beyond the visible texels on each side; at the
    // picture's edge clamping repeats the edge texel, so nothing is cut there.
    constexpr float kNoLimit = 1e30f;
    auto keep = [](int firstTile, int lastTile, int size, float& lo, float& hi) {
        const int first = firstTile * kAlphaTile, end = std::min((lastTile + 1) * kAlphaTile, size);
        lo = first == 0 ? -kNoLimit : static_cast<float>(first - 1);
        hi = end == size ? kNoLimit : static_cast<float>(end + 1);
    };
    float sLo, sHi, tLo, tHi;
    keep(bx0, bx1, width, sLo, sHi);
    keep(by0, by1, height, tLo, tHi);
    if (std::max(s0, s1) <= sLo || std::min(s0, s1) >= sHi || std::max(t0, t1) <= tLo || std::min(t0, t1) >= tHi)
        return false;
    // Moves a side in to where its coordinate reaches the kept range; an uncut side keeps
    // its exact values.
    auto cut = [](float p0, float p1, float a0, float a1, float lo, float hi, float scale, float& newP0,
                  float& newP1, float& newA0, float& newA1) {
        newP0 = p0, newP1 = p1, newA0 = a0 / scale, newA1 = a1 / scale;
        const float c0 = std::clamp(a0, lo, hi), c1 = std::clamp(a1, lo, hi);
        auto along = [&](float c) {  // in double: the new corner as near the old line as floats allow
            return static_cast<float>(double{p0} + (double{c} - a0) / (double{a1} - a0) * (double{p1} - p0));
        };
        if (c0 != a0) newP0 = along(c0), newA0 = static_cast<float>(double{c0} / scale);
        if (c1 != a1) newP1 = along(c1), newA1 = static_cast<float>(double{c1} / scale);
    };
    float nx0, nx1, nu0, nu1, ny0, ny1, nv0, nv1;
    cut(x0, x1, s0, s1, sLo, sHi, static_cast<float>(width), nx0, nx1, nu0, nu1);
    cut(y0, y1, t0, t1, tLo, tHi, static_cast<float>(height), ny0, ny1, nv0, nv1);
    if (nx0 == x0) nu0 = u0;
    if (nx1 == x1) nu1 = u1;
    if (ny0 == y0) nv0 = v0;
    if (ny1 == y1) nv1 = v1;
    for (int i = 0; i < 4; ++i) {
        ScreenVertex& c = v[i];
        const bool atX0 = c.sx == x0, atY0 = c.sy == y0;
        c.sx = atX0 ? nx0 : nx1;
        c.u = atX0 ? nu0 : nu1;
        c.sy = atY0 ? ny0 : ny1;
        c.v = atY0 ? nv0 : nv1;
    }
    return true;
}

// Static geometry the GL side holds: where it came from and where it lies.
struct StaticEntry {
    const void* vertices = nullptr;
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    int layout = 0;
    GLintptr vertexOffset = 0, indexOffset = 0;
};

}  // namespace

struct GlRenderDevice::Impl {
    DeviceState state;
    GLuint program = 0, sampler = 0;  // program: the general one's id, 0 until initialised
    Program general;
    std::unordered_map<uint32_t, Program> variants;  // id 0: GL refused it, the general one serves
    Program* current = nullptr;                      // the program in use
    bool useVariants = true;
    BufferPair stream, statics, referenceStream;
    std::unordered_map<uint64_t, StaticEntry> staticEntries;
    bool clipControl = false;
    bool inScene = false;
    bool reference = false;
    int picX = 0, picY = 0, picW = 800, picH = 600, fbW = 800, fbH = 600;
    AppliedState applied;
    uint64_t stateChanges = 0;
    DrawCounts counts;
    GLuint fragmentQuery = 0;
    bool countingFragments = false;
    std::vector<FragmentTally> tallies;
    struct Tex { GLuint id; uint32_t width, height; AlphaTiles alpha; };
    std::map<TextureHandle, Tex> textures;
    TextureHandle nextTexture = 1;
    // Screen triangles waiting to go out as one draw, with the state they were given in.
    struct Batch {
        bool open = false;
        DeviceState state;
        std::vector<ScreenVertex> vertices;
        std::vector<uint16_t> indices;
    } batch;

    void Enable(GLenum cap, bool on, bool& current) {
        if (applied.valid && current == on) return;
        current = on;
        ++stateChanges;
        on ? glEnable(cap) : glDisable(cap);
    }
    // Sends a uniform's value (1, 2, 3, 4 or 16 floats, or an int) only when it changed.
    bool Changed(Uniform u, const float* v, int n) {
        UniformSlot& slot = current->uniforms[u];
        if (slot.location < 0) return false;  // this program does not have it
        if (slot.known && std::memcmp(slot.value, v, sizeof(float) * static_cast<size_t>(n)) == 0)
            return false;
        std::memcpy(slot.value, v, sizeof(float) * static_cast<size_t>(n));
        slot.known = true;
        ++stateChanges;
        return true;
    }
    void SetInt(Uniform u, int value) {
        const float f = static_cast<float>(value);
        if (Changed(u, &f, 1)) glUniform1i(current->uniforms[u].location, value);
    }
    void SetFloats(Uniform u, const float* v, int n) {
        if (!Changed(u, v, n)) return;
        const GLint l = current->uniforms[u].location;
        switch (n) {
            case 1: glUniform1f(l, v[0]); break;
            case 2: glUniform2f(l, v[0], v[1]); break;
            case 3: glUniform3f(l, v[0], v[1], v[2]); break;
            case 4: glUniform4f(l, v[0], v[1], v[2], v[3]); break;
            default: glUniformMatrix4fv(l, 1, GL_FALSE, v); break;
        }
    }
    void SetColour(Uniform u, const ColorValue& c) {
        const float v[4] = {c.r, c.g, c.b, c.a};
        SetFloats(u, v, 4);
    }
    void ForgetApplied() {
        applied.valid = false;
        for (UniformSlot& slot : general.uniforms) slot.known = false;
        for (auto& [key, p] : variants)
            for (UniformSlot& slot : p.uniforms) slot.known = false;
    }
    // The program for this draw: the general one for the reference way, else the variant of
    // the state (made on first use).
    void UseProgram(const DeviceState& s, int layout, bool textured);

    void ApplyState(const DeviceState& s, int layout, GLuint vao);
    void UploadUniforms(const DeviceState& s, int layout);
    // Sets what a draw of this layout from these buffers needs, then draws.
    void Draw(const DeviceState& s, int layout, const BufferPair& from, GLintptr vertexOffset,
              GLintptr indexOffset, uint32_t indexCount);
    void StreamDraw(const DeviceState& s, int layout, const void* vertices, uint32_t vertexCount,
                    const uint16_t* indices, uint32_t indexCount);
    void QueueScreen(const ScreenVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                     uint32_t indexCount);
    void Flush();
    // Whether sprites in this state may leave out their fully transparent borders.
    bool CutsTransparentBorders(const DeviceState& s) const;
    const StaticEntry* Keep(const StaticGeometry& g);
};

GlRenderDevice::GlRenderDevice() : impl_(std::make_unique<Impl>()) {}

GlRenderDevice::~GlRenderDevice() {
    if (!impl_->program) return;
    for (auto& [h, t] : impl_->textures) glDeleteTextures(1, &t.id);
    for (auto& [key, p] : impl_->variants)
        if (p.id) glDeleteProgram(p.id);
    glDeleteSamplers(1, &impl_->sampler);
    if (impl_->fragmentQuery) glDeleteQueries(1, &impl_->fragmentQuery);
    impl_->stream.Destroy();
    impl_->statics.Destroy();
    impl_->referenceStream.Destroy();
    glDeleteProgram(impl_->program);
}

bool GlRenderDevice::Initialize() {
    Impl& d = *impl_;
    if (epoxy_gl_version() < 33) return false;
    if (!Link("", d.general)) return false;
    d.program = d.general.id;
    glUseProgram(d.program);
    d.current = &d.general;
    d.SetInt(uTexture, 0);

    d.stream.Create(kStreamVertexBytes, kStreamIndexBytes, GL_STREAM_DRAW);
    d.statics.Create(kStaticVertexBytes, kStaticIndexBytes, GL_STATIC_DRAW);
    d.referenceStream.Create(kVertexAlign, 4, GL_STREAM_DRAW);

    glGenSamplers(1, &d.sampler);
    glBindSampler(0, d.sampler);
    glActiveTexture(GL_TEXTURE0);

    d.clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    if (d.clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    d.SetInt(uDepthRemap, d.clipControl ? 0 : 1);  // the variants have it built in
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    ResetState();
    return glGetError() == GL_NO_ERROR;
}

void GlRenderDevice::SetPicture(int x, int y, int width, int height, int fbWidth, int fbHeight) {
    Impl& d = *impl_;
    d.Flush();
    d.picX = x;
    d.picY = y;
    d.picW = width > 0 ? width : 1;
    d.picH = height > 0 ? height : 1;
    d.fbW = fbWidth;
    d.fbH = fbHeight;
    glViewport(d.picX, d.fbH - d.picY - d.picH, d.picW, d.picH);
}

void GlRenderDevice::ResetState() {
    impl_->Flush();
    impl_->state = DeviceState{};
    impl_->applied = AppliedState{};
}

uint64_t GlRenderDevice::StateChangeCount() const { return impl_->stateChanges; }

GlRenderDevice::DrawCounts GlRenderDevice::Counts() const { return impl_->counts; }

void GlRenderDevice::CountFragments(bool on) {
    Impl& d = *impl_;
    d.Flush();
    if (on && !d.fragmentQuery) glGenQueries(1, &d.fragmentQuery);
    d.countingFragments = on && d.fragmentQuery;
    d.tallies.clear();
}

std::vector<GlRenderDevice::FragmentTally> GlRenderDevice::FragmentTallies() const {
    impl_->Flush();
    return impl_->tallies;
}

void GlRenderDevice::SetReferenceDrawing(bool on) {
    impl_->Flush();
    impl_->reference = on;
    impl_->ForgetApplied();
}

void GlRenderDevice::Impl::ApplyState(const DeviceState& s, int layout, GLuint vao) {
    bool zOn = s.Get(RenderState::ZEnable) != 0;
    Enable(GL_DEPTH_TEST, zOn, applied.depthTest);
    bool zWrite = s.Get(RenderState::ZWriteEnable) != 0;
    if (!applied.valid || applied.depthWrite != zWrite) {
        applied.depthWrite = zWrite;
        glDepthMask(zWrite ? GL_TRUE : GL_FALSE);
        ++stateChanges;
    }
    GLenum func = CompareToGl(s.Get(RenderState::ZFunc));
    if (!applied.valid || applied.depthFunc != func) {
        applied.depthFunc = func;
        glDepthFunc(func);
        ++stateChanges;
    }
    Enable(GL_BLEND, s.Get(RenderState::AlphaBlendEnable) != 0, applied.blend);
    GLenum src = BlendToGl(s.Get(RenderState::SrcBlend)), dst = BlendToGl(s.Get(RenderState::DestBlend));
    if (!applied.valid || applied.src != src || applied.dst != dst) {
        applied.src = src;
        applied.dst = dst;
        glBlendFunc(src, dst);
        ++stateChanges;
    }
    // Direct3D's clockwise faces are the front faces; the cull mode names what goes.
    uint32_t cull = s.Get(RenderState::CullMode);
    Enable(GL_CULL_FACE, cull == CullCCW || cull == CullCW, applied.cull);
    GLenum face = cull == CullCW ? GL_FRONT : GL_BACK;
    if (!applied.valid) {
        glFrontFace(GL_CW);
        ++stateChanges;
    }
    if (!applied.valid || applied.cullFace != face) {
        applied.cullFace = face;
        glCullFace(face);
        ++stateChanges;
    }

    bool linearMin = s.Get(TextureStageState::MinFilter) == TexLinear;
    uint32_t mip = s.Get(TextureStageState::MipFilter);
    GLint minFilter = mip == MipLinear   ? (linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR)
                      : mip == MipPoint ? (linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                        : (linearMin ? GL_LINEAR : GL_NEAREST);
    GLint magFilter = s.Get(TextureStageState::MagFilter) == TexLinear ? GL_LINEAR : GL_NEAREST;
    GLint wrapS = s.Get(TextureStageState::AddressU) == AddressClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    GLint wrapT = s.Get(TextureStageState::AddressV) == AddressClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    if (!applied.valid || applied.minFilter != minFilter) {
        applied.minFilter = minFilter;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
        ++stateChanges;
    }
    if (!applied.valid || applied.magFilter != magFilter) {
        applied.magFilter = magFilter;
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magFilter);
        ++stateChanges;
    }
    if (!applied.valid || applied.wrapS != wrapS) {
        applied.wrapS = wrapS;
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrapS);
        ++stateChanges;
    }
    if (!applied.valid || applied.wrapT != wrapT) {
        applied.wrapT = wrapT;
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrapT);
        ++stateChanges;
    }
    auto tex = textures.find(s.texture);
    GLuint id = tex == textures.end() ? 0 : tex->second.id;
    if (!applied.valid || applied.texture != id) {
        applied.texture = id;
        glBindTexture(GL_TEXTURE_2D, id);
        ++stateChanges;
    }
    UseProgram(s, layout, id != 0);
    SetInt(uHasTexture, id != 0);
    if (!applied.valid || applied.vao != vao) {
        applied.vao = vao;
        glBindVertexArray(vao);
        ++stateChanges;
    }
    SetInt(uLayout, layout);
    applied.valid = true;
}

void GlRenderDevice::Impl::UseProgram(const DeviceState& s, int layout, bool textured) {
    Program* want = &general;
    if (!reference && useVariants) {
        const uint32_t key = VariantKey(s, layout, textured);
        auto it = variants.find(key);
        if (it == variants.end()) {
            it = variants.emplace(key, Program{}).first;
            if (Link(VariantDefines(key, !clipControl), it->second)) {
                glUseProgram(it->second.id);
                current = &it->second;
                SetInt(uTexture, 0);
                current = nullptr;  // bound below
            }
        }
        if (it->second.id) want = &it->second;
    }
    if (want != current || !applied.valid) {
        current = want;
        glUseProgram(want->id);
        ++stateChanges;
    }
}

void GlRenderDevice::Impl::UploadUniforms(const DeviceState& s, int layout) {
    const float picture[2] = {static_cast<float>(picW), static_cast<float>(picH)};
    SetFloats(uPicture, picture, 2);
    SetInt(uSpecular, s.Get(RenderState::SpecularEnable) != 0);
    if (layout == 2) return;  // pre-transformed vertices use nothing more
    // Row-vector matrices uploaded as they lie are their transposes, which GL's
    // column-vector order turns back into v * World * View * Proj.
    SetFloats(uWorld, &s.world.m[0][0], 16);
    SetFloats(uView, &s.view.m[0][0], 16);
    SetFloats(uProj, &s.projection.m[0][0], 16);
    SetInt(uLighting, s.Get(RenderState::Lighting) != 0);
    SetInt(uColorVertex, s.Get(RenderState::ColorVertex) != 0);
    SetInt(uLightOn, s.lightEnabled);
    uint32_t a = s.Get(RenderState::Ambient);
    const float ambient[4] = {((a >> 16) & 0xFF) / 255.0f, ((a >> 8) & 0xFF) / 255.0f, (a & 0xFF) / 255.0f,
                              ((a >> 24) & 0xFF) / 255.0f};
    SetFloats(uAmbient, ambient, 4);
    SetColour(uMatDiffuse, s.material.diffuse);
    SetColour(uMatAmbient, s.material.ambient);
    SetColour(uMatSpecular, s.material.specular);
    SetColour(uMatEmissive, s.material.emissive);
    SetFloats(uMatPower, &s.material.power, 1);
    Vec3 dir = Normalize(s.light.direction);
    const float lightDir[3] = {dir.x, dir.y, dir.z};
    SetFloats(uLightDir, lightDir, 3);
    SetColour(uLightDiffuse, s.light.diffuse);
    SetColour(uLightSpecular, s.light.specular);
    SetColour(uLightAmbient, s.light.ambient);
}

void GlRenderDevice::Impl::Draw(const DeviceState& s, int layout, const BufferPair& from,
                                GLintptr vertexOffset, GLintptr indexOffset, uint32_t indexCount) {
    if (reference) ForgetApplied();  // every draw sends the whole state
    ApplyState(s, layout, from.vao[layout]);
    UploadUniforms(s, layout);
    if (countingFragments) glBeginQuery(GL_SAMPLES_PASSED, fragmentQuery);
    glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(indexOffset),
                             static_cast<GLint>(vertexOffset / Stride(layout)));
    ++counts.draws;
    if (current == &general) ++counts.generalDraws;
    if (countingFragments) {
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint64 n = 0;
        glGetQueryObjectui64v(fragmentQuery, GL_QUERY_RESULT, &n);
        FragmentTally t;
        t.layout = layout;
        t.texture = s.texture;
        t.blend = s.Get(RenderState::AlphaBlendEnable) != 0;
        t.minFilter = s.Get(TextureStageState::MinFilter);
        t.mipFilter = s.Get(TextureStageState::MipFilter);
        auto same = [&](const FragmentTally& o) {
            return o.layout == t.layout && o.texture == t.texture && o.blend == t.blend &&
                   o.minFilter == t.minFilter && o.mipFilter == t.mipFilter;
        };
        auto it = std::find_if(tallies.begin(), tallies.end(), same);
        if (it == tallies.end()) it = tallies.insert(tallies.end(), t);
        ++it->draws;
        it->fragments += n;
    }
}

void GlRenderDevice::Impl::StreamDraw(const DeviceState& s, int layout, const void* vertices,
                                      uint32_t vertexCount, const uint16_t* indices,
                                      uint32_t indexCount) {
    const GLsizeiptr vbytes = Stride(layout) * vertexCount;
    const GLsizeiptr ibytes = 2 * static_cast<GLsizeiptr>(indexCount);
    if (reference) {
        // For reference, fresh storage of its own for every draw, as large as the draw.
        referenceStream.Allocate(vbytes, ibytes, GL_STREAM_DRAW);
        GLintptr voff = 0, ioff = 0;
        referenceStream.Append(vertices, vbytes, indices, ibytes, voff, ioff);
        Draw(s, layout, referenceStream, voff, ioff, indexCount);
        return;
    }
    if (!stream.Fits(vbytes, ibytes)) {
        // Full: new storage, at least twice what this draw needs.
        GLsizeiptr v = stream.vertexCapacity, i = stream.indexCapacity;
        while (v < 2 * vbytes) v *= 2;
        while (i < 2 * ibytes) i *= 2;
        stream.Allocate(v, i, GL_STREAM_DRAW);
        ++counts.streamRefills;
    }
    GLintptr voff = 0, ioff = 0;
    stream.Append(vertices, vbytes, indices, ibytes, voff, ioff);
    Draw(s, layout, stream, voff, ioff, indexCount);
}

void GlRenderDevice::Impl::QueueScreen(const ScreenVertex* vertices, uint32_t vertexCount,
                                       const uint16_t* indices, uint32_t indexCount) {
    // A blended sprite quad draws only where its picture is not fully transparent.
    ScreenVertex trimmed[4];
    if (vertexCount == 4 && indexCount == 6 && CutsTransparentBorders(state)) {
        const Tex& t = textures.find(state.texture)->second;
        std::copy(vertices, vertices + 4, trimmed);
        if (!TrimQuad(trimmed, indices, t.alpha, static_cast<int>(t.width), static_cast<int>(t.height))) {
            ++counts.queuedScreenDraws;
            ++counts.transparentSkipped;
            return;
        }
        vertices = trimmed;
    }
    if (batch.open && (!SameForScreenDraws(batch.state, state) ||
                       batch.vertices.size() + vertexCount > 65536))
        Flush();
    if (!batch.open) {
        batch.open = true;
        batch.state = state;
    }
    const auto base = static_cast<uint16_t>(batch.vertices.size());
    batch.vertices.insert(batch.vertices.end(), vertices, vertices + vertexCount);
    for (uint32_t i = 0; i < indexCount; ++i) batch.indices.push_back(static_cast<uint16_t>(indices[i] + base));
    ++counts.queuedScreenDraws;
}

bool GlRenderDevice::Impl::CutsTransparentBorders(const DeviceState& s) const {
    auto t = textures.find(s.texture);
    if (t == textures.end() || t->second.alpha.any.empty()) return false;
    const uint32_t mip = s.Get(TextureStageState::MipFilter);
    return s.Get(RenderState::AlphaBlendEnable) != 0 && s.Get(RenderState::SrcBlend) == BlendSrcAlpha &&
           s.Get(RenderState::DestBlend) == BlendInvSrcAlpha &&
           !(s.Get(RenderState::ZEnable) != 0 && s.Get(RenderState::ZWriteEnable) != 0) &&
           s.Get(TextureStageState::AddressU) == AddressClamp && s.Get(TextureStageState::AddressV) == AddressClamp &&
           mip != MipPoint && mip != MipLinear &&
           // Point sampling at a texel edge can fall either side with the cut quad's rounding.
           s.Get(TextureStageState::MinFilter) == TexLinear && s.Get(TextureStageState::MagFilter) == TexLinear;
}

void GlRenderDevice::Impl::Flush() {
    if (!batch.open) return;
    batch.open = false;
    StreamDraw(batch.state, 2, batch.vertices.data(), static_cast<uint32_t>(batch.vertices.size()),
               batch.indices.data(), static_cast<uint32_t>(batch.indices.size()));
    batch.vertices.clear();
    batch.indices.clear();
}

const StaticEntry* GlRenderDevice::Impl::Keep(const StaticGeometry& g) {
    const int layout = LayoutIndex(g.layout);
    auto it = staticEntries.find(g.key);
    if (it != staticEntries.end()) {
        const StaticEntry& e = it->second;
        if (e.vertices == g.vertices && e.vertexCount == g.vertexCount && e.indices == g.indices &&
            e.indexCount == g.indexCount && e.layout == layout)
            return &e;
        staticEntries.erase(it);  // the key came back with other arrays: take the new ones
    }
    const GLsizeiptr vbytes = Stride(layout) * g.vertexCount, ibytes = 2 * static_cast<GLsizeiptr>(g.indexCount);
    if (vbytes > kLargestStatic || ibytes > kLargestStatic) return nullptr;
    if (!statics.Fits(vbytes, ibytes)) {
        // Larger storage; what was kept is gone and comes back draw by draw.
        GLsizeiptr v = statics.vertexCapacity, i = statics.indexCapacity;
        if (statics.vertexUsed + vbytes + kVertexAlign > v) v *= 2;
        if (statics.indexUsed + ibytes + 4 > i) i *= 2;
        while (v < 2 * vbytes) v *= 2;
        while (i < 2 * ibytes) i *= 2;
        statics.Allocate(v, i, GL_STATIC_DRAW);
        staticEntries.clear();
    }
    StaticEntry e;
    e.vertices = g.vertices;
    e.vertexCount = g.vertexCount;
    e.indices = g.indices;
    e.indexCount = g.indexCount;
    e.layout = layout;
    statics.Append(g.vertices, vbytes, g.indices, ibytes, e.vertexOffset, e.indexOffset);
    ++counts.staticUploads;
    return &staticEntries.emplace(g.key, e).first->second;
}

HRESULT_T GlRenderDevice::BeginScene() {
    Impl& d = *impl_;
    if (!d.program) return kFail;
    d.Flush();
    d.inScene = true;
    // A new frame's changing vertices start again at the front of fresh storage.
    if (d.stream.vertexUsed > 0 || d.stream.indexUsed > 0)
        d.stream.Allocate(d.stream.vertexCapacity, d.stream.indexCapacity, GL_STREAM_DRAW);
    return kOk;
}

HRESULT_T GlRenderDevice::EndScene() {
    Impl& d = *impl_;
    if (!d.program) return kFail;
    d.Flush();
    d.inScene = false;
    return kOk;
}

HRESULT_T GlRenderDevice::Clear() {
    Impl& d = *impl_;
    if (!d.program) return kFail;
    d.Flush();
    // The whole framebuffer, borders of a full-screen picture included.
    if (!d.applied.depthWrite) {
        glDepthMask(GL_TRUE);
        d.applied.valid = false;
    }
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return kOk;
}

HRESULT_T GlRenderDevice::SetTransform(TransformType type, const Matrix& m) {
    impl_->state.TransformRef(type) = m;
    return kOk;
}

HRESULT_T GlRenderDevice::GetTransform(TransformType type, Matrix& out) const {
    out = impl_->state.TransformRef(type);
    return kOk;
}

HRESULT_T GlRenderDevice::GetViewport(Viewport& out) const {
    out = Viewport{};
    out.width = static_cast<uint32_t>(impl_->picW);
    out.height = static_cast<uint32_t>(impl_->picH);
    return kOk;
}

HRESULT_T GlRenderDevice::SetRenderState(RenderState state, uint32_t value) {
    if (!DeviceState::ValidState(state)) return kFail;
    impl_->state.Set(state, value);
    return kOk;
}

HRESULT_T GlRenderDevice::GetRenderState(RenderState state, uint32_t& out) const {
    if (!DeviceState::ValidState(state)) return kFail;
    out = impl_->state.Get(state);
    return kOk;
}

HRESULT_T GlRenderDevice::SetTextureStageState(TextureStageState state, uint32_t value) {
    if (!DeviceState::ValidState(state)) return kFail;
    impl_->state.Set(state, value);
    return kOk;
}

HRESULT_T GlRenderDevice::SetTexture(TextureHandle texture) {
    impl_->state.texture = texture;
    return kOk;
}

HRESULT_T GlRenderDevice::GetTexture(TextureHandle& out) const {
    out = impl_->state.texture;
    return kOk;
}

HRESULT_T GlRenderDevice::SetMaterial(const Material& material) {
    impl_->state.material = material;
    return kOk;
}

HRESULT_T GlRenderDevice::GetMaterial(Material& out) const {
    out = impl_->state.material;
    return kOk;
}

HRESULT_T GlRenderDevice::SetLight(const Light& light) {
    impl_->state.light = light;
    return kOk;
}

HRESULT_T GlRenderDevice::LightEnable(bool on) {
    impl_->state.lightEnabled = on;
    return kOk;
}

HRESULT_T GlRenderDevice::DrawIndexedPrimitive(VertexLayout layout, const void* vertices,
                                               uint32_t vertexCount, const uint16_t* indices,
                                               uint32_t indexCount) {
    Impl& d = *impl_;
    if (!d.program || !vertices || !indices || indexCount % 3 != 0) return kFail;
    if (indexCount == 0) return kOk;
    const int l = LayoutIndex(layout);
    ++d.counts.calls;
    // Sprites of a frame go out together while nothing that shows in them changes.
    if (l == 2 && d.inScene && !d.reference) {
        d.QueueScreen(static_cast<const ScreenVertex*>(vertices), vertexCount, indices, indexCount);
        return kOk;
    }
    d.Flush();
    d.StreamDraw(d.state, l, vertices, vertexCount, indices, indexCount);
    return kOk;
}

HRESULT_T GlRenderDevice::DrawStaticPrimitive(const StaticGeometry& geometry, uint32_t firstIndex,
                                              uint32_t indexCount) {
    Impl& d = *impl_;
    if (!d.program || !geometry.vertices || !geometry.indices || firstIndex > geometry.indexCount ||
        indexCount > geometry.indexCount - firstIndex || indexCount % 3 != 0)
        return kFail;
    if (indexCount == 0) return kOk;
    if (d.reference || geometry.key == 0) return RenderDevice::DrawStaticPrimitive(geometry, firstIndex, indexCount);
    const StaticEntry* kept = d.Keep(geometry);
    if (!kept) return RenderDevice::DrawStaticPrimitive(geometry, firstIndex, indexCount);
    ++d.counts.calls;
    d.Flush();
    d.Draw(d.state, kept->layout, d.statics, kept->vertexOffset,
           kept->indexOffset + 2 * static_cast<GLintptr>(firstIndex), indexCount);
    return kOk;
}

TextureHandle GlRenderDevice::CreateTextureFromFile(const std::string& path, uint32_t mipLevels) {
    Impl& d = *impl_;
    if (!d.program || path.empty()) return 0;
    SDL_Surface* loaded = LoadPictureFile(ResolveGamePath(path));
    if (!loaded) return 0;
    // RGBA bytes in memory, rows top first: texture v = 0 is the image's top row.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return 0;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // mipLevels 0 asks for the whole chain, 1 for the top level only.
    int maxLevel = 0;
    for (int s = rgba->w > rgba->h ? rgba->w : rgba->h; s > 1; s /= 2) ++maxLevel;
    if (mipLevels > 0 && static_cast<int>(mipLevels) - 1 < maxLevel) maxLevel = static_cast<int>(mipLevels) - 1;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, maxLevel);
    if (maxLevel > 0) glGenerateMipmap(GL_TEXTURE_2D);
    TextureHandle h = d.nextTexture++;
    d.textures[h] = {id, static_cast<uint32_t>(rgba->w), static_cast<uint32_t>(rgba->h),
                     FindAlphaTiles(static_cast<const uint8_t*>(rgba->pixels), rgba->w, rgba->h, rgba->pitch)};
    SDL_FreeSurface(rgba);
    // Put back the binding the state cache believes in.
    glBindTexture(GL_TEXTURE_2D, d.applied.texture);
    return h;
}

void GlRenderDevice::GetTextureSize(TextureHandle texture, uint32_t& width, uint32_t& height) const {
    auto it = impl_->textures.find(texture);
    width = it == impl_->textures.end() ? 0 : it->second.width;
    height = it == impl_->textures.end() ? 0 : it->second.height;
}

void GlRenderDevice::ReleaseTexture(TextureHandle texture) {
    Impl& d = *impl_;
    auto it = d.textures.find(texture);
    if (it == d.textures.end()) return;
    d.Flush();  // a waiting sprite may use it
    if (d.applied.texture == it->second.id) d.applied.valid = false;
    glDeleteTextures(1, &it->second.id);
    d.textures.erase(it);
    if (d.state.texture == texture) d.state.texture = 0;
}

bool GlRenderDevice::ReadPicture(std::vector<uint32_t>& argb, int& width, int& height) const {
    Impl& d = *impl_;
    d.Flush();
    width = d.picW;
    height = d.picH;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(d.picX, d.fbH - d.picY - d.picH, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    argb.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
            argb[static_cast<size_t>(y) * width + x] =
                (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
    return glGetError() == GL_NO_ERROR;
}

}  // namespace lumora
