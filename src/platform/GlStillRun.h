// The kept picture of a still run (see RenderDevice::BeginStillRun): the colour and depth the
// run's draws left in a target that reaches from the framebuffer's top-left corner to the
// picture's far corner, drawn with the origin at the top and the picture where it lies in the
// window, so that the software rasteriser works on the very coordinates it has in the window
// and the target's rows run as the window's are stored; and the program that puts them back
// into the frame over the part of the picture the run covers, depth tested as the draws
// themselves would have been. Needs a current GL 3.3 core context.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "device/DeviceState.h"

namespace lumora::gl {

// A part of the picture in GL's pixel order (x from the left, y from the bottom).
struct PictureRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) x [y0, y1)
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// Where a mesh whose points lie within [lo, hi] can land in a picture of width x height once
// transformed by world, view and projection (row vectors), with a two-pixel margin; the whole
// picture when a corner lies at or behind the eye.
PictureRect ProjectedRect(const DeviceState& s, const float lo[3], const float hi[3], int width,
                          int height);
PictureRect Union(const PictureRect& a, const PictureRect& b);

class KeptPicture {
public:
    ~KeptPicture();
    // The target bound for drawing into, cleared to no colour and the far depth, with the
    // viewport on the picture of width x height whose top-left pixel lies at (left, top) from
    // the framebuffer's top-left; the caller draws with the clip origin at the top. False when
    // GL refuses the target.
    bool BeginDrawing(int left, int top, int width, int height);
    // The frame's framebuffer back, with its viewport on the picture at (x, y) from the
    // bottom-left of the framebuffer.
    void EndDrawing(int viewportX, int viewportY, int width, int height);
    // Puts the kept colour and depth of rect (of the width x height picture) back into the
    // frame, where the kept depth is nearer than the far plane and passes the frame's depth
    // test (func; depth written when writeDepth). framebufferHeight: the window's, whose rows
    // the target's follow. Changes the program, vertex array, textures of units 0 and 1,
    // sampler of unit 0 and depth, blend and cull state: the caller sends its own again.
    void Show(const PictureRect& rect, int width, int height, int framebufferHeight, GLenum func,
              bool writeDepth);
    void Release();

private:
    bool MakeProgram();
    GLuint fbo_ = 0, colour_ = 0, depth_ = 0, program_ = 0, vao_ = 0;
    GLint rectLocation_ = -1, topLocation_ = -1;
    int width_ = 0, height_ = 0;
};

}  // namespace lumora::gl
