// The 3D objects as text .x files: the glass (the well's walls and floor with a translucent
// back pane behind the 12 x 20 cells), the two bonus objects and the 35 cell meshes (five
// looks in seven colours, each one unit across), with normals, texture coordinates and
// materials naming the BMP/TGA textures made here too.
//
// Geometry is built in Direct3D's left-handed terms: a triangle faces the viewer when its
// corners run clockwise as seen, i.e. when cross(b - a, c - a) points along its outward
// normal. The cells are symmetric under a half turn about x, since the game shows the next
// piece and the entering piece turned that way.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Assets.h"
#include "Image.h"
#include "Output.h"

namespace assetgen {

namespace {

constexpr float kPi = 3.14159265358979f;

struct V3 {
    float x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Normalize(V3 a) {
    float l = std::sqrt(Dot(a, a));
    return l > 0 ? a * (1 / l) : a;
}

struct Vertex {
    V3 p, n;
    float u = 0, v = 0;
};

struct MaterialDef {
    Rgba face;          // diffuse (and ambient) with alpha
    float power = 20;
    Rgba specular{0, 0, 0, 1};
    Rgba emissive{0, 0, 0, 1};
    std::string texture;  // bare file name, "" for none
};

struct MeshData {
    std::string name;
    std::vector<Vertex> vertices;
    std::vector<std::array<int, 3>> faces;
    std::vector<int> faceMaterial;
    std::vector<MaterialDef> materials;
    int current = 0;  // material of faces added next

    int Add(const Vertex& v) {
        vertices.push_back(v);
        return static_cast<int>(vertices.size()) - 1;
    }
    // A triangle, turned so that it faces along `outward`.
    void Tri(int a, int b, int c, V3 outward) {
        V3 n = Cross(vertices[b].p - vertices[a].p, vertices[c].p - vertices[a].p);
        if (Dot(n, outward) < 0) std::swap(b, c);
        faces.push_back({a, b, c});
        faceMaterial.push_back(current);
    }
};

// Planar texture coordinates: the two axes across the normal's largest component.
void PlanarUv(Vertex& v, V3 n, float scale) {
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (az >= ax && az >= ay) {
        v.u = 0.5f + v.p.x * scale;
        v.v = 0.5f - v.p.y * scale;
    } else if (ax >= ay) {
        v.u = 0.5f + v.p.z * scale;
        v.v = 0.5f - v.p.y * scale;
    } else {
        v.u = 0.5f + v.p.x * scale;
        v.v = 0.5f + v.p.z * scale;
    }
}

// A flat convex polygon (corners in any order) with its own vertices and normal n.
void ConvexFace(MeshData& m, std::vector<V3> pts, V3 n, float uvScale) {
    V3 c{};
    for (const V3& p : pts) c = c + p;
    c = c * (1.0f / pts.size());
    V3 t = Normalize(pts[0] - c), b = Cross(n, t);
    std::sort(pts.begin(), pts.end(), [&](V3 p, V3 q) {
        return std::atan2(Dot(p - c, b), Dot(p - c, t)) < std::atan2(Dot(q - c, b), Dot(q - c, t));
    });
    std::vector<int> idx;
    for (const V3& p : pts) {
        Vertex v{p, n};
        PlanarUv(v, n, uvScale);
        idx.push_back(m.Add(v));
    }
    for (size_t i = 1; i + 1 < idx.size(); ++i) m.Tri(idx[0], idx[i], idx[i + 1], n);
}

// A box with chamfered edges and corners: centre c, half sizes h, chamfer b.
void ChamferBox(MeshData& m, V3 c, V3 h, float b, float uvScale) {
    const float s[2] = {-1, 1};
    auto P = [&](float x, float y, float z) { return c + V3{x, y, z}; };
    V3 in{h.x - b, h.y - b, h.z - b};
    for (int axis = 0; axis < 3; ++axis)
        for (float sg : s) {
            std::vector<V3> pts;
            for (float a : s)
                for (float d : s) {
                    if (axis == 0) pts.push_back(P(sg * h.x, a * in.y, d * in.z));
                    if (axis == 1) pts.push_back(P(a * in.x, sg * h.y, d * in.z));
                    if (axis == 2) pts.push_back(P(a * in.x, d * in.y, sg * h.z));
                }
            V3 n{axis == 0 ? sg : 0, axis == 1 ? sg : 0, axis == 2 ? sg : 0};
            ConvexFace(m, pts, n, uvScale);
        }
    if (b <= 0) return;
    // Edges: for each pair of axes and signs.
    for (int a1 = 0; a1 < 3; ++a1)
        for (int a2 = a1 + 1; a2 < 3; ++a2) {
            int a3 = 3 - a1 - a2;
            for (float s1 : s)
                for (float s2 : s) {
                    std::vector<V3> pts;
                    for (float s3 : s) {
                        float full[3] = {h.x, h.y, h.z}, inner[3] = {in.x, in.y, in.z};
                        float p1[3], p2[3];
                        p1[a1] = s1 * full[a1];
                        p1[a2] = s2 * inner[a2];
                        p1[a3] = s3 * inner[a3];
                        p2[a1] = s1 * inner[a1];
                        p2[a2] = s2 * full[a2];
                        p2[a3] = s3 * inner[a3];
                        pts.push_back(P(p1[0], p1[1], p1[2]));
                        pts.push_back(P(p2[0], p2[1], p2[2]));
                    }
                    float nn[3] = {0, 0, 0};
                    nn[a1] = s1;
                    nn[a2] = s2;
                    ConvexFace(m, pts, Normalize({nn[0], nn[1], nn[2]}), uvScale);
                }
        }
    for (float sx : s)
        for (float sy : s)
            for (float sz : s) {
                std::vector<V3> pts = {P(sx * h.x, sy * in.y, sz * in.z), P(sx * in.x, sy * h.y, sz * in.z),
                                       P(sx * in.x, sy * in.y, sz * h.z)};
                ConvexFace(m, pts, Normalize({sx, sy, sz}), uvScale);
            }
}

// A smooth closed surface from the six faces of a cube, each a grid over the same steps:
// surface(d) gives the point and normal for a direction d on the unit cube. The steps run
// from -1 to 1 across a face (the tangent of the angle from its centre, so equal steps of
// angle spread the rows evenly over a round surface); a face's texture coordinates follow
// the angle, so a coarser or uneven grid keeps the picture where it was.
template <typename Surface>
void CubeSphere(MeshData& m, const std::vector<float>& steps, Surface surface) {
    const int n = static_cast<int>(steps.size()) - 1;
    auto uv = [](float step) { return 0.5f + 2.0f / kPi * std::atan(step); };
    for (int axis = 0; axis < 3; ++axis)
        for (int sg = -1; sg <= 1; sg += 2) {
            int base = static_cast<int>(m.vertices.size());
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    const float a = steps[i], b = steps[j];
                    V3 d = axis == 0 ? V3{static_cast<float>(sg), b, a}
                                     : axis == 1 ? V3{a, static_cast<float>(sg), b} : V3{a, b, static_cast<float>(sg)};
                    Vertex v;
                    surface(Normalize(d), v.p, v.n);
                    v.u = uv(a);
                    v.v = uv(b);
                    m.Add(v);
                }
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    int k = base + j * (n + 1) + i;
                    V3 out = m.vertices[k].n + m.vertices[k + n + 2].n;
                    m.Tri(k, k + 1, k + n + 2, out);
                    m.Tri(k, k + n + 2, k + n + 1, out);
                }
        }
}

// n equal steps of angle across a face.
std::vector<float> EvenSteps(int n) {
    std::vector<float> steps;
    for (int i = 0; i <= n; ++i) steps.push_back(std::tan((-1 + 2.0f * i / n) * kPi / 4));
    return steps;
}

// ---- .x text writer ---------------------------------------------------------------------

std::string F(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.6f", static_cast<double>(v == 0 ? 0.0f : v));
    return b;
}

void WriteMesh(std::string& s, const MeshData& m) {
    s += "Frame " + m.name + " {\n";
    s += "  FrameTransformMatrix {\n    1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,"
         "0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000;;\n  }\n";
    s += "  Mesh " + m.name + "Mesh {\n    " + std::to_string(m.vertices.size()) + ";\n";
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        const V3& p = m.vertices[i].p;
        s += "    " + F(p.x) + ";" + F(p.y) + ";" + F(p.z) + ";" + (i + 1 < m.vertices.size() ? "," : ";") + "\n";
    }
    auto faceList = [&](std::string& out) {
        out += "    " + std::to_string(m.faces.size()) + ";\n";
        for (size_t i = 0; i < m.faces.size(); ++i) {
            const auto& f = m.faces[i];
            out += "    3;" + std::to_string(f[0]) + "," + std::to_string(f[1]) + "," + std::to_string(f[2]) + ";" +
                   (i + 1 < m.faces.size() ? "," : ";") + "\n";
        }
    };
    faceList(s);
    s += "    MeshNormals {\n    " + std::to_string(m.vertices.size()) + ";\n";
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        const V3& n = m.vertices[i].n;
        s += "    " + F(n.x) + ";" + F(n.y) + ";" + F(n.z) + ";" + (i + 1 < m.vertices.size() ? "," : ";") + "\n";
    }
    faceList(s);
    s += "    }\n    MeshTextureCoords {\n    " + std::to_string(m.vertices.size()) + ";\n";
    for (size_t i = 0; i < m.vertices.size(); ++i)
        s += "    " + F(m.vertices[i].u) + ";" + F(m.vertices[i].v) + ";" + (i + 1 < m.vertices.size() ? "," : ";") + "\n";
    s += "    }\n    MeshMaterialList {\n    " + std::to_string(m.materials.size()) + ";\n    " +
         std::to_string(m.faces.size()) + ";\n";
    for (size_t i = 0; i < m.faceMaterial.size(); ++i)
        s += "    " + std::to_string(m.faceMaterial[i]) + (i + 1 < m.faceMaterial.size() ? ",\n" : ";;\n");
    for (size_t i = 0; i < m.materials.size(); ++i) {
        const MaterialDef& d = m.materials[i];
        s += "      Material " + m.name + "Mat" + std::to_string(i) + " {\n";
        s += "        " + F(d.face.r) + ";" + F(d.face.g) + ";" + F(d.face.b) + ";" + F(d.face.a) + ";;\n";
        s += "        " + F(d.power) + ";\n";
        s += "        " + F(d.specular.r) + ";" + F(d.specular.g) + ";" + F(d.specular.b) + ";;\n";
        s += "        " + F(d.emissive.r) + ";" + F(d.emissive.g) + ";" + F(d.emissive.b) + ";;\n";
        if (!d.texture.empty()) s += "        TextureFilename {\n          \"" + d.texture + "\";\n        }\n";
        s += "      }\n";
    }
    s += "    }\n  }\n}\n";
}

bool SaveX(const std::string& path, const std::vector<MeshData>& meshes) {
    std::string s = "xof 0303txt 0032\n";
    for (const MeshData& m : meshes) WriteMesh(s, m);
    return WriteText(path, s);
}

// Applies a rotation to every vertex (positions and normals alike).
template <typename Fn>
void Transform(MeshData& m, Fn fn) {
    for (Vertex& v : m.vertices) {
        v.p = fn(v.p);
        v.n = fn(v.n);
    }
}

// ---- Cells ------------------------------------------------------------------------------

const Rgba kCellColours[7] = {
    {0.92f, 0.12f, 0.14f, 1},  // red
    {1.00f, 0.52f, 0.08f, 1},  // orange
    {1.00f, 0.88f, 0.15f, 1},  // yellow
    {0.18f, 0.78f, 0.22f, 1},  // green
    {0.15f, 0.82f, 0.95f, 1},  // cyan
    {0.18f, 0.32f, 1.00f, 1},  // blue
    {0.68f, 0.25f, 0.95f, 1},  // violet
};

MeshData BevelCell() {
    MeshData m;
    ChamferBox(m, {}, {0.5f, 0.5f, 0.5f}, 0.1f, 1.0f);
    return m;
}

// A gem cut on both sides: an octagonal table front and back, crowns down to a girdle band.
MeshData GemCell() {
    MeshData m;
    const int k = 8;
    const float rOuter = 0.5f / std::cos(kPi / k), rTable = 0.27f, zTable = 0.5f, zGirdle = 0.1f;
    auto ring = [&](float r, float z) {
        std::vector<V3> p;
        for (int i = 0; i < k; ++i) {
            float a = kPi / k + 2 * kPi * i / k;
            p.push_back({r * std::cos(a), r * std::sin(a), z});
        }
        return p;
    };
    for (float side : {-1.0f, 1.0f}) {
        std::vector<V3> table = ring(rTable, side * zTable), girdle = ring(rOuter, side * zGirdle);
        ConvexFace(m, table, {0, 0, side}, 1.0f);
        for (int i = 0; i < k; ++i) {
            int j = (i + 1) % k;
            std::vector<V3> q = {table[i], table[j], girdle[j], girdle[i]};
            V3 n = Normalize(Cross(q[1] - q[0], q[2] - q[0]));
            V3 mid = (q[0] + q[2]) * 0.5f;
            if (Dot(n, mid) < 0) n = n * -1;
            ConvexFace(m, q, n, 1.0f);
        }
    }
    std::vector<V3> front = ring(rOuter, -zGirdle), back = ring(rOuter, zGirdle);
    for (int i = 0; i < k; ++i) {
        int j = (i + 1) % k;
        float a = 2 * kPi * (i + 1) / k;
        ConvexFace(m, {front[i], front[j], back[j], back[i]}, {std::cos(a), std::sin(a), 0}, 1.0f);
    }
    return m;
}

// The jelly block's steps: six across a face where ten used to be (432 triangles, not 1,200),
// one at the middle so the outline seen from the front stays round, and those at 36 degrees
// from the middle kept from the even grid: the highlight runs along the rim there, and the
// vertex lighting only shows it at a vertex.
std::vector<float> JellySteps() { return {-1, -0.72654f, -0.4f, 0, 0.4f, 0.72654f, 1}; }

// A soft rounded block: the superellipsoid |x|^5 + |y|^5 + |z|^5 = 0.5^5.
MeshData JellyCell() {
    MeshData m;
    const float e = 5.0f;
    CubeSphere(m, JellySteps(), [&](V3 d, V3& p, V3& n) {
        float s = std::pow(std::pow(std::fabs(d.x), e) + std::pow(std::fabs(d.y), e) + std::pow(std::fabs(d.z), e), 1 / e);
        p = d * (0.5f / s);
        auto g = [&](float c) { return (c < 0 ? -1.0f : 1.0f) * std::pow(std::fabs(c), e - 1); };
        n = Normalize({g(p.x), g(p.y), g(p.z)});
    });
    return m;
}

MeshData OrbCell() {
    MeshData m;
    CubeSphere(m, EvenSteps(9), [](V3 d, V3& p, V3& n) {
        p = d * 0.5f;
        n = d;
    });
    return m;
}

// ---- Textures of the meshes -------------------------------------------------------------

Image BevelTexture() {
    Image img(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float u = (x + 0.5f) / 128 - 0.5f, v = (y + 0.5f) / 128 - 0.5f;
            float edge = 0.5f - std::max(std::fabs(u), std::fabs(v));
            float k = 0.86f + 0.14f * (0.5f - v);                  // lighter towards the top
            k *= 1.0f - 0.25f * Smooth(0.14f, 0.1f, edge) * Smooth(0.06f, 0.1f, edge);  // an inset groove
            k = std::min(1.0f, k + 0.15f * Smooth(0.05f, 0.0f, edge));                  // bright rim
            img.At(x, y) = {k, k, k, 1};
        }
    return img;
}

Image GemTexture() {
    Image img(128, 128);
    Rng rng(71);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float u = (x + 0.5f) / 128 - 0.5f, v = (y + 0.5f) / 128 - 0.5f;
            float r = std::sqrt(u * u + v * v);
            float k = 0.75f + 0.25f * std::cos(r * 18) * (1 - r);
            img.At(x, y) = {k, k, k, 1};
        }
    for (int i = 0; i < 14; ++i) img.Glow(rng.Range(10, 118), rng.Range(10, 118), 1.5f, {1, 1, 1, 1}, 0.6f, false);
    return img;
}

Image JellyTexture() {
    Image img(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float u = (x + 0.5f) / 128 - 0.5f, v = (y + 0.5f) / 128 - 0.5f;
            float k = 0.72f + 0.28f * (1 - Clamp01(std::sqrt(u * u + v * v) * 1.6f));
            float hx = u + 0.2f, hy = v + 0.2f;
            k += 0.35f * std::exp(-(hx * hx + hy * hy) / 0.006f);
            img.At(x, y) = {std::min(k, 1.0f), std::min(k, 1.0f), std::min(k, 1.0f), 1};
        }
    return img;
}

Image OrbTexture() {
    Image img(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float u = x / 128.0f, v = y / 128.0f;
            float swirl = std::sin(2 * kPi * (u + v) * 2 + 1.5f * std::sin(2 * kPi * v * 2));
            float k = 0.8f + 0.2f * swirl * swirl;
            img.At(x, y) = {k, k, k, 1};
        }
    return img;
}

// The glass cell's faces: tinted glass that stays see-through in the middle, thickening
// towards the bevels and a bright, nearly solid rim, with a faint diagonal sheen, so a cell
// reads clearly in its colour on the dark backgrounds.
Image GlassCellTexture() {
    Image img(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float u = (x + 0.5f) / 128 - 0.5f, v = (y + 0.5f) / 128 - 0.5f;
            float edge = 0.5f - std::max(std::fabs(u), std::fabs(v));
            float bevel = Smooth(0.2f, 0.08f, edge);  // the flat face's border and the chamfers
            float rim = Smooth(0.035f, 0.0f, edge);    // the outermost line
            float d = u + v + 0.18f;
            float sheen = std::exp(-d * d / 0.004f);
            float a = std::min(1.0f, 0.6f + 0.3f * bevel + 0.1f * rim + 0.12f * sheen);
            float k = std::min(1.0f, 0.88f + 0.06f * bevel + 0.06f * rim + 0.1f * sheen);
            img.At(x, y) = {k, k, k, a};
        }
    return img;
}

Image FrameTexture() {
    Image img(128, 128);
    Rng rng(81);
    std::vector<float> rows(128);
    for (float& r : rows) r = rng.Unit();
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Brushed metal: streaks along v.
            float k = 0.78f + 0.12f * rows[x] + 0.1f * rows[(x * 7 + 3) % 128];
            img.At(x, y) = {k, k, k, 1};
        }
    return img;
}

// One cell of the back pane; the pane repeats it 12 x 20 times.
Image BackPaneTexture() {
    Image img(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float dx = std::min(x + 0.5f, 64 - x - 0.5f), dy = std::min(y + 0.5f, 64 - y - 0.5f);
            float line = std::exp(-std::min(dx, dy) * std::min(dx, dy) / 2.0f);
            float k = 0.45f + 0.55f * line;
            img.At(x, y) = {k, k, k, 0.55f + 0.45f * line};
        }
    return img;
}

Image GoldTexture() {
    Image img(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float v = y / 128.0f, u = x / 128.0f;
            float k = 0.8f + 0.2f * std::sin(2 * kPi * (u * 3 + v * 2));
            img.At(x, y) = {k, k * 0.95f, k * 0.85f, 1};
        }
    return img;
}

// ---- Glass and bonus objects ------------------------------------------------------------

// The game places the glass with RotX(-pi/2) . RotY(pi) . T(0, -0.5, 22); these build it in
// world terms and turn it back into the file's frame.
V3 GlassFromWorld(V3 w) { return {-w.x, w.z - 22.0f, w.y + 0.5f}; }
V3 GlassDirFromWorld(V3 w) { return {-w.x, w.z, w.y}; }
// The bonus objects stand with RotX(-pi/2) before they spin: world y is the file's z.
V3 BonusFromWorld(V3 w) { return {w.x, -w.z, w.y}; }

std::vector<MeshData> Glass() {
    MeshData frame;
    frame.name = "GlassFrame";
    frame.materials.push_back({{0.32f, 0.36f, 0.62f, 1}, 40, {0.7f, 0.7f, 0.8f, 1}, {0.02f, 0.02f, 0.06f, 1}, "glass_frame.bmp"});
    frame.materials.push_back({{0.2f, 0.75f, 1.0f, 1}, 10, {0, 0, 0, 1}, {0.25f, 0.75f, 1.0f, 1}, ""});
    const float zf = 21.4f, zb = 22.6f, zc = (zf + zb) / 2, hz = (zb - zf) / 2;
    ChamferBox(frame, {-6.21f, -0.05f, zc}, {0.19f, 10.35f, hz}, 0.07f, 0.25f);
    ChamferBox(frame, {6.21f, -0.05f, zc}, {0.19f, 10.35f, hz}, 0.07f, 0.25f);
    ChamferBox(frame, {0, -10.21f, zc}, {6.02f, 0.19f, hz}, 0.07f, 0.25f);
    // Neon strips down the front of the walls and along the floor.
    frame.current = 1;
    ChamferBox(frame, {-6.21f, -0.05f, zf - 0.02f}, {0.05f, 10.2f, 0.03f}, 0.0f, 1.0f);
    ChamferBox(frame, {6.21f, -0.05f, zf - 0.02f}, {0.05f, 10.2f, 0.03f}, 0.0f, 1.0f);
    ChamferBox(frame, {0, -10.21f, zf - 0.02f}, {6.2f, 0.05f, 0.03f}, 0.0f, 1.0f);

    MeshData pane;
    pane.name = "GlassPane";
    pane.materials.push_back({{0.25f, 0.4f, 0.85f, 0.4f}, 20, {0.3f, 0.3f, 0.4f, 1}, {0.02f, 0.03f, 0.08f, 1}, "glass_back.tga"});
    const V3 n{0, 0, -1};
    const V3 corners[4] = {{-6, -10.02f, 22.55f}, {6, -10.02f, 22.55f}, {6, 10.3f, 22.55f}, {-6, 10.3f, 22.55f}};
    int idx[4];
    for (int i = 0; i < 4; ++i) {
        Vertex v{corners[i], n};
        v.u = corners[i].x + 6;         // one texture repeat per cell
        v.v = 10.0f - corners[i].y;
        idx[i] = pane.Add(v);
    }
    pane.Tri(idx[0], idx[1], idx[2], n);
    pane.Tri(idx[0], idx[2], idx[3], n);

    for (MeshData* m : {&frame, &pane})
        for (Vertex& v : m->vertices) {
            v.p = GlassFromWorld(v.p);
            v.n = GlassDirFromWorld(v.n);
        }
    return {frame, pane};
}

// A golden five-pointed star, faceted into a low pyramid on both sides.
MeshData StarBonus() {
    MeshData m;
    m.name = "StarBonus";
    m.materials.push_back({{1.0f, 0.78f, 0.18f, 1}, 30, {1.0f, 0.95f, 0.7f, 1}, {0.3f, 0.18f, 0.02f, 1}, "bonus_gold.bmp"});
    std::vector<V3> rim;
    for (int i = 0; i < 10; ++i) {
        float a = kPi / 2 + kPi * i / 5;
        float r = (i % 2 == 0) ? 0.5f : 0.21f;
        rim.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    for (float side : {-1.0f, 1.0f}) {
        V3 apex{0, 0, side * 0.2f};
        for (int i = 0; i < 10; ++i) {
            V3 a = rim[i] + V3{0, 0, side * 0.05f}, b = rim[(i + 1) % 10] + V3{0, 0, side * 0.05f};
            V3 n = Normalize(Cross(a - apex, b - apex));
            if (n.z * side < 0) n = n * -1;
            ConvexFace(m, {apex, a, b}, n, 1.0f);
        }
    }
    for (int i = 0; i < 10; ++i) {
        V3 a = rim[i], b = rim[(i + 1) % 10];
        V3 out = Normalize(Cross(b - a, {0, 0, 1}));
        if (Dot(out, (a + b) * 0.5f) < 0) out = out * -1;
        ConvexFace(m, {a + V3{0, 0, -0.05f}, b + V3{0, 0, -0.05f}, b + V3{0, 0, 0.05f}, a + V3{0, 0, 0.05f}}, out, 1.0f);
    }
    Transform(m, BonusFromWorld);
    return m;
}

// A cyan crystal inside a glowing magenta ring.
MeshData CrystalBonus() {
    MeshData m;
    m.name = "CrystalBonus";
    m.materials.push_back({{0.3f, 0.95f, 1.0f, 1}, 60, {1, 1, 1, 1}, {0.05f, 0.25f, 0.3f, 1}, "bonus_crystal.bmp"});
    m.materials.push_back({{1.0f, 0.3f, 0.85f, 1}, 25, {1, 0.8f, 1, 1}, {0.35f, 0.05f, 0.3f, 1}, "bonus_gold.bmp"});
    const V3 tip[2] = {{0, 0.3f, 0}, {0, -0.3f, 0}};
    std::vector<V3> belt;
    for (int i = 0; i < 6; ++i) {
        float a = 2 * kPi * i / 6;
        belt.push_back({0.17f * std::cos(a), 0, 0.17f * std::sin(a)});
    }
    for (const V3& t : tip)
        for (int i = 0; i < 6; ++i) {
            V3 a = belt[i], b = belt[(i + 1) % 6];
            V3 n = Normalize(Cross(a - t, b - t));
            if (Dot(n, (a + b + t) * (1.0f / 3)) < 0) n = n * -1;
            ConvexFace(m, {t, a, b}, n, 1.0f);
        }
    m.current = 1;
    const int seg = 32, tube = 8;
    const float R = 0.4f, r = 0.065f;
    int base = static_cast<int>(m.vertices.size());
    for (int i = 0; i <= seg; ++i)
        for (int j = 0; j <= tube; ++j) {
            float a = 2 * kPi * i / seg, b = 2 * kPi * j / tube;
            V3 centre{R * std::cos(a), R * std::sin(a), 0};
            V3 n{std::cos(b) * std::cos(a), std::cos(b) * std::sin(a), std::sin(b)};
            Vertex v{centre + n * r, n};
            v.u = static_cast<float>(i) / seg * 4;
            v.v = static_cast<float>(j) / tube;
            m.Add(v);
        }
    for (int i = 0; i < seg; ++i)
        for (int j = 0; j < tube; ++j) {
            int k = base + i * (tube + 1) + j;
            V3 out = m.vertices[k].n + m.vertices[k + tube + 2].n;
            m.Tri(k, k + tube + 1, k + tube + 2, out);
            m.Tri(k, k + tube + 2, k + 1, out);
        }
    Transform(m, BonusFromWorld);
    return m;
}

}  // namespace

// ---- Colour marks -----------------------------------------------------------------------

// A flat shape on both faces of a cell, a little in front of every look's face (the looks
// reach z = +-0.5), so it turns and moves with the cell. The back copy is mirrored in y: the
// game shows the entering and the next piece turned half about x, and then the back copy
// shows the same shape the right way up.
constexpr float kMarkDepth = 0.54f;

struct Flat {
    std::vector<std::vector<std::array<float, 2>>> polygons;  // convex, corners in any order
};

std::vector<std::array<float, 2>> Circle(float r, int n = 24) {
    std::vector<std::array<float, 2>> p;
    for (int i = 0; i < n; ++i) p.push_back({r * std::cos(2 * kPi * i / n), r * std::sin(2 * kPi * i / n)});
    return p;
}

// A band between two similar closed outlines (inner and outer corners in the same order),
// as convex quads.
void Band(Flat& f, const std::vector<std::array<float, 2>>& inner, const std::vector<std::array<float, 2>>& outer) {
    const size_t n = inner.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        f.polygons.push_back({inner[i], inner[j], outer[j], outer[i]});
    }
}

// A bar from (x0, y0) to (x1, y1), w wide.
std::vector<std::array<float, 2>> Bar(float x0, float y0, float x1, float y1, float w) {
    float dx = x1 - x0, dy = y1 - y0;
    const float l = std::sqrt(dx * dx + dy * dy);
    const float nx = -dy / l * w / 2, ny = dx / l * w / 2;
    return {{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}};
}

// The mark of each colour, in the colours' order: dot, bar, diagonal cross, ring, triangle,
// square, diamond outline.
Flat MarkShape(int colour) {
    Flat f;
    switch (colour) {
        case 0: f.polygons.push_back(Circle(0.13f)); break;
        case 1: f.polygons.push_back(Bar(-0.32f, 0, 0.32f, 0, 0.16f)); break;
        case 2:
            f.polygons.push_back(Bar(-0.25f, -0.25f, 0.25f, 0.25f, 0.14f));
            f.polygons.push_back(Bar(-0.25f, 0.25f, 0.25f, -0.25f, 0.14f));
            break;
        case 3: Band(f, Circle(0.18f), Circle(0.29f)); break;
        case 4: f.polygons.push_back({{-0.3f, -0.24f}, {0.3f, -0.24f}, {0, 0.28f}}); break;
        case 5: f.polygons.push_back({{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, 0.2f}}); break;
        default:
            Band(f, {{0.2f, 0}, {0, 0.2f}, {-0.2f, 0}, {0, -0.2f}}, {{0.33f, 0}, {0, 0.33f}, {-0.33f, 0}, {0, -0.33f}});
            break;
    }
    return f;
}

MeshData MarkMesh(int colour) {
    MeshData m;
    m.name = "Mark";
    // Near black and unlit by its own light: it reads on every colour, lit or dim.
    m.materials = {{{0.02f, 0.02f, 0.02f, 1}, 10, {0, 0, 0, 1}, {0, 0, 0, 1}, ""}};
    for (const auto& polygon : MarkShape(colour).polygons)
        for (float side : {-1.0f, 1.0f}) {
            std::vector<V3> pts;
            for (const auto& q : polygon) pts.push_back({q[0], side < 0 ? q[1] : -q[1], side * kMarkDepth});
            ConvexFace(m, pts, {0, 0, side}, 1.0f);
        }
    return m;
}

bool GenerateMeshes(const GameFolder& out) {
    const std::string& g = out.graphics;
    bool ok = BevelTexture().SaveBmp(g + "cell_bevel.bmp") && GemTexture().SaveBmp(g + "cell_gem.bmp") &&
              JellyTexture().SaveBmp(g + "cell_jelly.bmp") && OrbTexture().SaveBmp(g + "cell_orb.bmp") &&
              GlassCellTexture().SaveTga(g + "cell_glass.tga") && FrameTexture().SaveBmp(g + "glass_frame.bmp") &&
              BackPaneTexture().SaveTga(g + "glass_back.tga") && GoldTexture().SaveBmp(g + "bonus_gold.bmp") &&
              GemTexture().SaveBmp(g + "bonus_crystal.bmp");

    struct Look {
        MeshData (*shape)();
        const char* texture;
        float power, specular, emissive, alpha;
        float specularTint;  // 0 white highlights, 1 highlights in the cell's colour
    };
    const Look looks[5] = {
        {BevelCell, "cell_bevel.bmp", 24, 0.45f, 0.06f, 1.0f, 0},
        {GemCell, "cell_gem.bmp", 60, 0.9f, 0.08f, 1.0f, 0},
        {JellyCell, "cell_jelly.bmp", 16, 0.5f, 0.18f, 1.0f, 0},
        {OrbCell, "cell_orb.bmp", 50, 0.8f, 0.08f, 1.0f, 0},
        // Glass: translucent, but dense and glowing enough in its colour to tell apart.
        {BevelCell, "cell_glass.tga", 60, 0.9f, 0.32f, 0.82f, 0.45f},
    };
    for (int t = 0; t < 5; ++t) {
        MeshData shape = looks[t].shape();
        for (int c = 0; c < 7; ++c) {
            MeshData m = shape;
            m.name = "Cell";
            const Rgba& col = kCellColours[c];
            const float s = looks[t].specular, e = looks[t].emissive, tint = looks[t].specularTint;
            auto shine = [&](float channel) { return s * (1 - tint + tint * channel); };
            m.materials = {{{col.r, col.g, col.b, looks[t].alpha}, looks[t].power, {shine(col.r), shine(col.g), shine(col.b), 1},
                            {col.r * e, col.g * e, col.b * e, 1}, looks[t].texture}};
            ok = ok && SaveX(g + lumora::CellMeshName(t, c), {m});
        }
    }
    for (int c = 0; c < 7; ++c) ok = ok && SaveX(g + lumora::MarkMeshName(c), {MarkMesh(c)});
    ok = ok && SaveX(g + lumora::kGlassMesh, Glass());
    ok = ok && SaveX(g + lumora::kBonusMeshes[0], {StarBonus()});
    ok = ok && SaveX(g + lumora::kBonusMeshes[1], {CrystalBonus()});
    return ok;
}

}  // namespace assetgen
