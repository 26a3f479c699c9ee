// The GL state cache of the device: the depth, blend, cull and sampler state, the texture
// and the vertex array it last issued, so that a draw sends only what changed. Each call
// below sends its part of a draw's state where it differs from what `applied` holds (all of
// it while `applied` is not valid) and counts each GL call in stateChanges; it leaves
// `applied.valid` as it was, for the device sets it once the whole draw state is sent.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

#include "device/DeviceState.h"

namespace lumora::gl {

// The GL state the device last issued, to skip calls that would change nothing.
struct AppliedState {
    bool valid = false;
    bool depthTest = false, depthWrite = false, blend = false, cull = false;
    GLenum depthFunc = 0, src = 0, dst = 0, cullFace = 0;
    GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
    GLuint texture = 0;
    GLuint vao = 0;
};

// The GL depth function of a Direct3D-style compare value (less-or-equal when unknown).
GLenum CompareToGl(uint32_t compare);
void ApplyRenderStates(const DeviceState& s, AppliedState& applied, uint64_t& stateChanges);
void ApplySamplerStates(const DeviceState& s, GLuint sampler, AppliedState& applied,
                        uint64_t& stateChanges);
void BindTexture(GLuint id, AppliedState& applied, uint64_t& stateChanges);
void BindVertexArray(GLuint vao, AppliedState& applied, uint64_t& stateChanges);

}  // namespace lumora::gl
