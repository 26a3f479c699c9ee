/*
 * Lays out vertex and index storage as two GL buffers filled front to back, read through one
 * vertex array per layout. Create makes the names, Allocate gives them storage, and Append then
 * places data at aligned offsets that the caller turns into a base vertex and an index offset. The
 * used counts carry the fill position between calls, and only Allocate sets them back to zero.
 */
#include "platform/GlBuffers.h"

namespace lumora::gl {

void BufferPair::Create(GLsizeiptr vertexBytes, GLsizeiptr indexBytes, GLenum usage) {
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
    // GL_BGRA reads a little-endian 0xAARRGGBB colour as red, green, blue, alpha; GL requires
    // normalised unsigned bytes with it.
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

void BufferPair::Allocate(GLsizeiptr vertexBytes, GLsizeiptr indexBytes, GLenum usage) {
    vertexCapacity = vertexBytes;
    indexCapacity = indexBytes;
    vertexUsed = indexUsed = 0;
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The buffer name stays the same, so the vertex arrays set up in Create remain valid after new
    // storage.
    glBufferData(GL_ARRAY_BUFFER, vertexCapacity, nullptr, usage);
    // The element array binding belongs to the bound vertex array; this target leaves that
    // untouched.
    glBindBuffer(GL_COPY_WRITE_BUFFER, ebo);
    glBufferData(GL_COPY_WRITE_BUFFER, indexCapacity, nullptr, usage);
}

bool BufferPair::Fits(GLsizeiptr vertexBytes, GLsizeiptr indexBytes) const {
    // Counts the alignment gap too: with 100 bytes used, the next vertices start at 192, base
    // vertex 8 at stride 24 or 6 at stride 32.
    return AlignUp(vertexUsed, kVertexAlign) + vertexBytes <= vertexCapacity &&
           AlignUp(indexUsed, 4) + indexBytes <= indexCapacity;
}

// Checks no capacity itself, so Fits or a large enough Allocate must come first.
void BufferPair::Append(const void* vertices, GLsizeiptr vertexBytes, const uint16_t* indices,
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

void BufferPair::Destroy() {
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ebo);
    glDeleteVertexArrays(3, vao);
}

}  // namespace lumora::gl
