/*
 * Builds flat-shaded faces in memory and writes them as one binary mesh file. The face methods
 * append vertices and index triples, choosing the winding so that the face shows in the wanted
 * direction; `write` then packs both lists byte by byte. Faces do not share vertices with each
 * other, so each one keeps its own normal and colour. Indices count from the vertex list's size at
 * the time of the call, so vertices must not be removed or reordered between calls.
 */
#include "tools/mkdemo/meshfile.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace mkdemo
{
namespace
{
Vec3 sub(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 unit(Vec3 v)
{
    const float l = std::sqrt(dot(v, v));
    // A vector without length, as from a face with no area, becomes straight up instead of
    // dividing by zero.
    return l > 0 ? Vec3{v.x / l, v.y / l, v.z / l} : Vec3{0, 1, 0};
}

// With x right, y up and z into the picture, a triangle looks clockwise to a
// viewer on the side its cross product (b - a) x (c - a) points to.
bool shows_towards(Vec3 a, Vec3 b, Vec3 c, Vec3 dir)
{
    return dot(cross(sub(b, a), sub(c, a)), dir) > 0;
}

void put_u32(std::vector<unsigned char>& out, std::uint32_t v)
{
    // Low byte first whatever the machine: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void put_float(std::vector<unsigned char>& out, float f)
{
    std::uint32_t bits;
    // Copies the bit pattern; a cast would convert the value.
    std::memcpy(&bits, &f, 4);
    put_u32(out, bits);
}
} // namespace

void MeshFile::triangle(Vec3 a, Vec3 b, Vec3 c, float r, float g, float bl, float al, Vec3 ref,
                        bool outward)
{
    const Vec3 mid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
    Vec3 dir = sub(mid, ref);
    if (!outward) dir = {-dir.x, -dir.y, -dir.z};
    // Swapping two corners reverses the winding. For a (0,0,0), b (0,1,0), c (1,0,0) the cross
    // product is (0,0,-1): with `ref` at (0,0,1) and `outward` true it stays, with false b and c
    // change places. The normal is computed afterwards and so agrees with the result.
    if (!shows_towards(a, b, c, dir)) std::swap(b, c);
    const Vec3 n = unit(cross(sub(b, a), sub(c, a)));
    const auto base = static_cast<std::int16_t>(vertices.size());
    vertices.push_back({a, n, 0.0f, 0.0f, r, g, bl, al});
    vertices.push_back({b, n, 1.0f, 0.0f, r, g, bl, al});
    vertices.push_back({c, n, 1.0f, 1.0f, r, g, bl, al});
    for (int i = 0; i < 3; ++i)
        indices.push_back(static_cast<std::int16_t>(base + i));
}

void MeshFile::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, float r, float g, float bl, float al, Vec3 ref,
                    bool outward)
{
    // The middle of the diagonal a-c; this is the centre when the quad is a parallelogram.
    const Vec3 mid{(a.x + c.x) / 2, (a.y + c.y) / 2, (a.z + c.z) / 2};
    Vec3 dir = sub(mid, ref);
    if (!outward) dir = {-dir.x, -dir.y, -dir.z};
    quad4(a, b, c, d, r, g, bl, al, dir);
}

void MeshFile::quad4(Vec3 a, Vec3 b, Vec3 c, Vec3 d, float r, float g, float bl, float al,
                     Vec3 facing)
{
    // The normal comes from `facing`, not from the corners, so it is exact only if `facing` is
    // perpendicular to the quad.
    const Vec3 n = unit(facing);
    const auto base = static_cast<std::int16_t>(vertices.size());
    vertices.push_back({a, n, 0.0f, 0.0f, r, g, bl, al});
    vertices.push_back({b, n, 0.0f, 1.0f, r, g, bl, al});
    vertices.push_back({c, n, 1.0f, 1.0f, r, g, bl, al});
    vertices.push_back({d, n, 1.0f, 0.0f, r, g, bl, al});
    // Only the first triangle is tested; the second follows it, which needs a flat, convex quad
    // with its corners in order around the edge.
    const bool abc = shows_towards(a, b, c, facing);
    const int order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
    // Both orders split the quad along a-c. The vertices keep their places and only the indices
    // turn, so the texture corners stay with their points.
    for (int i : order[abc ? 0 : 1])
        indices.push_back(static_cast<std::int16_t>(base + i));
}

bool MeshFile::write(const std::string& path) const
{
    std::vector<unsigned char> out;
    // All bits set is -1 when read as a signed number.
    put_u32(out, 0xFFFFFFFFu);
    put_u32(out, static_cast<std::uint32_t>(vertices.size()));
    put_u32(out, static_cast<std::uint32_t>(indices.size() / 3));
    for (const Vertex& v : vertices)
    {
        // Twelve floats make 48 bytes, and the byte after them completes the 49.
        for (float f : {v.p.x, v.p.y, v.p.z, v.n.x, v.n.y, v.n.z, v.tu, v.tv, v.r, v.g, v.b, v.a})
            put_float(out, f);
        out.push_back(0);
    }
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        for (int k = 0; k < 3; ++k)
        {
            // Taken as unsigned, so that the shift gives the plain high byte: index 300 becomes
            // 44, 1.
            const auto i = static_cast<std::uint16_t>(indices[t + k]);
            out.push_back(static_cast<unsigned char>(i));
            out.push_back(static_cast<unsigned char>(i >> 8));
        }
        out.insert(out.end(), 3, 0);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first in the condition so that the file is closed even after a short write; its
    // result also reports data that could not be flushed.
    return std::fclose(f) == 0 && ok;
}
} // namespace mkdemo
