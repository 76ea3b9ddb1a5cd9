// Shared helpers of the 3D library tests: a scratch directory the tests
// run in, little-endian file building, and the library started once on the
// headless display.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dx3d_test
{
// Makes a fresh directory and makes it the current one (the game opens its
// files relative to it).
std::string enter_scratch_dir();

struct Bytes
{
    std::vector<unsigned char> data;
    Bytes& i32(std::int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& i16(std::int16_t v)
    {
        data.push_back(static_cast<unsigned char>(v));
        data.push_back(static_cast<unsigned char>(static_cast<std::uint16_t>(v) >> 8));
        return *this;
    }
    Bytes& u8(unsigned v)
    {
        data.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Bytes& f32(float f)
    {
        std::uint32_t b;
        std::memcpy(&b, &f, 4);
        return i32(static_cast<std::int32_t>(b));
    }
    Bytes& zeros(int n)
    {
        data.insert(data.end(), static_cast<size_t>(n), 0);
        return *this;
    }
};

void write_file(const std::string& name, const Bytes& bytes);
Bytes read_file(const std::string& path);

// A mesh file: version 0 (33-byte records) or -1 (49-byte records with the
// colour r, g, b, a).
struct MeshVertex
{
    float x, y, z, tu, tv, r, g, b, a;
};
Bytes mesh_file(int version, const std::vector<MeshVertex>& vertices,
                const std::vector<int>& indices);

// An 8-bit PCX picture of width x height in one palette index per pixel
// (`pixel(x, y)`), with `palette` (256 x 0x00RRGGBB).
Bytes pcx_file(int width, int height, const std::vector<unsigned char>& pixels,
               const std::vector<std::uint32_t>& palette);

// Starts the display (640 x 480 at `bpp` bits) and the 3D library once per
// process, with the software device when `software` is set, and the
// texture, mesh and object tables. The render focus is the back screen.
void start_library(int bpp = 16, bool software = false);
// Takes the library and the display down again.
void stop_library();
} // namespace dx3d_test
