// Mesh loading as the game calls it: the first byte picks the way in. Even: the input is a
// .x file, imported in the import process and handed back. Odd: the input is an answer of
// the import process, decoded as the game decodes it (the import process runs on a file the
// game does not trust, so its answer is not trusted either).
#include <string>

#include "device/MeshFile.h"
#include "platform/MeshLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    lumora::MeshFile mesh;
    if (data[0] % 2 == 0) {
        lumora::LoadMeshFileFromMemory(bytes, mesh);
    } else if (lumora::DecodeMeshFile(bytes, mesh)) {
        // A decoded mesh is one every draw can walk: re-encoding gives the same bytes.
        if (lumora::EncodeMeshFile(mesh) != bytes) std::abort();
        for (size_t f = 0; f < mesh.frames.size(); ++f) mesh.FrameToRoot(f);
    }
    return 0;
}
