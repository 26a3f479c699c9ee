/*
 * Keeps the colour and depth of a run of draws in an offscreen target, so they can be put back
 * into a frame without drawing the run again. BeginDrawing makes or reuses the target and clears
 * it, the caller draws, EndDrawing returns to the window, and Show copies a rectangle back under
 * the depth test. ProjectedRect and Union work out how large that rectangle must be. The target's
 * rows run top first and the window's bottom first, so Show's shader flips them.
 */
#include "platform/GlStillRun.h"

#include <algorithm>
#include <cmath>

#include "platform/GlPrograms.h"

namespace lumora::gl {

namespace {

// The rectangle comes in as (x0, y0, x1, y1) in picture pixels and becomes a strip of two
// triangles over exactly those pixels. A pixel's kept colour and depth are read where the
// pixel lies in the window; a pixel the run never drew (far depth) is left as it is.
const char* kShowVertex = R"(
uniform vec4 uRect;      // x0, y0, x1, y1 in normalised device coordinates
void main() {
    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    gl_Position = vec4(mix(uRect.xy, uRect.zw, corner), 0.0, 1.0);
}
)";

// With a framebuffer 600 high uTop is 599, so the window's bottom row 0 reads kept row 599. Depth
// 1.0 is the cleared value and marks pixels the run never drew. Writing gl_FragDepth makes the
// depth test use the kept depth and not that of the flat strip.
const char* kShowFragment = R"(
uniform sampler2D uColour;
uniform sampler2D uDepth;
uniform int uTop;        // the framebuffer's height less one: the kept rows run from its top
out vec4 fragColour;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    p.y = uTop - p.y;
    float z = texelFetch(uDepth, p, 0).r;
    if (z >= 1.0) discard;
    fragColour = texelFetch(uColour, p, 0);
    gl_FragDepth = z;
}
)";

}  // namespace

PictureRect ProjectedRect(const DeviceState& s, const float lo[3], const float hi[3], int width,
                          int height) {
    const PictureRect whole{0, 0, width, height};
    const Matrix m = s.world * s.view * s.projection;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    // The three bits of corner choose lo or hi per axis: corner 5 takes hi x, lo y and hi z. With
    // all eight corners in front of the eye, their projections enclose everything inside the box.
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p{(corner & 1) ? hi[0] : lo[0], (corner & 2) ? hi[1] : lo[1],
                     (corner & 4) ? hi[2] : lo[2]};
        float c[4];
        TransformPoint(m, p, c);
        // Written as a negated comparison so that a NaN w also ends here.
        if (!(c[3] > 1e-4f)) return whole;  // at or behind the eye: no bound from the corners
        // Maps -1..1 to pixels: 0.5 in a picture 800 wide becomes 0.75 * 800 = 600.
        const float x = (c[0] / c[3] * 0.5f + 0.5f) * static_cast<float>(width);
        const float y = (c[1] / c[3] * 0.5f + 0.5f) * static_cast<float>(height);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY))
        return whole;
    // Clamps before the cast, because converting a float outside int's range is undefined.
    auto clampTo = [](float v, int top) {
        return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(top)));
    };
    // The far edges are exclusive: x from 10.4 to 20.3 becomes 8 to 23. A box wholly to the left
    // clamps to 0 on both sides and comes out empty.
    return {clampTo(std::floor(minX) - 2, width), clampTo(std::floor(minY) - 2, height),
            clampTo(std::ceil(maxX) + 2, width), clampTo(std::ceil(maxY) + 2, height)};
}

PictureRect Union(const PictureRect& a, const PictureRect& b) {
    // An empty rectangle must not take part, or its corner, often (0, 0), would stretch the
    // result.
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// This makes GL calls, so the context must still be current when an object that holds a target is
// destroyed.
KeptPicture::~KeptPicture() { Release(); }

void KeptPicture::Release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colour_) glDeleteTextures(1, &colour_);
    if (depth_) glDeleteTextures(1, &depth_);
    if (program_) glDeleteProgram(program_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    // Zeroed names make a second Release harmless and let BeginDrawing build everything afresh.
    fbo_ = colour_ = depth_ = program_ = vao_ = 0;
    width_ = height_ = 0;
}

bool KeptPicture::MakeProgram() {
    const GLuint id = LinkShaders("", kShowVertex, kShowFragment);
    if (!id) return false;
    program_ = id;
    glUseProgram(id);
    // Sampler units are stored in the program, so setting them once is enough; they must match the
    // units Show binds. This program stays in use afterwards, so the caller has to select its own
    // before drawing.
    glUniform1i(glGetUniformLocation(id, "uColour"), 0);
    glUniform1i(glGetUniformLocation(id, "uDepth"), 1);
    rectLocation_ = glGetUniformLocation(id, "uRect");
    topLocation_ = glGetUniformLocation(id, "uTop");
    // The corners come from gl_VertexID, but a core context still refuses to draw without a vertex
    // array, so an empty one is kept.
    glGenVertexArrays(1, &vao_);
    return true;
}

bool KeptPicture::BeginDrawing(int left, int top, int pictureWidth, int pictureHeight) {
    if (!program_ && !MakeProgram()) return false;
    // The margin left of and above the picture is part of the target: left 100 and a picture 640
    // wide make it 740 wide.
    const int width = left + pictureWidth, height = top + pictureHeight;
    if (!fbo_ || width != width_ || height != height_) {
        if (!colour_) glGenTextures(1, &colour_);
        if (!depth_) glGenTextures(1, &depth_);
        // Making or resizing the target changes the texture bound on the active unit, so a cached
        // binding no longer holds.
        glBindTexture(GL_TEXTURE_2D, colour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps; without this limit the one-level texture
        // would be incomplete and could not be read.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, depth_);
        // The window's depth buffer is 24-bit with stencil: the same here, so that depths
        // kept and put back compare equal where the frame's own would.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, width, height, 0, GL_DEPTH_STENCIL,
                     GL_UNSIGNED_INT_24_8, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        if (!fbo_) glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
        width_ = width;
        height_ = height;
        // Release drops the program as well as the target, so the next call starts from nothing.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            Release();
            return false;
        }
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    }
    glViewport(left, top, pictureWidth, pictureHeight);
    // glClear obeys the depth mask; with depth writes off the old depths would survive.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

void KeptPicture::EndDrawing(int viewportX, int viewportY, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(viewportX, viewportY, width, height);
}

void KeptPicture::Show(const PictureRect& rect, int width, int height, int framebufferHeight,
                       GLenum func, bool writeDepth) {
    if (!fbo_ || rect.Empty()) return;
    glUseProgram(program_);
    // These coordinates are relative to the viewport, which must lie on the picture as EndDrawing
    // leaves it. Pixel 200 of 800 gives 0.25 * 2 - 1 = -0.5.
    auto ndc = [](int v, int size) { return static_cast<float>(v) / static_cast<float>(size) * 2.0f - 1.0f; };
    glUniform4f(rectLocation_, ndc(rect.x0, width), ndc(rect.y0, height), ndc(rect.x1, width),
                ndc(rect.y1, height));
    glUniform1i(topLocation_, framebufferHeight - 1);
    glBindVertexArray(vao_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, depth_);
    // Unit 0 comes last so that it is the active one on return.
    glActiveTexture(GL_TEXTURE0);
    // A bound sampler object overrides the texture's own parameters, so it is taken off.
    glBindSampler(0, 0);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(func);
    glDepthMask(writeDepth ? GL_TRUE : GL_FALSE);
    // The kept colour replaces the frame's and must not be mixed with it. The strip winds
    // counterclockwise, which is back-facing once ApplyRenderStates has set GL_CW, so culling
    // could remove it.
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace lumora::gl
