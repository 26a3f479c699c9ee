// Loads a DirectX .x mesh file (text or binary) into the game's MeshFile with Assimp.
// Assimp runs in a forked import process with a memory, CPU and wall-clock limit and hands
// the geometry back as checked bytes, so no mesh file can crash, hang or exhaust the game:
// such a file only fails to load.
#pragma once

#include <string>

#include "device/MeshFile.h"

namespace lumora {

// gamePath is the game's name of the file ("Graphics\\glass.x"), resolved through the game
// folder. Vertices, winding, texture coordinates and frame matrices come out as the file
// holds them, in the left-handed Direct3D manner. On failure out is left empty and false
// is returned; a mesh with more than 65536 vertices or more than 16 materials fails.
bool LoadMeshFile(const std::string& gamePath, MeshFile& out);

// Same, from a real path on disk (no game-folder lookup).
bool LoadMeshFileFromPath(const std::string& path, MeshFile& out);

// Same, from the bytes of a file.
bool LoadMeshFileFromMemory(const std::string& file, MeshFile& out);

}  // namespace lumora
