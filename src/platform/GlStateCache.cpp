/*
 * Translates Direct3D-style render and sampler states into GL calls and issues only those that
 * change something. Each function works out the GL value, compares it with the one in AppliedState
 * and, on a difference, stores, sends and counts it. While applied.valid is false the comparison
 * is overruled and everything goes out. This holds only as long as other code leaves the same GL
 * state alone; after something like KeptPicture::Show the caller must have the state sent anew.
 */
#include "platform/GlStateCache.h"

namespace lumora::gl {

namespace {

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
        // A factor outside the list becomes GL_ONE, so glBlendFunc still gets a value it accepts.
        default: return GL_ONE;
    }
}

void Enable(AppliedState& applied, uint64_t& stateChanges, GLenum cap, bool on, bool& current) {
    // current must be the field of applied that belongs to cap, since it is both the value
    // compared and the record of what was sent.
    if (applied.valid && current == on) return;
    current = on;
    ++stateChanges;
    on ? glEnable(cap) : glDisable(cap);
}

}  // namespace

GLenum CompareToGl(uint32_t f) {
    // Indexed by the compare value: 2 gives GL_LESS and 4 GL_LEQUAL, while 0 passes like 8.
    // Anything from 9 up would lie past the table and takes the fallback.
    static const GLenum table[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f < 9 ? table[f] : GL_LEQUAL;
}

void ApplyRenderStates(const DeviceState& s, AppliedState& applied, uint64_t& stateChanges) {
    bool zOn = s.Get(RenderState::ZEnable) != 0;
    Enable(applied, stateChanges, GL_DEPTH_TEST, zOn, applied.depthTest);
    // GL writes no depth while the depth test is off, so this mask takes effect only together with
    // ZEnable.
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
    Enable(applied, stateChanges, GL_BLEND, s.Get(RenderState::AlphaBlendEnable) != 0, applied.blend);
    GLenum src = BlendToGl(s.Get(RenderState::SrcBlend)), dst = BlendToGl(s.Get(RenderState::DestBlend));
    // One call sets both factors, so a change in either sends the pair. They are sent even with
    // blending off, which keeps the record in step with GL.
    if (!applied.valid || applied.src != src || applied.dst != dst) {
        applied.src = src;
        applied.dst = dst;
        glBlendFunc(src, dst);
        ++stateChanges;
    }
    // Direct3D's clockwise faces are the front faces; the cull mode names what goes.
    uint32_t cull = s.Get(RenderState::CullMode);
    Enable(applied, stateChanges, GL_CULL_FACE, cull == CullCCW || cull == CullCW, applied.cull);
    // With clockwise faces in front, culling clockwise means GL_FRONT. Modes other than the two
    // switch culling off above, and the face then has no effect.
    GLenum face = cull == CullCW ? GL_FRONT : GL_BACK;
    // The winding is the same for every draw, so it has no field in AppliedState and goes out only
    // with a full send.
    if (!applied.valid) {
        glFrontFace(GL_CW);
        ++stateChanges;
    }
    if (!applied.valid || applied.cullFace != face) {
        applied.cullFace = face;
        glCullFace(face);
        ++stateChanges;
    }
}

void ApplySamplerStates(const DeviceState& s, GLuint sampler, AppliedState& applied,
                        uint64_t& stateChanges) {
    bool linearMin = s.Get(TextureStageState::MinFilter) == TexLinear;
    uint32_t mip = s.Get(TextureStageState::MipFilter);
    // GL folds both filters into one setting. MinFilter linear with MipPoint gives
    // GL_LINEAR_MIPMAP_NEAREST: smooth within a level, but only one level read. Any other mip
    // value reads the base level alone.
    GLint minFilter = mip == MipLinear   ? (linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR)
                      : mip == MipPoint ? (linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                        : (linearMin ? GL_LINEAR : GL_NEAREST);
    GLint magFilter = s.Get(TextureStageState::MagFilter) == TexLinear ? GL_LINEAR : GL_NEAREST;
    // Only clamp is told apart; all other address modes repeat.
    GLint wrapS = s.Get(TextureStageState::AddressU) == AddressClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    GLint wrapT = s.Get(TextureStageState::AddressV) == AddressClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    // applied records the values but not the sampler they went to, so the same sampler must be
    // passed while applied stays valid.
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
}

void BindTexture(GLuint id, AppliedState& applied, uint64_t& stateChanges) {
    // Binds on the active texture unit. There is one field for the texture, so calls must come
    // with the same unit active.
    if (!applied.valid || applied.texture != id) {
        applied.texture = id;
        glBindTexture(GL_TEXTURE_2D, id);
        ++stateChanges;
    }
}

void BindVertexArray(GLuint vao, AppliedState& applied, uint64_t& stateChanges) {
    // The 0 in a new AppliedState does not mean that 0 is bound; testing valid first makes the
    // first call go out even for vao 0.
    if (!applied.valid || applied.vao != vao) {
        applied.vao = vao;
        glBindVertexArray(vao);
        ++stateChanges;
    }
}

}  // namespace lumora::gl
