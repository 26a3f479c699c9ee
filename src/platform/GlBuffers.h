// The GL buffers of the device: vertex and index storage with the vertex arrays of the three
// vertex layouts, and where static geometry kept on the GL side lies. Needs a current GL 3.3
// core context.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

#include "device/RenderDevice.h"

namespace lumora::gl {

// Vertex offsets in the shared buffers are kept at multiples of both strides (24 and 32), so
// that a base vertex reaches them.
constexpr GLsizeiptr kVertexAlign = 96;
constexpr GLsizeiptr kStreamVertexBytes = 1 << 20, kStreamIndexBytes = 256 << 10;
constexpr GLsizeiptr kStaticVertexBytes = 1 << 20, kStaticIndexBytes = 256 << 10;
// Geometry larger than this is never kept on the GL side; it streams like changing vertices.
constexpr GLsizeiptr kLargestStatic = 16 << 20;

inline GLsizeiptr AlignUp(GLsizeiptr n, GLsizeiptr to) { return (n + to - 1) / to * to; }

inline int LayoutIndex(VertexLayout layout) {
    return layout == VertexLayout::SceneQuad ? 0 : layout == VertexLayout::Mesh ? 1 : 2;
}
inline GLsizeiptr Stride(int layout) { return layout == 0 ? 24 : 32; }

// One of the two places vertices and indices go: a streaming pair refilled every frame, or
// the pair that keeps static geometry.
struct BufferPair {
    GLuint vbo = 0, ebo = 0, vao[3] = {};
    GLsizeiptr vertexCapacity = 0, indexCapacity = 0;
    GLsizeiptr vertexUsed = 0, indexUsed = 0;

    void Create(GLsizeiptr vertexBytes, GLsizeiptr indexBytes, GLenum usage);
    // New storage for both buffers (what was in them is gone), nothing used.
    void Allocate(GLsizeiptr vertexBytes, GLsizeiptr indexBytes, GLenum usage);
    bool Fits(GLsizeiptr vertexBytes, GLsizeiptr indexBytes) const;
    // Copies the data in at the next free offsets, which it returns.
    void Append(const void* vertices, GLsizeiptr vertexBytes, const uint16_t* indices,
                GLsizeiptr indexBytes, GLintptr& vertexOffset, GLintptr& indexOffset);
    void Destroy();
};

// Static geometry the GL side holds: where it came from and where it lies.
struct StaticEntry {
    const void* vertices = nullptr;
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
    int layout = 0;
    GLintptr vertexOffset = 0, indexOffset = 0;
};

}  // namespace lumora::gl
