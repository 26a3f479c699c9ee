#include "platform/GlDevice.h"

#include <SDL_image.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "files/GamePath.h"
#include "device/DeviceState.h"
#include "platform/ImageFile.h"

namespace lumora {

namespace {

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPos;       // x, y, z (w = 1); screen layout: sx, sy, sz, rhw
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec2 aUV;

uniform int uLayout;        // 0 scene quad, 1 mesh, 2 screen
uniform mat4 uWorld, uView, uProj;
uniform vec2 uPicture;      // picture width and height in pixels
uniform bool uDepthRemap;   // no clip control: turn 0..1 depth into GL's -1..1
uniform bool uLighting, uColorVertex, uSpecular, uLightOn;
uniform vec4 uAmbient;
uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;
uniform float uMatPower;
uniform vec3 uLightDir;
uniform vec4 uLightDiffuse, uLightSpecular, uLightAmbient;

out vec4 vDiffuse;
out vec3 vSpecular;
out vec2 vUV;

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

const char* kFragmentShader = R"(#version 330 core
in vec4 vDiffuse;
in vec3 vSpecular;
in vec2 vUV;
uniform sampler2D uTexture;
uniform bool uHasTexture;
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

GLuint Compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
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
    int layout = -1;
};

}  // namespace

struct GlRenderDevice::Impl {
    DeviceState state;
    GLuint program = 0, vao[3] = {}, vbo = 0, ebo = 0, sampler = 0;
    GLsizeiptr vboSize = 0, eboSize = 0;
    bool clipControl = false;
    int picX = 0, picY = 0, picW = 800, picH = 600, fbW = 800, fbH = 600;
    bool uniformsDirty = true;
    AppliedState applied;
    uint64_t stateChanges = 0;
    struct Tex { GLuint id; uint32_t width, height; };
    std::map<TextureHandle, Tex> textures;
    TextureHandle nextTexture = 1;
    std::map<std::string, GLint> locations;

    GLint Loc(const char* name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        GLint l = glGetUniformLocation(program, name);
        locations[name] = l;
        return l;
    }
    void Enable(GLenum cap, bool on, bool& current) {
        if (applied.valid && current == on) return;
        current = on;
        ++stateChanges;
        on ? glEnable(cap) : glDisable(cap);
    }
    void ApplyState(int layout);
    void UploadUniforms(int layout);
};

GlRenderDevice::GlRenderDevice() : impl_(std::make_unique<Impl>()) {}

GlRenderDevice::~GlRenderDevice() {
    if (!impl_->program) return;
    for (auto& [h, t] : impl_->textures) glDeleteTextures(1, &t.id);
    glDeleteSamplers(1, &impl_->sampler);
    glDeleteBuffers(1, &impl_->vbo);
    glDeleteBuffers(1, &impl_->ebo);
    glDeleteVertexArrays(3, impl_->vao);
    glDeleteProgram(impl_->program);
}

bool GlRenderDevice::Initialize() {
    Impl& d = *impl_;
    if (epoxy_gl_version() < 33) return false;
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) return false;
    d.program = glCreateProgram();
    glAttachShader(d.program, vs);
    glAttachShader(d.program, fs);
    glLinkProgram(d.program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(d.program, GL_LINK_STATUS, &ok);
    if (!ok) return false;
    glUseProgram(d.program);
    glUniform1i(d.Loc("uTexture"), 0);

    glGenBuffers(1, &d.vbo);
    glGenBuffers(1, &d.ebo);
    glGenVertexArrays(3, d.vao);
    glBindBuffer(GL_ARRAY_BUFFER, d.vbo);
    auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    // Scene quad: x, y, z, diffuse, u, v.
    glBindVertexArray(d.vao[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.ebo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, at(0));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 24, at(12));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, 24, at(16));
    // Mesh: x, y, z, normal, u, v.
    glBindVertexArray(d.vao[1]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.ebo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, at(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, at(12));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, 32, at(24));
    // Screen: sx, sy, sz, rhw, diffuse, specular, u, v.
    glBindVertexArray(d.vao[2]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.ebo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 32, at(0));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 32, at(16));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 32, at(20));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, 32, at(24));

    glGenSamplers(1, &d.sampler);
    glBindSampler(0, d.sampler);
    glActiveTexture(GL_TEXTURE0);

    d.clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    if (d.clipControl) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glUniform1i(d.Loc("uDepthRemap"), d.clipControl ? 0 : 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    ResetState();
    return glGetError() == GL_NO_ERROR;
}

void GlRenderDevice::SetPicture(int x, int y, int width, int height, int fbWidth, int fbHeight) {
    Impl& d = *impl_;
    d.picX = x;
    d.picY = y;
    d.picW = width > 0 ? width : 1;
    d.picH = height > 0 ? height : 1;
    d.fbW = fbWidth;
    d.fbH = fbHeight;
    glViewport(d.picX, d.fbH - d.picY - d.picH, d.picW, d.picH);
    d.uniformsDirty = true;
}

void GlRenderDevice::ResetState() {
    impl_->state = DeviceState{};
    impl_->applied = AppliedState{};
    impl_->uniformsDirty = true;
}

uint64_t GlRenderDevice::StateChangeCount() const { return impl_->stateChanges; }

void GlRenderDevice::Impl::ApplyState(int layout) {
    const DeviceState& s = state;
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
        glUniform1i(Loc("uHasTexture"), id != 0);
        ++stateChanges;
    }
    if (!applied.valid || applied.layout != layout) {
        applied.layout = layout;
        glBindVertexArray(vao[layout]);
        glUniform1i(Loc("uLayout"), layout);
        ++stateChanges;
    }
    applied.valid = true;
}

void GlRenderDevice::Impl::UploadUniforms(int) {
    if (!uniformsDirty) return;
    uniformsDirty = false;
    ++stateChanges;
    const DeviceState& s = state;
    // Row-vector matrices uploaded as they lie are their transposes, which GL's
    // column-vector order turns back into v * World * View * Proj.
    glUniformMatrix4fv(Loc("uWorld"), 1, GL_FALSE, &s.world.m[0][0]);
    glUniformMatrix4fv(Loc("uView"), 1, GL_FALSE, &s.view.m[0][0]);
    glUniformMatrix4fv(Loc("uProj"), 1, GL_FALSE, &s.projection.m[0][0]);
    glUniform2f(Loc("uPicture"), static_cast<float>(picW), static_cast<float>(picH));
    glUniform1i(Loc("uLighting"), s.Get(RenderState::Lighting) != 0);
    glUniform1i(Loc("uColorVertex"), s.Get(RenderState::ColorVertex) != 0);
    glUniform1i(Loc("uSpecular"), s.Get(RenderState::SpecularEnable) != 0);
    glUniform1i(Loc("uLightOn"), s.lightEnabled);
    uint32_t a = s.Get(RenderState::Ambient);
    glUniform4f(Loc("uAmbient"), ((a >> 16) & 0xFF) / 255.0f, ((a >> 8) & 0xFF) / 255.0f, (a & 0xFF) / 255.0f,
                ((a >> 24) & 0xFF) / 255.0f);
    auto colour = [&](const char* name, const ColorValue& c) { glUniform4f(Loc(name), c.r, c.g, c.b, c.a); };
    colour("uMatDiffuse", s.material.diffuse);
    colour("uMatAmbient", s.material.ambient);
    colour("uMatSpecular", s.material.specular);
    colour("uMatEmissive", s.material.emissive);
    glUniform1f(Loc("uMatPower"), s.material.power);
    Vec3 dir = Normalize(s.light.direction);
    glUniform3f(Loc("uLightDir"), dir.x, dir.y, dir.z);
    colour("uLightDiffuse", s.light.diffuse);
    colour("uLightSpecular", s.light.specular);
    colour("uLightAmbient", s.light.ambient);
}

HRESULT_T GlRenderDevice::BeginScene() { return impl_->program ? kOk : kFail; }
HRESULT_T GlRenderDevice::EndScene() { return impl_->program ? kOk : kFail; }

HRESULT_T GlRenderDevice::Clear() {
    Impl& d = *impl_;
    if (!d.program) return kFail;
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
    impl_->uniformsDirty = true;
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
    if (impl_->state.Get(state) == value) return kOk;
    impl_->state.Set(state, value);
    // Lighting, vertex colour, specular and ambient live in the shader's uniforms.
    impl_->uniformsDirty = true;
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
    impl_->uniformsDirty = true;
    return kOk;
}

HRESULT_T GlRenderDevice::GetMaterial(Material& out) const {
    out = impl_->state.material;
    return kOk;
}

HRESULT_T GlRenderDevice::SetLight(const Light& light) {
    impl_->state.light = light;
    impl_->uniformsDirty = true;
    return kOk;
}

HRESULT_T GlRenderDevice::LightEnable(bool on) {
    impl_->state.lightEnabled = on;
    impl_->uniformsDirty = true;
    return kOk;
}

HRESULT_T GlRenderDevice::DrawIndexedPrimitive(VertexLayout layout, const void* vertices,
                                               uint32_t vertexCount, const uint16_t* indices,
                                               uint32_t indexCount) {
    Impl& d = *impl_;
    if (!d.program || !vertices || !indices || indexCount % 3 != 0) return kFail;
    if (indexCount == 0) return kOk;
    int l = layout == VertexLayout::SceneQuad ? 0 : layout == VertexLayout::Mesh ? 1 : 2;
    GLsizeiptr stride = l == 0 ? 24 : 32;
    GLsizeiptr vbytes = stride * vertexCount, ibytes = 2 * static_cast<GLsizeiptr>(indexCount);
    d.ApplyState(l);
    d.UploadUniforms(l);
    // One streaming buffer pair for every draw: grown when too small, orphaned and refilled.
    glBindBuffer(GL_ARRAY_BUFFER, d.vbo);
    if (vbytes > d.vboSize) d.vboSize = vbytes * 2 > 65536 ? vbytes * 2 : 65536;
    glBufferData(GL_ARRAY_BUFFER, d.vboSize, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, vertices);
    if (ibytes > d.eboSize) d.eboSize = ibytes * 2 > 16384 ? ibytes * 2 : 16384;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, d.eboSize, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, indices);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, nullptr);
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
    d.textures[h] = {id, static_cast<uint32_t>(rgba->w), static_cast<uint32_t>(rgba->h)};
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
    if (d.applied.texture == it->second.id) d.applied.valid = false;
    glDeleteTextures(1, &it->second.id);
    d.textures.erase(it);
    if (d.state.texture == texture) d.state.texture = 0;
}

bool GlRenderDevice::ReadPicture(std::vector<uint32_t>& argb, int& width, int& height) const {
    const Impl& d = *impl_;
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
