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
    std::uint32_t key = 0xFFFFFFFFu;        // raw key, or a value no texel has
    const std::uint32_t* palette = nullptr; // 256 x 0x00RRGGBB for indexed
};

// Per-draw constants of the pixel stages.
struct PixelConsts
{
    std::uint32_t fog_rgb = 0;
    const std::uint32_t* palette = nullptr; // the target palette (indexed)
    const std::uint8_t* inverse = nullptr;  // 32768 entries: 5-5-5 colour -> index
    std::uint32_t src_blend = BLEND_ONE, dest_blend = BLEND_ZERO; // general blend only
};

// One chunk of a span as it travels through the stages.
// Fixed-point values step with two's-complement wrap-around: a step past a
// span's end, or the huge gradient of a sliver triangle, may leave the int
// range and must not be undefined. The pixels inside a span of a proper
// triangle never wrap, so this changes no picture.
inline std::int32_t fix_add(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t fix_mul(std::int32_t a, int n)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(n));
}

struct SpanCtx
{
    int n; // pixels in this chunk, 1..k_chunk
    // Pixels from dst to the end of its row in both the target and the
    // z-buffer (pitch included): a loop may read and write back whole groups
    // of 8 within that room, and needs the slow tail only beyond it.
    int room;
    std::uint8_t* dst;
    std::uint16_t* zrow;
    std::int32_t z, dz;
    std::int32_t r, g, b, a, f; // 16.16, 0..255
    std::int32_t dr, dg, db, da, df;
    std::uint32_t u, v; // 16.16 texel units (wrapping)
    std::int32_t du, dv;
    const TexInfo* tex;
    const PixelConsts* pc;
    std::uint8_t mask[k_chunk];  // 0xFF: the pixel is still drawn
    std::uint16_t zval[k_chunk]; // z of each pixel (after the test)
    std::uint32_t col[k_chunk];  // 0xAARRGGBB from the colour stage
};

// The perspective walk along a span: 1/w, u/w and v/w (texel units) at the
// current pixel with their steps, and the exact u and v there.
struct Persp
{
    float q, uq, vq;
    float dq, duq, dvq;
    float u, v;
    float iq;   // 1 / q at the span's first pixel
    float half; // 0.5 texel when filtering, so texel centres are the sample points
};

// Spans this short take u and v from the derivative at their first pixel
// rather than from a second divide.
constexpr int k_short_span = 4;

constexpr std::int32_t k_max_tex_step = 1 << 26; // 1024 texels a pixel
constexpr float k_rcp[k_chunk + 1] = {
    0.0f,     1.0f,      1.0f / 2,  1.0f / 3,  1.0f / 4,  1.0f / 5,  1.0f / 6,  1.0f / 7, 1.0f / 8,
    1.0f / 9, 1.0f / 10, 1.0f / 11, 1.0f / 12, 1.0f / 13, 1.0f / 14, 1.0f / 15, 1.0f / 16};

constexpr float k_max_tex_coord = 1.0e14f; // texels; x 65536 stays within int64

// A texture coordinate in 16.16 texel units: wrapping is the natural 32-bit
// overflow for power-of-two sizes; other sizes are brought into 0..size first.
[[gnu::always_inline]] inline std::uint32_t tex_fix(float t, int size, bool pow2)
{
    // NaN (a perspective without depth) and coordinates beyond the 64-bit
    // range convert to nothing defined: such a walk starts at texel 0.
    if (!(t > -k_max_tex_coord && t < k_max_tex_coord)) t = 0;
    if (!pow2)
    {
        const float fs = static_cast<float>(size);
        const float k = t / fs;
        float fl = static_cast<float>(static_cast<std::int64_t>(k));
        if (fl > k) fl -= 1.0f;
        t -= fl * fs;
    }
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(t * 65536.0f));
}

[[gnu::always_inline]] inline std::int32_t tex_step(float d)
{
    float s = d * 65536.0f;
    const float lim = static_cast<float>(k_max_tex_step);
    s = s < -lim ? -lim : (s > lim ? lim : s);
    if (s != s) s = 0; // NaN passes both comparisons
    return static_cast<std::int32_t>(s);
}

// Moves the walk `steps` pixels on and gives the exact u and v there.
[[gnu::always_inline]] inline void persp_advance(Persp& pe, int steps, float& u1, float& v1)
{
    const float fa = static_cast<float>(steps);
    pe.q += pe.dq * fa;
    pe.uq += pe.duq * fa;
    pe.vq += pe.dvq * fa;
    const float iq = 1.0f / (pe.q > 1e-12f ? pe.q : 1e-12f);
    u1 = pe.uq * iq;
    v1 = pe.vq * iq;
}

// Fixed-point start and step of a chunk that is exact at (u0, v0) and, `ahead`
// pixels on, at (u1, v1).
[[gnu::always_inline]] inline void persp_fix(const TexInfo& t, float half, float u0, float v0,
                                             float u1, float v1, int ahead, std::uint32_t& u,
                                             std::uint32_t& v, std::int32_t& du, std::int32_t& dv)
{
    const float r = k_rcp[ahead];
    u = tex_fix(u0 - half, t.width, t.pow2);
    v = tex_fix(v0 - half, t.height, t.pow2);
    du = tex_step((u1 - u0) * r);
    dv = tex_step((v1 - v0) * r);
}

// Moves the walk over a chunk of `len` pixels, of which `last` says whether
// it ends the span: u and v are exact at the chunk's first pixel and at the
// next chunk's first (or this chunk's last) pixel, affine in between.
inline void persp_chunk(Persp& pe, int len, bool last, const TexInfo& t, std::uint32_t& u,
                        std::uint32_t& v, std::int32_t& du, std::int32_t& dv)
{
    const int ahead = last ? len - 1 : len;
    const float u0 = pe.u, v0 = pe.v;
    persp_advance(pe, ahead, pe.u, pe.v);
    persp_fix(t, pe.half, u0, v0, pe.u, pe.v, ahead, u, v, du, dv);
}

// The whole of a short span from its first pixel: d(uq / q) = (duq - u dq) / q.
[[gnu::always_inline]] inline void persp_short(const Persp& pe, const TexInfo& t, std::uint32_t& u,
                                               std::uint32_t& v, std::int32_t& du, std::int32_t& dv)
{
    u = tex_fix(pe.u - pe.half, t.width, t.pow2);
    v = tex_fix(pe.v - pe.half, t.height, t.pow2);
    du = tex_step((pe.duq - pe.u * pe.dq) * pe.iq);
    dv = tex_step((pe.dvq - pe.v * pe.dq) * pe.iq);
}

using StageFn = void (*)(SpanCtx&);
// Stages that answer a count: the depth test whether any pixel passed, the
// write how many pixels it wrote.
using CountFn = std::uint32_t (*)(SpanCtx&);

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
CountFn ztest_stage(std::uint32_t cmp);
// A whole span in one pass (answers the pixels written), for the common
// 16-bit case: a texture in the target's layout, nearest or bilinear,
// modulate or copy, optional fog, no blend or (source alpha, inverse source alpha), and a
// depth function of less-equal, less or always (0: no depth test). `c` holds
// the span's start values and steps with n the whole span. Null when the
// combination has no fused loop.
using SpanFn = std::uint32_t (*)(SpanCtx& c, Persp& pe);
// The same for `count` spans of one triangle in row order (their steps and
// the draw's constants are the same, only the start values differ).
using SpanBatchFn = std::uint32_t (*)(SpanCtx* c, Persp* pe, int count);
constexpr int k_batch = 8;
// An indexed texture copied onto an indexed target (decal or copy, nearest,
// power-of-two sizes, no fog or blend): the span loop that keeps indices exact.
SpanFn index_stage(std::uint32_t cmp, bool zwrite);
// The same eight pixels at a time, for the fused loops' depth functions
// (none, less-equal, less, always) and a texture pitch below 32768; null
// for any other function.
SpanFn index_fused_stage(std::uint32_t zfunc, bool zwrite);
SpanFn fused_stage(PixelLayout target, int tex_layout, bool bilinear, bool modulate, bool fog,
                   BlendKind blend, std::uint32_t zfunc, bool zwrite);
// The batch form of the same loop where there is one (AVX2), else null.
SpanBatchFn fused_batch_stage(PixelLayout target, int tex_layout, bool bilinear, bool modulate,
                              bool fog, BlendKind blend, std::uint32_t zfunc, bool zwrite);
// An untextured span in one pass on a 16-bit target: no blend or (source
// alpha, inverse source alpha), optional fog, the depth functions of the
// fused loop. The same pixels as the general stages. Null when it has none.
SpanFn plain_stage(PixelLayout target, bool fog, BlendKind blend, std::uint32_t zfunc, bool zwrite);
CountFn write_stage(PixelLayout target, BlendKind blend);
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

// A band thread's rows, y0 .. y1 - 1.
struct Band
{
    int y0 = 0, y1 = 1 << 30;
    bool has(int y) const { return y >= y0 && y < y1; }
};

// Everything the rasterizer needs for one draw.
struct Pipeline
{
    SpanFn fused = nullptr;            // when set, the three stages below are not used
    SpanBatchFn fused_batch = nullptr; // when set, spans go to it instead of to `fused`
    CountFn ztest = nullptr;
    StageFn colour = nullptr;
    CountFn write = nullptr;
    bool zwrite = false;
    bool textured = false;
    bool perspective = true;
    bool bilinear = false;
    bool pow2 = true;
    bool flat = false;
    // Which interpolants the chosen loops read.
    bool use_rgb = true, use_alpha = true, use_fog = true;
    std::int32_t zbias = 0; // subtracted, in z-buffer units
    TexInfo tex;
    PixelConsts pc;
    // target
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    int bpp = 2;
    std::uint16_t* z = nullptr;
    int z_pitch = 0;
    int row_px = 0; // pixels in a row of the target and of the z-buffer, pitch included
    // scissor: left, top inclusive; right, bottom exclusive
    int sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
    // The rows this pass may write (a band thread's share). Unlike the
    // scissor it moves no line end, so every band draws its rows exactly as
    // one pass over the whole target would.
    Band band;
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
