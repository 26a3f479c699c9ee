#include "platform/MeshLoader.h"

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>

#include "files/GamePath.h"
#include "files/Ini.h"

namespace lumora {

namespace {

// Assimp keeps column-vector matrices; the file (and the game) hold their transpose.
Matrix FromAssimp(const aiMatrix4x4& a) {
    Matrix m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = a[j][i];
    return m;
}

std::string BareFileName(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A .x material: face colour (alpha included) as diffuse and ambient, power, specular,
// emissive and the texture file name.
MeshMaterial ConvertMaterial(const aiMaterial& src) {
    MeshMaterial out;
    aiColor4D c(1, 1, 1, 1);
    if (src.Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS) out.material.diffuse = {c.r, c.g, c.b, c.a};
    out.material.ambient = out.material.diffuse;
    aiColor4D s(0, 0, 0, 1);
    if (src.Get(AI_MATKEY_COLOR_SPECULAR, s) == AI_SUCCESS) out.material.specular = {s.r, s.g, s.b, 1};
    aiColor4D e(0, 0, 0, 1);
    if (src.Get(AI_MATKEY_COLOR_EMISSIVE, e) == AI_SUCCESS) out.material.emissive = {e.r, e.g, e.b, 1};
    float power = 0;
    if (src.Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS) out.material.power = power;
    aiString tex;
    if (src.GetTexture(aiTextureType_DIFFUSE, 0, &tex) == AI_SUCCESS)
        out.textureName = BareFileName(tex.C_Str());
    return out;
}

// The aiMeshes of one node (one per material of the file's mesh) become one Mesh with a
// subset per aiMesh.
bool ConvertNodeMeshes(const aiScene& scene, const aiNode& node, Mesh& out) {
    out.name = node.mName.C_Str();
    std::map<unsigned, uint32_t> materialSlot;  // scene material -> mesh material
    for (unsigned k = 0; k < node.mNumMeshes; ++k) {
        const aiMesh& am = *scene.mMeshes[node.mMeshes[k]];
        if (out.vertices.size() + am.mNumVertices > 65536) return false;
        auto slot = materialSlot.find(am.mMaterialIndex);
        if (slot == materialSlot.end()) {
            if (out.materials.size() >= kMaxMeshMaterials || am.mMaterialIndex >= scene.mNumMaterials)
                return false;
            slot = materialSlot.emplace(am.mMaterialIndex, static_cast<uint32_t>(out.materials.size())).first;
            out.materials.push_back(ConvertMaterial(*scene.mMaterials[am.mMaterialIndex]));
        }
        uint32_t base = static_cast<uint32_t>(out.vertices.size());
        for (unsigned v = 0; v < am.mNumVertices; ++v) {
            MeshVertex mv{};
            mv.x = am.mVertices[v].x;
            mv.y = am.mVertices[v].y;
            mv.z = am.mVertices[v].z;
            if (am.mNormals) {
                mv.nx = am.mNormals[v].x;
                mv.ny = am.mNormals[v].y;
                mv.nz = am.mNormals[v].z;
            }
            if (am.mTextureCoords[0]) {
                mv.u = am.mTextureCoords[0][v].x;
                mv.v = am.mTextureCoords[0][v].y;
            }
            out.vertices.push_back(mv);
        }
        MeshSubset subset;
        subset.material = slot->second;
        subset.firstIndex = static_cast<uint32_t>(out.indices.size());
        for (unsigned f = 0; f < am.mNumFaces; ++f) {
            const aiFace& face = am.mFaces[f];
            if (face.mNumIndices != 3) continue;  // points and lines are not drawn
            for (unsigned i = 0; i < 3; ++i)
                out.indices.push_back(static_cast<uint16_t>(base + face.mIndices[i]));
        }
        subset.indexCount = static_cast<uint32_t>(out.indices.size()) - subset.firstIndex;
        out.subsets.push_back(subset);
    }
    return true;
}

bool ConvertNode(const aiScene& scene, const aiNode& node, int parent, MeshFile& out) {
    MeshFrame frame;
    frame.name = node.mName.C_Str();
    frame.transform = FromAssimp(node.mTransformation);
    frame.parent = parent;
    int index = static_cast<int>(out.frames.size());
    if (node.mNumMeshes > 0) {
        Mesh mesh;
        if (!ConvertNodeMeshes(scene, node, mesh)) return false;
        frame.meshes.push_back(static_cast<uint32_t>(out.meshes.size()));
        out.meshes.push_back(std::move(mesh));
    }
    out.frames.push_back(std::move(frame));
    for (unsigned c = 0; c < node.mNumChildren; ++c)
        if (!ConvertNode(scene, *node.mChildren[c], index, out)) return false;
    return true;
}

// Assimp 5.2 gives a mesh that refers to a top-level material by name ("{ Red }" in its
// material list) the wrong material. In a text file each such reference is replaced by a
// copy of the material itself, which Assimp reads correctly. Binary files are left as
// they are.
std::string InlineMaterialReferences(const std::string& text) {
    if (text.size() < 16 || text.compare(0, 4, "xof ") != 0 || text.compare(8, 3, "txt") != 0)
        return text;
    std::map<std::string, std::string> materials;
    // Top-level "Material <name> { ... }" blocks.
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '{') ++depth;
        else if (c == '}') --depth;
        else if (depth == 0 && text.compare(i, 8, "Material") == 0 &&
                 (i == 0 || std::isspace(static_cast<unsigned char>(text[i - 1])))) {
            size_t open = text.find('{', i);
            if (open == std::string::npos) break;
            std::string name;
            std::istringstream(text.substr(i + 8, open - i - 8)) >> name;
            int d = 0;
            size_t end = open;
            for (; end < text.size(); ++end) {
                if (text[end] == '{') ++d;
                else if (text[end] == '}' && --d == 0) break;
            }
            if (end >= text.size()) break;
            if (!name.empty()) materials[name] = "Material " + text.substr(open, end - open + 1);
            i = end;
        }
    }
    if (materials.empty()) return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            size_t close = text.find_first_of("{}", i + 1);
            if (close != std::string::npos && text[close] == '}') {
                std::string name;
                std::istringstream(text.substr(i + 1, close - i - 1)) >> name;
                auto it = materials.find(name);
                if (it != materials.end() && !name.empty()) {
                    out += it->second;
                    i = close;
                    continue;
                }
            }
        }
        out += text[i];
    }
    return out;
}


// The importer itself, on bytes of a .x file. Only ever run inside the import process.
bool ImportMeshData(const std::string& file, MeshFile& out) {
    out.Clear();
    Assimp::Importer importer;
    // The .x importer turns the file right-handed; converting back gives the file's own
    // positions, winding and texture coordinates.
    const std::string data = InlineMaterialReferences(file);
    const aiScene* scene = importer.ReadFileFromMemory(
        data.data(), data.size(), aiProcess_ConvertToLeftHanded | aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                  aiProcess_GenSmoothNormals,
        "x");
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) return false;
    if (!ConvertNode(*scene, *scene->mRootNode, -1, out) || out.meshes.empty()) {
        out.Clear();
        return false;
    }
    return true;
}

// ---- The import process ----
// Assimp trusts the files it reads: crafted .x files make it abort, read wild memory or
// run away with memory. So the game never imports in its own process: a forked child
// imports the bytes under a memory and CPU limit and writes the geometry back through a
// pipe as plain numbers, which the game checks as it decodes them. A child that dies,
// overruns its time or writes anything malformed costs one mesh, never the game.

#if defined(__SANITIZE_ADDRESS__)
#define LUMORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMORA_ADDRESS_SANITIZER 1
#endif
#endif

constexpr rlim_t kImportCpuSeconds = 10;
constexpr int kImportWallMillis = 15000;
constexpr size_t kMaxMeshFileBytes = size_t{32} << 20;  // no game mesh comes near this
constexpr size_t kMaxMeshAnswerBytes = size_t{64} << 20;

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

#ifdef LUMORA_ADDRESS_SANITIZER
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
#endif

[[noreturn]] void RunImportChild(const std::string& file, int fd) {
    // A fault in the importer ends the import process quietly: the game's own handlers
    // (and a sanitizer's or fuzzer's) are not for it.
    for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP, SIGXCPU})
        std::signal(sig, SIG_DFL);
#ifdef LUMORA_ADDRESS_SANITIZER
    // A sanitizer's report ends the import process; what the sanitizer's host (the fuzzer)
    // would do on its death belongs to the game process.
    __sanitizer_set_death_callback(nullptr);
#endif
#ifndef LUMORA_ADDRESS_SANITIZER
    // The address sanitizer reserves terabytes of shadow memory, so the limit is only set
    // in ordinary builds.
    constexpr rlim_t kImportMemoryBytes = rlim_t{1} << 30;  // address space of the import process
    rlimit mem{kImportMemoryBytes, kImportMemoryBytes};
    setrlimit(RLIMIT_AS, &mem);
#endif
    rlimit cpu{kImportCpuSeconds, kImportCpuSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
    MeshFile mesh;
    int status = 1;
    if (ImportMeshData(file, mesh)) {
        const std::string bytes = EncodeMeshFile(mesh);
        if (WriteAll(fd, bytes.data(), bytes.size())) status = 0;
    }
    ::close(fd);
    _exit(status);  // no exit handlers: they belong to the game
}

// Reads the child's answer until it closes the pipe, at most limit bytes and until the
// deadline. False on overrun, timeout or read error.
bool ReadAnswer(int fd, std::string& out, size_t limit, int wallMillis) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(wallMillis);
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (out.size() + static_cast<size_t>(n) > limit) return false;
        out.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

bool LoadMeshFileFromMemory(const std::string& file, MeshFile& out) {
    out.Clear();
    if (file.empty() || file.size() > kMaxMeshFileBytes) return false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (child == 0) {
        ::close(fds[0]);
        RunImportChild(file, fds[1]);
    }
    ::close(fds[1]);
    std::string answer;
    const bool complete = ReadAnswer(fds[0], answer, kMaxMeshAnswerBytes, kImportWallMillis);
    ::close(fds[0]);
    if (!complete) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    if (!DecodeMeshFile(answer, out)) {
        out.Clear();
        return false;
    }
    return true;
}

bool LoadMeshFileFromPath(const std::string& path, MeshFile& out) {
    out.Clear();
    std::string data;
    if (!ini::ReadWholeFile(path, data, kMaxMeshFileBytes)) return false;
    return LoadMeshFileFromMemory(data, out);
}

bool LoadMeshFile(const std::string& gamePath, MeshFile& out) {
    return LoadMeshFileFromPath(ResolveGamePath(gamePath), out);
}

}  // namespace lumora
