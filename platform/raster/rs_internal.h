// Inside the software 3D device: the pixel stages, the rasterizer's inputs and
// the pipeline record that a draw call hands down. Not for use above raster/.
#pragma once
#include "platform/raster/raster.h"

#include <cstdint>

namespace plat::rs
{
// Pixels are processed in chunks of this many: the perspective divide happens
// at chunk ends (affine in between), and each stage runs once per chunk.
constexpr int k_chunk = 16;

// z is kept with 15 fraction bits so 0..65535 fits an int32.
constexpr int k_zfrac = 15;
// One step of the z-bias state in z-buffer units.
constexpr int k_zbias_unit = 4;

// A texture as the colour stage reads it.
struct TexInfo
{
    const std::uint8_t* base = nullptr;
    int pitch = 0;
    int width = 1, height = 1;
    std::uint32_t wmask = 0, hmask = 0; // size - 1 when a power of two
    bool pow2 = true;
    std::uint32_t key = 0xFFFFFFFFu; // raw key, or a value no texel has
    const std::uint32_t* palette = nullptr; // 256 x 0x00RRGGBB for indexed
};

// Per-draw constants of the pixel stages.
struct PixelConsts
{
    std::uint32_t fog_rgb = 0;
    const std::uint32_t* palette = nullptr;     // the target palette (indexed)
    const std::uint8_t* inverse = nullptr;      // 32768 entries: 5-5-5 colour -> index
    std::uint32_t src_blend = BLEND_ONE, dest_blend = BLEND_ZERO; // general blend only
};

// One chunk of a span as it travels through the stages.
struct SpanCtx
{
    int n = 0; // pixels in this chunk, 1..k_chunk
    std::uint8_t* dst = nullptr;
    std::uint16_t* zrow = nullptr;
    std::int32_t z = 0, dz = 0;
    std::int32_t r = 0, g = 0, b = 0, a = 0, f = 0; // 16.16, 0..255
    std::int32_t dr = 0, dg = 0, db = 0, da = 0, df = 0;
    std::uint32_t u = 0, v = 0; // 16.16 texel units (wrapping)
    std::int32_t du = 0, dv = 0;
    const TexInfo* tex = nullptr;
    const PixelConsts* pc = nullptr;
    std::uint8_t mask[k_chunk];  // 0xFF: the pixel is still drawn
    std::uint16_t zval[k_chunk]; // z of each pixel (after the test)
    std::uint32_t col[k_chunk];  // 0xAARRGGBB from the colour stage
};

using StageFn = void (*)(SpanCtx&);

// Blend kinds with their own inner loops; anything else is General.
enum BlendKind
{
    BK_NONE,
    BK_SRCALPHA_INVSRCALPHA,
    BK_ONE_INVSRCCOLOR,
    BK_INVSRCALPHA_SRCALPHA,
    BK_SRCALPHA_ONE,
    BK_GENERAL,
    BK_COUNT
};

// tex_layout: -1 untextured, else the texture's PixelLayout.
StageFn colour_stage(int tex_layout, bool bilinear, bool modulate, bool fog, bool pow2);
// cmp: 0 = no depth test (every pixel passes), else CMP_*.
StageFn ztest_stage(std::uint32_t cmp);
StageFn write_stage(PixelLayout target, BlendKind blend);
void zwrite_stage(SpanCtx& c);

// A vertex in screen space, as the rasterizer takes it.
struct ScreenVertex
{
    float x, y; // pixels, centres at integers
    float z;    // 0..65535
    float rhw;
    float r, g, b, a; // 0..255
    float f;          // fog factor 0 (fog colour) .. 255 (no fog)
    float u, v;       // texture coordinates
};

// Everything the rasterizer needs for one draw.
struct Pipeline
{
    StageFn ztest = nullptr;
    StageFn colour = nullptr;
    StageFn write = nullptr;
    bool zwrite = false;
    bool textured = false;
    bool perspective = true;
    bool bilinear = false;
    bool pow2 = true;
    bool flat = false;
    std::int32_t zbias = 0; // subtracted, in z-buffer units
    TexInfo tex;
    PixelConsts pc;
    // target
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    int bpp = 2;
    std::uint16_t* z = nullptr;
    int z_pitch = 0;
    // scissor: left, top inclusive; right, bottom exclusive
    int sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
    // counters
    std::uint64_t* pixel_count = nullptr;
};

void raster_triangle(const Pipeline& p, const ScreenVertex& v0, const ScreenVertex& v1,
                     const ScreenVertex& v2);
void raster_line(const Pipeline& p, const ScreenVertex& v0, const ScreenVertex& v1);
void raster_point(const Pipeline& p, const ScreenVertex& v);

int bytes_per_pixel(PixelLayout layout);
// 0x00RRGGBB <-> raw pixel of a layout (indexed goes through the inverse table).
std::uint32_t pack_rgb(PixelLayout layout, std::uint32_t rgb, const std::uint8_t* inverse);
std::uint32_t unpack_rgb(PixelLayout layout, std::uint32_t raw, const std::uint32_t* palette);
} // namespace plat::rs
