// Building and writing a mesh file (version -1, little-endian): int32 -1,
// vertex count, triangle count, 49-byte vertex records (x, y, z, nx, ny, nz,
// tu, tv, r, g, b, a as float32, one unused byte) and 9-byte triangle records
// (three int16 indices, three unused bytes).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdemo
{
struct Vec3
{
    float x, y, z;
};

class MeshFile
{
  public:
    struct Vertex
    {
        Vec3 p, n;
        float tu, tv;
        float r, g, b, a;
    };

    // Each face is wound so that it shows towards `ref` seen from outside
    // (`outward` true: the side away from `ref`; false: the side facing it).
    void triangle(Vec3 a, Vec3 b, Vec3 c, float r, float g, float bl, float al, Vec3 ref,
                  bool outward);
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, float r, float g, float bl, float al, Vec3 ref,
              bool outward);
    // A quad of exactly four shared vertices (in the order given, texture
    // corners (0,0) (0,1) (1,1) (1,0)), showing towards `facing`.
    void quad4(Vec3 a, Vec3 b, Vec3 c, Vec3 d, float r, float g, float bl, float al, Vec3 facing);

    bool write(const std::string& path) const;

    std::vector<Vertex> vertices;
    std::vector<std::int16_t> indices;
};
} // namespace mkdemo
