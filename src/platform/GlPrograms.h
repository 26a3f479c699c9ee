// The GL programs of the device: one shader source, compiled as the general program (its
// switches uniforms) or as a variant for one state (its switches constants), each program
// with the last value sent to each of its uniforms. Needs a current GL 3.3 core context.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <string>

#include "device/DeviceState.h"

namespace lumora::gl {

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

// A linked program with its uniforms' last values (each program keeps its own). The setters
// send a value (1, 2, 3, 4 or 16 floats, or an int) only when it changed, and say whether
// they sent it.
struct Program {
    GLuint id = 0;
    UniformSlot uniforms[kUniformCount];

    bool SetInt(Uniform u, int value);
    bool SetFloats(Uniform u, const float* v, int n);
    bool SetColour(Uniform u, const ColorValue& c);
    // Every uniform's value unknown again, so that the next setting of each goes to GL.
    void Forget();
};

// Which variant of the shader a draw needs: the switches the general program reads from
// uniforms, with those that cannot matter in that state set to 0 so alike states share one.
constexpr uint32_t kLayoutMask = 3, kTextured = 4, kLighting = 8, kColorVertex = 16, kLightOn = 32,
                   kSpecular = 64, kSpecularOut = 128;


uint32_t VariantKey(const DeviceState& s, int layout, bool textured);
// The lines of "#define ..." that compile the variant of this key.
std::string VariantDefines(uint32_t key, bool depthRemap);

// Compiles the two shaders (GLSL 3.30 with the defines' lines before each source) and links
// them into a program; 0 if GL refuses either, with its log on stderr.
GLuint LinkShaders(const std::string& defines, const char* vertexSource, const char* fragmentSource);
// Compiles and links one program with its uniforms looked up; false if GL refuses it.
// defines: from VariantDefines, or "" for the general program.
bool Link(const std::string& defines, Program& out);

}  // namespace lumora::gl
