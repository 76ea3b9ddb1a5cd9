// Geometry of the software 3D device. Lit vertices go through world x view x
// projection (row vectors), get clip codes against the viewport's clip window,
// the near and far planes and a guard band; triangles inside the guard band
// are only scissored by the rasterizer, the others are clipped here. Only the
// vertices that a draw's indices reach are transformed.
#include "platform/raster/rs_geom.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <immintrin.h>

namespace plat::rs
{
namespace
{
// Clip codes, one bit for each boundary a vertex lies outside. The four window sides have no bit
// in C_CLIP, so a vertex that is past the window but within the guard band keeps its projected
// position and is left to the rasterizer's scissor.
enum : std::uint32_t
{
    C_LEFT = 1,
    C_RIGHT = 2,
    C_BOTTOM = 4,
    C_TOP = 8,
    C_NEAR = 16,
    C_FAR = 32,
    C_GLEFT = 64,
    C_GRIGHT = 128,
    C_GBOTTOM = 256,
    C_GTOP = 512,
    C_REJECT = C_LEFT | C_RIGHT | C_BOTTOM | C_TOP | C_NEAR | C_FAR,
    C_CLIP = C_NEAR | C_FAR | C_GLEFT | C_GRIGHT | C_GBOTTOM | C_GTOP,
};

// The guard band spans this many viewports around the viewport's centre.
constexpr float k_guard = 4.0f;
// Band threads are given a large draw's pieces this many at a time, so that
// they draw the first pieces while the rest are still being assembled.
constexpr std::uint32_t k_publish_step = 256;

// Splits a packed colour, alpha in the top byte, into floats that stay in 0..255: 0x80FF4000 gives
// a = 128, r = 255, g = 64, b = 0.
inline void colour_of(std::uint32_t c, ScreenVertex& s)
{
    s.a = static_cast<float>(c >> 24);
    s.r = static_cast<float>((c >> 16) & 255);
    s.g = static_cast<float>((c >> 8) & 255);
    s.b = static_cast<float>(c & 255);
}

// How many of a primitive's first indices its pieces use: those past the
// last whole piece reach no vertex.
std::uint32_t reached(std::uint32_t primitive, std::uint32_t count)
{
    // Examples: 8 indices of a triangle list give 6, 5 of a line list give 4, and 2 of a strip or
    // fan give 0. An unknown primitive reaches nothing, in step with draw(), which assembles
    // nothing for it.
    switch (primitive)
    {
    case PT_TRIANGLELIST:
        return count - count % 3;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN:
        return count >= 3 ? count : 0;
    case PT_LINELIST:
        return count - count % 2;
    case PT_LINESTRIP:
        return count >= 2 ? count : 0;
    case PT_POINTLIST:
        return count;
    default:
        return 0;
    }
}

bool culled(std::uint32_t cull, float area2)
{
    // Degenerate triangles and those whose area overflowed or is not a number go whatever the cull
    // mode. For the rest, y grows downwards on the screen, so a positive area is clockwise: (0,0),
    // (10,0), (0,10) gives +100 and survives CULL_CCW.
    if (area2 == 0.0f || !std::isfinite(area2)) return true;
    if (cull == CULL_CCW) return area2 < 0.0f;
    if (cull == CULL_CW) return area2 > 0.0f;
    return false;
}
} // namespace

namespace
{
// One compiled form for every transform: how a not-a-number depth keeps its
// sign through the product below depends on the order the compiler gives its
// operands, and the transforms must agree to the bit.
[[gnu::noinline]] float fog_factor(const GeoState& g, float d)
{
    float f;
    switch (g.fog_mode)
    {
    case FOG_LINEAR:
        // Equal start and end would divide by zero, so the fog becomes a step: clear before
        // fog_end, full from it on. Otherwise start 10, end 30 and depth 15 give 15 / 20 = 0.75,
        // returned as 191.25.
        if (g.fog_end == g.fog_start)
            f = d < g.fog_end ? 1.0f : 0.0f;
        else
            f = (g.fog_end - d) / (g.fog_end - g.fog_start);
        break;
    case FOG_EXP:
        f = std::exp(-g.fog_density * d);
        break;
    case FOG_EXP2:
    {
        float e = g.fog_density * d;
        f = std::exp(-e * e);
        break;
    }
    // An unknown mode leaves the vertex unfogged, with the same 255 that the transforms store when
    // fog is off.
    default:
        f = 1.0f;
        break;
    }
    return std::clamp(f, 0.0f, 1.0f) * 255.0f;
}

// Perspective divide and viewport mapping. It needs cw above zero: transform_lit calls it only
// when C_NEAR is clear, and the clipping code tests cw itself first. With clip_x = -1, clip_width
// = 2 and a 640 pixel wide viewport, sx is 320 and a projected x of 0 lands at vp.x + 320.
void project_one(const GeoXform& x, GeoVertex& v)
{
    const RasterViewport& vp = x.g->vp;
    const float iw = 1.0f / v.cw;
    v.s.x = static_cast<float>(vp.x) + (v.cx * iw - vp.clip_x) * x.sx;
    // The subtraction is the other way round from x because projected y grows upwards and screen y
    // downwards: clip_y, the window's top, maps to vp.y.
    v.s.y = static_cast<float>(vp.y) + (vp.clip_y - v.cy * iw) * x.sy;
    const float zn = vp.min_z + v.cz * iw * (vp.max_z - vp.min_z);
    v.s.z = std::clamp(zn, 0.0f, 1.0f) * 65535.0f;
    v.s.rhw = iw;
}

// These vertices arrive in screen space, so no matrix is applied. Code 0 keeps them out of
// rejection and clipping, which is why cx to cw can stay unwritten here: the clipping that reads
// them is not reached.
void transform_tl(const GeoXform& x, const std::uint8_t* src, GeoVertex& out)
{
    RasterTLVertex t;
    // Copying the bytes out avoids any demand on the alignment of the caller's vertex memory.
    std::memcpy(&t, src, sizeof t);
    out.code = 0;
    out.s.x = t.sx;
    out.s.y = t.sy;
    out.s.z = std::clamp(t.sz, 0.0f, 1.0f) * 65535.0f;
    // Written so that zero, negative and not-a-number values all fail the comparison and become
    // 1e-12, which keeps rhw positive.
    out.s.rhw = t.rhw > 1e-12f ? t.rhw : 1e-12f;
    colour_of(t.color, out.s);
    // For this vertex type the fog factor is supplied by the caller in the top byte of the
    // specular colour, instead of being computed from depth.
    out.s.f = x.g->fog ? static_cast<float>(t.specular >> 24) : 255.0f;
    out.s.u = t.tu;
    out.s.v = t.tv;
}

// The reference that the lane-wise transform has to match to the bit. A change to the order of
// operations here needs the same change in rs_geom_lanes.h, or vertices would differ between
// processors.
void transform_lit(const GeoXform& x, const std::uint8_t* src, GeoVertex& out)
{
    float vx, vy, vz, tu, tv;
    // Opaque white stands for vertices whose type carries no colour; only VT_LVERTEX replaces it.
    std::uint32_t colour = 0xFFFFFFFFu;
    if (x.type == VT_LVERTEX)
    {
        RasterLVertex l;
        std::memcpy(&l, src, sizeof l);
        vx = l.x, vy = l.y, vz = l.z, tu = l.tu, tv = l.tv;
        colour = l.color;
    }
    else
    {
        RasterVertex u;
        std::memcpy(&u, src, sizeof u);
        vx = u.x, vy = u.y, vz = u.z, tu = u.tu, tv = u.tv;
    }
    const GeoState& g = *x.g;
    const float* m = g.wvp;
    out.cx = vx * m[0] + vy * m[4] + vz * m[8] + m[12];
    out.cy = vx * m[1] + vy * m[5] + vz * m[9] + m[13];
    out.cz = vx * m[2] + vy * m[6] + vz * m[10] + m[14];
    out.cw = vx * m[3] + vy * m[7] + vz * m[11] + m[15];
    colour_of(colour, out.s);
    out.s.u = tu;
    out.s.v = tv;
    if (g.fog)
    {
        const float* w = g.wv;
        // Only the z column of world x view is worked out, since fog depends on view depth and not
        // on the projected z.
        out.s.f = fog_factor(g, vx * w[2] + vy * w[6] + vz * w[10] + w[14]);
    }
    else
        out.s.f = 255.0f;

    // The tests compare with bound * cw instead of dividing, so they can run before cw is known to
    // be usable. With xl = -1, gxl = -4 and cw = 2, a cx of -3 is below -2 and sets C_LEFT, but
    // not below -8, so C_GLEFT stays clear.
    const float cw = out.cw;
    std::uint32_t c = 0;
    if (out.cx < x.xl * cw) c |= C_LEFT;
    if (out.cx > x.xr * cw) c |= C_RIGHT;
    if (out.cy < x.yb * cw) c |= C_BOTTOM;
    if (out.cy > x.yt * cw) c |= C_TOP;
    // A cw of zero or less counts as in front of the near plane, which keeps project_one from
    // dividing by it.
    if (out.cz < 0.0f || cw <= 0.0f) c |= C_NEAR;
    if (out.cz > cw) c |= C_FAR;
    if (out.cx < x.gxl * cw) c |= C_GLEFT;
    if (out.cx > x.gxr * cw) c |= C_GRIGHT;
    if (out.cy < x.gyb * cw) c |= C_GBOTTOM;
    if (out.cy > x.gyt * cw) c |= C_GTOP;
    // Comparisons with not-a-number are false, so such a vertex could otherwise end up with code 0
    // and pass as visible. One sum tests all four coordinates, and C_REJECT contains the near and
    // far bits, so the projection below is skipped too.
    if (!std::isfinite(out.cx + out.cy + out.cz + out.cw)) c = C_REJECT;
    out.code = c;
    if ((c & C_CLIP) == 0) project_one(x, out);
}

// The vector operations of the lane-wise transform at two widths: four
// lanes with SSE2 (every x86-64 processor) and eight with AVX2 (only where
// the caller has asked the processor). Each is the IEEE operation lane by
// lane with no fused multiply-add, so both widths give the values of the
// one-at-a-time transform to the bit. A comparison answers all ones where it
// holds, false with not-a-number. Both read a vertex's first eight floats
// and write a GeoVertex as sixteen.
static_assert(offsetof(GeoVertex, code) == 16 && offsetof(GeoVertex, s) == 20 &&
              offsetof(ScreenVertex, rhw) == 12 && offsetof(ScreenVertex, a) == 28 &&
              sizeof(GeoVertex) == 64);
// rs_geom_lanes.h reaches these operations through the alias L, so Lanes4 and Lanes8 must offer
// the same names with the same meaning, including what happens with not-a-number.
struct Lanes4
{
    using F = __m128;
    using I = __m128i;
    static constexpr int width = 4;
    static F set(float a) { return _mm_set1_ps(a); }
    static I set_int(std::uint32_t a) { return _mm_set1_epi32(static_cast<int>(a)); }
    static F add(F a, F b) { return _mm_add_ps(a, b); }
    static F sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F div(F a, F b) { return _mm_div_ps(a, b); }
    static F lt(F a, F b) { return _mm_cmplt_ps(a, b); }
    static F gt(F a, F b) { return _mm_cmpgt_ps(a, b); }
    static F le(F a, F b) { return _mm_cmple_ps(a, b); }
    static F either(F a, F b) { return _mm_or_ps(a, b); }
    static F both(F a, F b) { return _mm_and_ps(a, b); }
    // m ? a : b, lane by lane.
    static F pick(F m, F a, F b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
    static I pick(I m, I a, I b)
    {
        return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
    }
    // Turns a comparison's all-ones lanes into a single clip code bit and its zero lanes into 0,
    // so that the codes can be joined with either().
    static I bits(F m, std::uint32_t bit)
    {
        return _mm_and_si128(_mm_castps_si128(m), set_int(bit));
    }
    static I either(I a, I b) { return _mm_or_si128(a, b); }
    static I both(I a, I b) { return _mm_and_si128(a, b); }
    static I same(I a, I b) { return _mm_cmpeq_epi32(a, b); }
    static I as_int(F a) { return _mm_castps_si128(a); }
    static F as_float(I a) { return _mm_castsi128_ps(a); }
    // A logical shift: the top byte of 0xFF000000 comes down as 255, where an arithmetic shift
    // would give -1 and a negative alpha.
    static I shift_right(I a, int n) { return _mm_srli_epi32(a, n); }
    static F to_float(I a) { return _mm_cvtepi32_ps(a); }
    static F load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, F a) { _mm_storeu_ps(p, a); }
    // The first eight floats at each of four places, as eight columns.
    static void columns(const float* const* s, F* col)
    {
        // The eight floats are handled as two 4 x 4 blocks: the first pass yields columns 0 to 3,
        // the second columns 4 to 7.
        for (int h = 0; h < 8; h += 4)
        {
            __m128 a = load(s[0] + h), b = load(s[1] + h), c = load(s[2] + h), d = load(s[3] + h);
            _MM_TRANSPOSE4_PS(a, b, c, d);
            col[h] = a;
            col[h + 1] = b;
            col[h + 2] = c;
            col[h + 3] = d;
        }
    }
    // Sixteen columns back into the rows of four vertices.
    static void rows(F* col, GeoVertex* out, const std::uint32_t* id)
    {
        // After these transposes col[h + j] holds floats h to h + 3 of vertex j, which is how the
        // stores below pick them. The clip code travels as float number 4 with its bits untouched.
        for (int h = 0; h < 16; h += 4)
            _MM_TRANSPOSE4_PS(col[h], col[h + 1], col[h + 2], col[h + 3]);
        for (int j = 0; j < 4; ++j)
        {
            float* d = reinterpret_cast<float*>(&out[id[j]]);
            for (int h = 0; h < 16; h += 4)
                store(d + h, col[h + j]);
        }
    }
};

namespace lanes4
{
using L = Lanes4;
using F = L::F;
using I = L::I;
#include "platform/raster/rs_geom_lanes.h"
} // namespace lanes4
} // namespace

void geo_transform_one(const GeoXform& x, const std::uint32_t* list, std::uint32_t n,
                       GeoVertex* out)
{
    for (std::uint32_t k = 0; k < n; ++k)
    {
        // The stride is 32 bytes for all vertex types. Widening before the multiplication keeps
        // the offset from wrapping in 32 bits. Results go to the vertex's own index in out, not to
        // position k, so that assembly can look them up by index.
        const std::uint8_t* src = x.src + static_cast<std::size_t>(list[k]) * 32;
        if (x.type == VT_TLVERTEX)
            transform_tl(x, src, out[list[k]]);
        else
            transform_lit(x, src, out[list[k]]);
    }
}

void geo_transform_four(const GeoXform& x, const std::uint32_t* list, std::uint32_t n,
                        GeoVertex* out)
{
    // Screen-space vertices need no matrix work, so they take the one-at-a-time path at every
    // width.
    if (x.type == VT_TLVERTEX)
        geo_transform_one(x, list, n, out);
    else
        lanes4::transform_lanes(x, list, n, out);
}

// Everything from here to the end of the region is compiled for AVX2: the
// caller has asked the processor before it calls in.
#if defined(__clang__)
#define RS_GEO_AVX2_BEGIN                                                                          \
    _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define RS_GEO_AVX2_END _Pragma("clang attribute pop")
#elif defined(__GNUC__)
// The begin and end macros must stay paired: without the pop, the functions after the region would
// be compiled for AVX2 as well and could fail on processors that lack it.
#define RS_GEO_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define RS_GEO_AVX2_END _Pragma("GCC pop_options")
#endif

#if defined(RS_GEO_AVX2_BEGIN)
RS_GEO_AVX2_BEGIN
namespace
{
struct Lanes8
{
    using F = __m256;
    using I = __m256i;
    static constexpr int width = 8;
    static F set(float a) { return _mm256_set1_ps(a); }
    static I set_int(std::uint32_t a) { return _mm256_set1_epi32(static_cast<int>(a)); }
    static F add(F a, F b) { return _mm256_add_ps(a, b); }
    static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F div(F a, F b) { return _mm256_div_ps(a, b); }
    // The ordered, quiet predicates answer false for not-a-number, as the four-lane comparisons
    // do; an unordered one would break the bit-for-bit agreement between the widths.
    static F lt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    static F gt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static F le(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
    static F either(F a, F b) { return _mm256_or_ps(a, b); }
    static F both(F a, F b) { return _mm256_and_ps(a, b); }
    // The blend takes its second operand where the mask is set, hence b before a. It looks only at
    // the top bit of each lane, which is enough because the masks are all ones or all zeros.
    static F pick(F m, F a, F b) { return _mm256_blendv_ps(b, a, m); }
    static I pick(I m, I a, I b) { return _mm256_blendv_epi8(b, a, m); }
    static I bits(F m, std::uint32_t bit)
    {
        return _mm256_and_si256(_mm256_castps_si256(m), set_int(bit));
    }
    static I either(I a, I b) { return _mm256_or_si256(a, b); }
    static I both(I a, I b) { return _mm256_and_si256(a, b); }
    static I same(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    static I as_int(F a) { return _mm256_castps_si256(a); }
    static F as_float(I a) { return _mm256_castsi256_ps(a); }
    static I shift_right(I a, int n) { return _mm256_srli_epi32(a, n); }
    static F to_float(I a) { return _mm256_cvtepi32_ps(a); }
    static F load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, F a) { _mm256_storeu_ps(p, a); }
    // Rows of eight into columns of eight.
    static void transpose(F* r)
    {
        // Unpack and shuffle work inside each 128-bit half. After both stages u[0] holds column 0
        // of rows 0 to 3 in its low half and column 4 in its high half, and u[4] the same for rows
        // 4 to 7.
        F t[8], u[8];
        for (int i = 0; i < 8; i += 2)
        {
            t[i] = _mm256_unpacklo_ps(r[i], r[i + 1]);
            t[i + 1] = _mm256_unpackhi_ps(r[i], r[i + 1]);
        }
        for (int i = 0; i < 8; i += 4)
        {
            u[i] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(1, 0, 1, 0));
            u[i + 1] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(3, 2, 3, 2));
            u[i + 2] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(1, 0, 1, 0));
            u[i + 3] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(3, 2, 3, 2));
        }
        for (int i = 0; i < 4; ++i)
        {
            // 0x20 joins the two low halves into column i, and 0x31 the two high halves into
            // column i + 4.
            r[i] = _mm256_permute2f128_ps(u[i], u[i + 4], 0x20);
            r[i + 4] = _mm256_permute2f128_ps(u[i], u[i + 4], 0x31);
        }
    }
    static void columns(const float* const* s, F* col)
    {
        for (int j = 0; j < 8; ++j)
            col[j] = load(s[j]);
        transpose(col);
    }
    static void rows(F* col, GeoVertex* out, const std::uint32_t* id)
    {
        // Sixteen columns are two 8 x 8 blocks: the first gives floats 0 to 7 of each vertex, the
        // second floats 8 to 15.
        transpose(col);
        transpose(col + 8);
        for (int j = 0; j < 8; ++j)
        {
            float* d = reinterpret_cast<float*>(&out[id[j]]);
            store(d, col[j]);
            store(d + 8, col[j + 8]);
        }
    }
};

namespace lanes8
{
using L = Lanes8;
using F = L::F;
using I = L::I;
#include "platform/raster/rs_geom_lanes.h"
} // namespace lanes8
} // namespace

void geo_transform_eight(const GeoXform& x, const std::uint32_t* list, std::uint32_t n,
                         GeoVertex* out)
{
    if (x.type == VT_TLVERTEX)
        geo_transform_one(x, list, n, out);
    else
        lanes8::transform_lanes(x, list, n, out);
}
RS_GEO_AVX2_END
#else
void geo_transform_eight(const GeoXform& x, const std::uint32_t* list, std::uint32_t n,
                         GeoVertex* out)
{
    // Without a way to switch the instruction set for part of a file, the four-lane form stands
    // in; its values are the same, so callers see no difference.
    geo_transform_four(x, list, n, out);
}
#endif

// Called after each recorded piece. If the threads were last given 1000 pieces, nothing happens
// until the record holds 1256. A remainder smaller than the step is still unpublished when draw()
// returns.
void Geometry::recorded()
{
    const std::uint32_t n = m_record->size();
    if (m_bands && n - m_published >= k_publish_step)
    {
        m_published = n;
        m_bands->publish(n);
    }
}

void Geometry::emit_triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c)
{
    if (m_record)
    {
        m_record->triangle(a, b, c);
        recorded();
    }
    else
        raster_triangle(*m_p, a, b, c);
}

void Geometry::emit_line(const ScreenVertex& a, const ScreenVertex& b)
{
    if (m_record)
    {
        m_record->line(a, b);
        recorded();
    }
    else
        raster_line(*m_p, a, b);
}

void Geometry::emit_point(const ScreenVertex& a)
{
    if (m_record)
    {
        m_record->point(a);
        recorded();
    }
    else
        raster_point(*m_p, a);
}

// Stores the draw's state in members first, because the transform, clipping and emit methods all
// read it from there. Those pointers are set anew by each call, so the helpers may only run from
// within a draw.
void Geometry::draw(const Pipeline& p, const GeoState& g, std::uint32_t primitive,
                    std::uint32_t vertex_type, const void* vertices, std::uint32_t vertex_count,
                    const std::uint16_t* indices, std::uint32_t index_count, RasterStats& stats,
                    SceneRecord* record, BandThreads* bands)
{
    m_p = &p;
    m_record = record;
    m_bands = record ? bands : nullptr;
    if (record)
    {
        record->begin_draw(p);
        // Counting starts from what the record already holds, so that pieces of earlier draws do
        // not count towards this draw's first step.
        m_published = record->size();
    }
    m_g = &g;
    m_stats = &stats;

    const RasterViewport& vp = g.vp;
    GeoXform& x = m_x;
    x.g = &g;
    x.type = vertex_type;
    x.src = static_cast<const std::uint8_t*>(vertices);
    // The window in projected units: clip_x is its left edge and clip_y its top, so the bottom is
    // found by subtracting the height.
    x.xl = vp.clip_x;
    x.xr = vp.clip_x + vp.clip_width;
    x.yt = vp.clip_y;
    x.yb = vp.clip_y - vp.clip_height;
    // Half the window's size times k_guard, measured from its centre: a window from -1 to 1 gets a
    // guard band from -4 to 4.
    const float cx = (x.xl + x.xr) * 0.5f, hx = vp.clip_width * 0.5f * k_guard;
    const float cy = (x.yt + x.yb) * 0.5f, hy = vp.clip_height * 0.5f * k_guard;
    x.gxl = cx - hx;
    x.gxr = cx + hx;
    x.gyb = cy - hy;
    x.gyt = cy + hy;
    x.sx = static_cast<float>(vp.width) / vp.clip_width;
    x.sy = static_cast<float>(vp.height) / vp.clip_height;

    const std::uint32_t count = indices ? index_count : vertex_count;
    // Without indices the whole vertex array is transformed, including vertices past the last
    // whole piece.
    transform_reached(indices, indices ? reached(primitive, count) : count, vertex_count);

    // Must be taken after transform_reached, which may grow m_verts and move its storage.
    const Vert* v = m_verts.data();
    switch (primitive)
    {
    case PT_TRIANGLELIST:
        if (indices)
            for (std::uint32_t k = 0; k + 2 < count; k += 3)
                triangle(v[indices[k]], v[indices[k + 1]], v[indices[k + 2]]);
        else
            for (std::uint32_t k = 0; k + 2 < count; k += 3)
                triangle(v[k], v[k + 1], v[k + 2]);
        break;
    case PT_TRIANGLESTRIP:
    {
        auto at = [&](std::uint32_t k) -> const Vert& { return v[indices ? indices[k] : k]; };
        // Winding alternates along a strip, so odd triangles swap their last two vertices: k = 1
        // gives 1, 3, 2. Swapping those two leaves vertex k first, and flat shading takes its
        // colour from the first vertex.
        for (std::uint32_t k = 0; k + 2 < count; ++k)
        {
            if (k & 1)
                triangle(at(k), at(k + 2), at(k + 1));
            else
                triangle(at(k), at(k + 1), at(k + 2));
        }
        break;
    }
    case PT_TRIANGLEFAN:
    {
        auto at = [&](std::uint32_t k) -> const Vert& { return v[indices ? indices[k] : k]; };
        // The hub goes last, which keeps the winding and gives each triangle a first vertex of its
        // own for flat shading. Five vertices give (1,2,0), (2,3,0) and (3,4,0).
        for (std::uint32_t k = 1; k + 1 < count; ++k)
            triangle(at(k), at(k + 1), at(0));
        break;
    }
    case PT_LINELIST:
    {
        auto at = [&](std::uint32_t k) -> const Vert& { return v[indices ? indices[k] : k]; };
        for (std::uint32_t k = 0; k + 1 < count; k += 2)
            line(at(k), at(k + 1));
        break;
    }
    case PT_LINESTRIP:
    {
        auto at = [&](std::uint32_t k) -> const Vert& { return v[indices ? indices[k] : k]; };
        for (std::uint32_t k = 0; k + 1 < count; ++k)
            line(at(k), at(k + 1));
        break;
    }
    case PT_POINTLIST:
        for (std::uint32_t k = 0; k < count; ++k)
            point(v[indices ? indices[k] : k]);
        break;
    default:
        break;
    }
}

void Geometry::transform_reached(const std::uint16_t* indices, std::uint32_t count,
                                 std::uint32_t vertex_count)
{
    // The arrays grow but do not shrink, so later draws reuse them. New stamps are 0, a value that
    // m_generation does not have while indices are being marked.
    if (m_verts.size() < vertex_count)
    {
        m_verts.resize(vertex_count);
        m_stamp.resize(vertex_count, 0);
        m_list.resize(vertex_count);
    }
    std::uint32_t* list = m_list.data();
    std::uint32_t n = 0;
    if (indices)
    {
        // A new generation number makes all old stamps stale without clearing them. When the
        // counter wraps to 0, stamps from long ago could match again, so they are cleared once and
        // counting restarts at 1.
        if (++m_generation == 0)
        {
            std::fill(m_stamp.begin(), m_stamp.end(), 0u);
            m_generation = 1;
        }
        std::uint32_t* stamp = m_stamp.data();
        const std::uint32_t gen = m_generation;
        for (std::uint32_t k = 0; k < count; ++k)
        {
            const std::uint32_t i = indices[k];
            // Each vertex is listed once, however often it is indexed: 0 1 2 2 1 3 gives the list
            // 0 1 2 3. This also keeps n within vertex_count, the size that m_list is sure to
            // have.
            if (stamp[i] == gen) continue;
            stamp[i] = gen;
            list[n++] = i;
        }
    }
    else
    {
        n = vertex_count;
        for (std::uint32_t i = 0; i < n; ++i)
            list[i] = i;
    }
    m_stats->vertices_transformed += n;
    if (m_x.type == VT_TLVERTEX)
        geo_transform_one(m_x, list, n, m_verts.data());
    else if (raster_simd() != RasterSimd::Baseline) // AVX-512 processors have AVX2 too
        geo_transform_eight(m_x, list, n, m_verts.data());
    else
        geo_transform_four(m_x, list, n, m_verts.data());
}

void Geometry::project(Vert& v) const
{
    project_one(m_x, v);
}

// Takes triangles that are already clipped, projected and culled. A solid triangle that clipping
// turned into several pieces is counted once per piece.
void Geometry::filled(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c)
{
    ++m_stats->triangles;
    switch (m_g->fill)
    {
    case FILL_POINT:
        emit_point(a);
        emit_point(b);
        emit_point(c);
        break;
    case FILL_WIREFRAME:
        emit_line(a, b);
        emit_line(b, c);
        emit_line(c, a);
        break;
    default:
        emit_triangle(a, b, c);
        break;
    }
}

void Geometry::triangle(const Vert& a, const Vert& b, const Vert& c)
{
    // A bit left after the AND means that all three vertices are outside the same boundary, so
    // nothing can be visible. Codes LEFT, LEFT|TOP and LEFT reject; LEFT, RIGHT and TOP leave 0
    // and go on, since the triangle may still cross the window.
    if (a.code & b.code & c.code & C_REJECT) return;
    if ((a.code | b.code | c.code) & C_CLIP)
    {
        clipped_triangle(a, b, c);
        return;
    }
    // Twice the signed area. The screen positions can be read here because no vertex has a C_CLIP
    // bit, so all three were projected.
    const float area2 = (b.s.x - a.s.x) * (c.s.y - a.s.y) - (c.s.x - a.s.x) * (b.s.y - a.s.y);
    if (culled(m_g->cull, area2)) return;
    filled(a.s, b.s, c.s);
}

namespace
{
// Signed distance of a vertex to clip plane k (inside when >= 0).
struct ClipPlanes
{
    float gxl, gxr, gyb, gyt;
};

// The numbering of k has to match the plane_bits tables of the callers. The distances are linear
// in the clip-space coordinates, so the ratio of two of them gives the exact place where an edge
// meets the plane.
template <typename V> float plane_distance(const V& v, int k, const ClipPlanes& pl)
{
    switch (k)
    {
    case 0:
        return v.cz; // near
    case 1:
        return v.cw - v.cz; // far
    case 2:
        return v.cx - pl.gxl * v.cw; // guard left
    case 3:
        return pl.gxr * v.cw - v.cx; // guard right
    case 4:
        return v.cy - pl.gyb * v.cw; // guard bottom
    default:
        return pl.gyt * v.cw - v.cy; // guard top
    }
}

template <typename V> V lerp_vert(const V& a, const V& b, float t)
{
    auto l = [t](float x, float y) { return x + (y - x) * t; };
    // Starting from a copy of a leaves the screen position, rhw and code stale, so the result
    // needs project() before it is drawn. Colour, fog and texture coordinates are blended in clip
    // space, before the divide, which keeps them correct in perspective.
    V o = a;
    o.cx = l(a.cx, b.cx);
    o.cy = l(a.cy, b.cy);
    o.cz = l(a.cz, b.cz);
    o.cw = l(a.cw, b.cw);
    o.s.r = l(a.s.r, b.s.r);
    o.s.g = l(a.s.g, b.s.g);
    o.s.b = l(a.s.b, b.s.b);
    o.s.a = l(a.s.a, b.s.a);
    o.s.f = l(a.s.f, b.s.f);
    o.s.u = l(a.s.u, b.s.u);
    o.s.v = l(a.s.v, b.s.v);
    return o;
}
} // namespace

void Geometry::clipped_triangle(const Vert& a, const Vert& b, const Vert& c)
{
    // Cutting a convex polygon with one plane adds at most one corner, so three corners and six
    // planes give at most nine.
    constexpr int k_max = 3 + 6;
    Vert buf[2][k_max + 1];
    int n = 3;
    buf[0][0] = a;
    buf[0][1] = b;
    buf[0][2] = c;
    int cur = 0;
    const std::uint32_t codes = a.code | b.code | c.code;
    static constexpr std::uint32_t plane_bits[6] = {C_NEAR,   C_FAR,     C_GLEFT,
                                                    C_GRIGHT, C_GBOTTOM, C_GTOP};
    const ClipPlanes pl{m_x.gxl, m_x.gxr, m_x.gyb, m_x.gyt};
    for (int k = 0; k < 6 && n >= 3; ++k)
    {
        // A plane that has all the original vertices inside can be skipped: corners made by
        // cutting lie between those vertices and so are inside it too.
        if (!(codes & plane_bits[k])) continue;
        const Vert* in = buf[cur];
        Vert* out = buf[cur ^ 1];
        int m = 0;
        for (int i = 0; i < n; ++i)
        {
            const Vert& p = in[i];
            const Vert& q = in[(i + 1) % n];
            const float dp = plane_distance(p, k, pl), dq = plane_distance(q, k, pl);
            // Walks the edges p to q: an inside p is kept, and an edge that changes sides adds its
            // crossing point. With dp = 3 and dq = -1 the crossing is at t = 3 / 4. The signs
            // differ, so the divisor is not zero.
            if (dp >= 0.0f) out[m++] = p;
            if ((dp >= 0.0f) != (dq >= 0.0f) && m < k_max)
                out[m++] = lerp_vert(p, q, dp / (dp - dq));
        }
        n = m;
        cur ^= 1;
    }
    if (n < 3) return;
    Vert* poly = buf[cur];
    for (int i = 0; i < n; ++i)
    {
        // The near plane is tested on cz alone, so a corner can still have a cw of zero or less.
        // The whole triangle is dropped then, and the negated comparison catches not-a-number as
        // well.
        if (!(poly[i].cw > 0.0f)) return;
        project(poly[i]);
    }
    float area2 = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const ScreenVertex& p = poly[i].s;
        const ScreenVertex& q = poly[(i + 1) % n].s;
        // The shoelace sum gives twice the signed area of the whole polygon, with the same sign as
        // the formula in triangle(), so clipped and unclipped triangles are culled alike.
        area2 += p.x * q.y - q.x * p.y;
    }
    if (culled(m_g->cull, area2)) return;
    // Draws the polygon's outline here instead of going through filled(), which would also draw
    // the inner edges of the fan, and counts it as one triangle.
    if (m_g->fill == FILL_WIREFRAME)
    {
        ++m_stats->triangles;
        for (int i = 0; i < n; ++i)
            emit_line(poly[i].s, poly[(i + 1) % n].s);
        return;
    }
    // Flat shading keeps the triangle's first vertex's colour for every
    // piece, though clipping may have cut that vertex away.
    if (m_p->flat)
    {
        // Corner 0 comes first in every piece of the fan below, so setting its colour is enough.
        poly[0].s.r = a.s.r;
        poly[0].s.g = a.s.g;
        poly[0].s.b = a.s.b;
        poly[0].s.a = a.s.a;
    }
    for (int i = 1; i + 1 < n; ++i)
        filled(poly[0].s, poly[i].s, poly[i + 1].s);
}

void Geometry::line(const Vert& va, const Vert& vb)
{
    // Clipping moves the ends, and the originals are shared with neighbouring pieces of the draw,
    // so the work is done on copies.
    Vert a = va;
    Vert b = vb;
    if (a.code & b.code & C_REJECT) return;
    const std::uint32_t codes = a.code | b.code;
    if (codes & C_CLIP)
    {
        const ClipPlanes pl{m_x.gxl, m_x.gxr, m_x.gyb, m_x.gyt};
        static constexpr std::uint32_t plane_bits[6] = {C_NEAR,   C_FAR,     C_GLEFT,
                                                        C_GRIGHT, C_GBOTTOM, C_GTOP};
        for (int k = 0; k < 6; ++k)
        {
            if (!(codes & plane_bits[k])) continue;
            // Measured afresh for each plane, because an earlier plane may have moved an end.
            const float da = plane_distance(a, k, pl), db = plane_distance(b, k, pl);
            if (da < 0.0f && db < 0.0f) return;
            // In both branches t runs from a to b. With da = -1 and db = 3, a moves to t = 0.25;
            // with da = 3 and db = -1, b moves to t = 0.75.
            if (da < 0.0f)
                a = lerp_vert(a, b, da / (da - db));
            else if (db < 0.0f)
                b = lerp_vert(a, b, da / (da - db));
        }
        if (!(a.cw > 0.0f) || !(b.cw > 0.0f)) return;
        // Both ends are projected, even if just one was cut: the cut one has a stale screen
        // position, and projecting the other again gives the same result.
        project(a);
        project(b);
    }
    emit_line(a.s, b.s);
}

void Geometry::point(const Vert& v)
{
    // A point is kept or dropped as a whole by its own position, so one just outside the window
    // goes even though it is inside the guard band.
    if (v.code & (C_REJECT | C_CLIP)) return;
    emit_point(v.s);
}
} // namespace plat::rs
