/*
 * Builds the GL programs for the device's draws and keeps needless uniform calls away from GL. A
 * draw's state becomes a key in VariantKey, the key becomes #define lines in VariantDefines, and
 * Link compiles the shared source with them and looks up the uniform locations. From then on the
 * Program setters compare each value with the copy in its slot and send it only on a difference.
 * They write to whichever program GL has in use, so this program must be current before a setter
 * runs.
 */
#include "platform/GlPrograms.h"

#include <cstdio>
#include <cstring>

namespace lumora::gl {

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

// Specular is added after the texture has been multiplied in, so a dark texture does not dim
// highlights, and it leaves alpha alone. The #if conditions on the inputs must stay the same as
// those on the vertex shader's outputs: an input that is read here without a matching output fails
// to link.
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

// defines: lines of "#define ..." that pick a variant, or "" for the general program.
GLuint Compile(GLenum type, const std::string& defines, const char* src) {
    GLuint s = glCreateShader(type);
    // GLSL wants #version ahead of everything else, and the defines must precede the code that
    // tests them. GL joins the three strings; the null lengths mean that each ends at its zero
    // byte.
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

// Whether this value differs from the one last sent; if so it is now the one sent.
bool Changed(UniformSlot& slot, const float* v, int n) {
    // Location -1 is ordinary here: a variant turns its switches into constants, and the GLSL
    // compiler drops uniforms that are not used. Callers can therefore set any uniform on any
    // program.
    if (slot.location < 0) return false;  // this program does not have it
    // Compares bytes, so 0.0 and -0.0 count as different, which costs one extra call at most. A
    // slot holds 16 floats, and n may not exceed that.
    if (slot.known && std::memcmp(slot.value, v, sizeof(float) * static_cast<size_t>(n)) == 0)
        return false;
    std::memcpy(slot.value, v, sizeof(float) * static_cast<size_t>(n));
    slot.known = true;
    return true;
}

}  // namespace

bool Program::SetInt(Uniform u, int value) {
    // Ints share the float slots. A float holds whole numbers exactly up to 16777216, so values
    // must stay within that for neighbours to be told apart.
    const float f = static_cast<float>(value);
    if (!Changed(uniforms[u], &f, 1)) return false;
    // glUniform1i also sets bool and sampler uniforms, so switches and texture units go this way
    // too.
    glUniform1i(uniforms[u].location, value);
    return true;
}

bool Program::SetFloats(Uniform u, const float* v, int n) {
    if (!Changed(uniforms[u], v, n)) return false;
    const GLint l = uniforms[u].location;
    switch (n) {
        case 1: glUniform1f(l, v[0]); break;
        case 2: glUniform2f(l, v[0], v[1]); break;
        case 3: glUniform3f(l, v[0], v[1], v[2]); break;
        case 4: glUniform4f(l, v[0], v[1], v[2], v[3]); break;
        // Any count other than 1 to 4 is sent as a 4x4 matrix, so v must then hold 16 floats.
        // GL_FALSE makes GL read them column by column: a row-vector matrix stored by rows arrives
        // as the transpose that the shader's matrix * vector needs.
        default: glUniformMatrix4fv(l, 1, GL_FALSE, v); break;
    }
    return true;
}

bool Program::SetColour(Uniform u, const ColorValue& c) {
    const float v[4] = {c.r, c.g, c.b, c.a};
    return SetFloats(u, v, 4);
}

void Program::Forget() {
    // The locations stay, since they belong to the linked program and not to the values sent.
    for (UniformSlot& slot : uniforms) slot.known = false;
}

uint32_t VariantKey(const DeviceState& s, int layout, bool textured) {
    // The low two bits hold the layout and the others are flags. A textured mesh with lighting,
    // its light and specular on gives 1 + 4 + 8 + 32 + 64 + 128 = 237.
    uint32_t key = static_cast<uint32_t>(layout) | (textured ? kTextured : 0);
    const bool specular = s.Get(RenderState::SpecularEnable) != 0;
    // Screen vertices arrive with finished colours, so of the remaining states only specular
    // changes what the shader does.
    if (layout == 2) return key | (specular ? kSpecular | kSpecularOut : 0);
    // Unlit, the shader takes the vertex colour or white and leaves specular at 0. An untextured
    // unlit mesh is thus key 1 whatever the light, ColorVertex and SpecularEnable say.
    if (s.Get(RenderState::Lighting) == 0) return key;
    key |= kLighting | (s.lightEnabled ? kLightOn : 0);
    if (layout == 0 && s.Get(RenderState::ColorVertex) != 0) key |= kColorVertex;
    // The shader computes specular only where it has a normal and a light, which is layout 1 with
    // the light on.
    if (layout == 1 && s.lightEnabled && specular) key |= kSpecular | kSpecularOut;
    return key;
}

// depthRemap has no bit in the key, so programs stored by key alone must share one depthRemap
// value.
std::string VariantDefines(uint32_t key, bool depthRemap) {
    // TEXTURED and SPECULAR_OUT are tested by #if, which needs numbers; the other switches
    // initialise GLSL bools, which take no plain 0 or 1.
    auto flag = [&](uint32_t bit) { return (key & bit) ? "1" : "0"; };
    auto on = [&](uint32_t bit) { return (key & bit) ? "true" : "false"; };
    return std::string("#define VARIANT 1\n") + "#define LAYOUT " + std::to_string(key & kLayoutMask) +
           "\n#define TEXTURED " + flag(kTextured) + "\n#define SPECULAR_OUT " + flag(kSpecularOut) +
           "\n#define LIGHTING " + on(kLighting) + "\n#define COLOR_VERTEX " + on(kColorVertex) +
           "\n#define LIGHT_ON " + on(kLightOn) + "\n#define SPECULAR " + on(kSpecular) +
           "\n#define DEPTH_REMAP " + (depthRemap ? "true" : "false") + "\n";
}

GLuint LinkShaders(const std::string& defines, const char* vertexSource, const char* fragmentSource) {
    GLuint vs = Compile(GL_VERTEX_SHADER, defines, vertexSource);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, defines, fragmentSource);
    // Both shaders are compiled before this test, so errors in both reach stderr in one go.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    // GL keeps an attached shader until its program is deleted, so from here the program id is all
    // there is to free.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(id);
        return 0;
    }
    return id;
}

// Compiles and links one program with its uniforms looked up; false if GL refuses it.
bool Link(const std::string& defines, Program& out) {
    const GLuint id = LinkShaders(defines, kVertexShader, kFragmentShader);
    if (!id) return false;
    out.id = id;
    for (int u = 0; u < kUniformCount; ++u) {
        // A fresh slot also drops values sent to an earlier program in out. That program is not
        // deleted here; its id is just overwritten.
        out.uniforms[u] = UniformSlot{};
        // The enum value indexes kUniformNames, so both lists must keep the same order.
        out.uniforms[u].location = glGetUniformLocation(id, kUniformNames[u]);
    }
    return true;
}

}  // namespace lumora::gl
