// Scan conversion of the software 3D device: triangles into spans (top-left
// fill rule, pixel centres at integers), spans into chunks for the pixel
// stages, and the simple per-pixel paths for lines and points.
#include "platform/raster/rs_internal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat::rs
{
namespace
{
// Not-a-number ends at the low bound.
inline float clampf(float v, float lo, float hi)
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

// Vertex values are spread over the inner part of their integer range
// (0..255 becomes 0.25..255.75: the same integers at both ends), so that the
// rounding of the stepping can never carry a value outside the range; the
// span start is clamped to that inner range.
constexpr float k_zlo = 0.25f, k_zhi = 65535.75f;
constexpr float k_clo = 0.25f, k_chi = 255.75f;
inline float inner_z(float z, float bias)
{
    return 0.25f + std::max(z - bias, 0.0f) * (65535.5f / 65535.0f);
}
inline float inner_c(float c)
{
    return 0.25f + c * (255.5f / 255.0f);
}

// Saturated: a sliver triangle's gradient can be far beyond the int range,
// and converting such a float is undefined.
inline std::int32_t to_fix(float v, float scale)
{
    const float f = v * scale;
    if (!(f > -2147483648.0f)) return f != f ? 0 : INT32_MIN;
    if (f >= 2147483648.0f) return INT32_MAX;
    return static_cast<std::int32_t>(f);
}

// Four floats or ints side by side: the planes of a triangle four attributes
// to a vector, and the edge walk four rows at a time. Every operation is the
// IEEE one of the scalar code it stands for (no fused multiply-add), so both
// forms give the same values to the bit.
#if defined(__SSE2__)
struct F4
{
    __m128 v;
};
struct I4
{
    __m128i v;
};
inline F4 f4(float a)
{
    return {_mm_set1_ps(a)};
}
inline F4 f4(float a, float b, float c, float d)
{
    return {_mm_setr_ps(a, b, c, d)};
}
inline F4 load4(const float* p)
{
    return {_mm_loadu_ps(p)};
}
inline void store4(float* p, F4 a)
{
    _mm_storeu_ps(p, a.v);
}
inline F4 operator+(F4 a, F4 b)
{
    return {_mm_add_ps(a.v, b.v)};
}
inline F4 operator-(F4 a, F4 b)
{
    return {_mm_sub_ps(a.v, b.v)};
}
inline F4 operator*(F4 a, F4 b)
{
    return {_mm_mul_ps(a.v, b.v)};
}
inline F4 operator/(F4 a, F4 b)
{
    return {_mm_div_ps(a.v, b.v)};
}
// a > b ? a : b and a < b ? a : b, lane by lane: b where either is not a number.
inline F4 vmax(F4 a, F4 b)
{
    return {_mm_max_ps(a.v, b.v)};
}
inline F4 vmin(F4 a, F4 b)
{
    return {_mm_min_ps(a.v, b.v)};
}
// All ones where a < b (a > b).
inline I4 lt(F4 a, F4 b)
{
    return {_mm_castps_si128(_mm_cmplt_ps(a.v, b.v))};
}
inline I4 gt(F4 a, F4 b)
{
    return {_mm_castps_si128(_mm_cmpgt_ps(a.v, b.v))};
}
// m ? a : b
inline F4 pick(I4 m, F4 a, F4 b)
{
    const __m128 mf = _mm_castsi128_ps(m.v);
    return {_mm_or_ps(_mm_and_ps(mf, a.v), _mm_andnot_ps(mf, b.v))};
}
inline I4 i4(int a)
{
    return {_mm_set1_epi32(a)};
}
inline I4 i4(int a, int b, int c, int d)
{
    return {_mm_setr_epi32(a, b, c, d)};
}
inline I4 operator+(I4 a, I4 b)
{
    return {_mm_add_epi32(a.v, b.v)};
}
inline I4 operator-(I4 a, I4 b)
{
    return {_mm_sub_epi32(a.v, b.v)};
}
inline I4 operator&(I4 a, I4 b)
{
    return {_mm_and_si128(a.v, b.v)};
}
inline I4 gt(I4 a, I4 b)
{
    return {_mm_cmpgt_epi32(a.v, b.v)};
}
// Truncation of values inside the int range, and back.
inline I4 trunc4(F4 a)
{
    return {_mm_cvttps_epi32(a.v)};
}
inline F4 float4(I4 a)
{
    return {_mm_cvtepi32_ps(a.v)};
}
inline void store4(std::int32_t* p, I4 a)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v);
}
// Bit i set where lane i of a mask is.
inline int lanes(I4 m)
{
    return _mm_movemask_ps(_mm_castsi128_ps(m.v));
}
inline float first(F4 a)
{
    return _mm_cvtss_f32(a.v);
}
// [a0, a1, a2, x]
inline F4 with_last(F4 a, float x)
{
    const __m128 hi = _mm_unpackhi_ps(a.v, _mm_set1_ps(x));
    return {_mm_shuffle_ps(a.v, hi, _MM_SHUFFLE(1, 0, 1, 0))};
}
// [a1, a2, x, y]
inline F4 middle_with(F4 a, float x, float y)
{
    return {_mm_shuffle_ps(a.v, _mm_setr_ps(x, y, 0.0f, 0.0f), _MM_SHUFFLE(1, 0, 2, 1))};
}
// to_fix of four values: the truncation answers INT32_MIN beyond the range,
// which becomes INT32_MAX at the top end and 0 for not-a-number.
inline I4 to_fix4(F4 v, F4 scale)
{
    const __m128 f = _mm_mul_ps(v.v, scale.v);
    const __m128i r = _mm_xor_si128(_mm_cvttps_epi32(f),
                                    _mm_castps_si128(_mm_cmpge_ps(f, _mm_set1_ps(2147483648.0f))));
    return {_mm_andnot_si128(_mm_castps_si128(_mm_cmpunord_ps(f, f)), r)};
}
#else
struct F4
{
    float v[4];
};
struct I4
{
    std::int32_t v[4];
};
template <class R, class A, class Op> inline R each(const A& a, const A& b, Op op)
{
    R r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = op(a.v[i], b.v[i]);
    return r;
}
inline F4 f4(float a)
{
    return {{a, a, a, a}};
}
inline F4 f4(float a, float b, float c, float d)
{
    return {{a, b, c, d}};
}
inline F4 load4(const float* p)
{
    return {{p[0], p[1], p[2], p[3]}};
}
inline void store4(float* p, F4 a)
{
    for (int i = 0; i < 4; ++i)
        p[i] = a.v[i];
}
inline F4 operator+(F4 a, F4 b)
{
    return each<F4>(a, b, [](float x, float y) { return x + y; });
}
inline F4 operator-(F4 a, F4 b)
{
    return each<F4>(a, b, [](float x, float y) { return x - y; });
}
inline F4 operator*(F4 a, F4 b)
{
    return each<F4>(a, b, [](float x, float y) { return x * y; });
}
inline F4 operator/(F4 a, F4 b)
{
    return each<F4>(a, b, [](float x, float y) { return x / y; });
}
inline F4 vmax(F4 a, F4 b)
{
    return each<F4>(a, b, [](float x, float y) { return x > y ? x : y; });
}
inline F4 vmin(F4 a, F4 b)
{
    return each<F4>(a, b, [](float x, float y) { return x < y ? x : y; });
}
inline I4 lt(F4 a, F4 b)
{
    return each<I4>(a, b, [](float x, float y) { return x < y ? -1 : 0; });
}
inline I4 gt(F4 a, F4 b)
{
    return each<I4>(a, b, [](float x, float y) { return x > y ? -1 : 0; });
}
inline F4 pick(I4 m, F4 a, F4 b)
{
    F4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = m.v[i] ? a.v[i] : b.v[i];
    return r;
}
inline I4 i4(int a)
{
    return {{a, a, a, a}};
}
inline I4 i4(int a, int b, int c, int d)
{
    return {{a, b, c, d}};
}
inline I4 operator+(I4 a, I4 b)
{
    return each<I4>(a, b, [](std::int32_t x, std::int32_t y) { return fix_add(x, y); });
}
inline I4 operator-(I4 a, I4 b)
{
    return each<I4>(a, b, [](std::int32_t x, std::int32_t y) { return fix_add(x, -y); });
}
inline I4 operator&(I4 a, I4 b)
{
    return each<I4>(a, b, [](std::int32_t x, std::int32_t y) { return x & y; });
}
inline I4 gt(I4 a, I4 b)
{
    return each<I4>(a, b, [](std::int32_t x, std::int32_t y) { return x > y ? -1 : 0; });
}
inline I4 trunc4(F4 a)
{
    I4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = static_cast<std::int32_t>(a.v[i]);
    return r;
}
inline F4 float4(I4 a)
{
    F4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = static_cast<float>(a.v[i]);
    return r;
}
inline void store4(std::int32_t* p, I4 a)
{
    for (int i = 0; i < 4; ++i)
        p[i] = a.v[i];
}
inline int lanes(I4 m)
{
    return (m.v[0] ? 1 : 0) | (m.v[1] ? 2 : 0) | (m.v[2] ? 4 : 0) | (m.v[3] ? 8 : 0);
}
inline float first(F4 a)
{
    return a.v[0];
}
inline F4 with_last(F4 a, float x)
{
    return {{a.v[0], a.v[1], a.v[2], x}};
}
inline F4 middle_with(F4 a, float x, float y)
{
    return {{a.v[1], a.v[2], x, y}};
}
inline I4 to_fix4(F4 v, F4 scale)
{
    I4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = to_fix(v.v[i], scale.v[i]);
    return r;
}
#endif

// ceil(v) held within lo..hi (not-a-number at lo) before it becomes an
// integer, four at a time; lo and hi are small integers, exact as floats.
inline I4 clamp_ceil4(F4 v, F4 lo, F4 hi)
{
    const F4 c = vmin(vmax(v, lo), hi);
    const I4 t = trunc4(c);
    return t - gt(c, float4(t));
}

// A triangle's planes, four attributes to a vector: [r, g, b, a], [z, fog]
// and [1/w, u/w, v/w], each as its value at the origin and its screen
// gradients, and the fixed-point steps along x that every span shares.
struct Planes
{
    float ox, oy; // origin of the planes
    F4 c[3], dx[3], dy[3];
    I4 keep[2]; // the fixed-point lanes the pipeline reads (the others are 0)
    // What every span of the triangle shares, in place: the steps, u and v
    // at 0 and the draw's texture and constants.
    SpanCtx shared;
    float dq, duq, dvq, half;
};
static_assert(offsetof(Planes, dvq) == offsetof(Planes, duq) + 4, "duq and dvq copied as one");

// A span's fields from z to pc are copied from the shared ones as one block,
// and its start values written over them: the copy is a few wide moves where
// field by field it was a load and a store each.
constexpr std::size_t k_shared_from = offsetof(SpanCtx, z);
constexpr std::size_t k_shared_to = offsetof(SpanCtx, pc) + sizeof(SpanCtx::pc);
static_assert(offsetof(SpanCtx, dz) > k_shared_from && offsetof(SpanCtx, df) < k_shared_to &&
                  offsetof(SpanCtx, tex) < k_shared_to,
              "the shared block holds the steps, the texture and the constants");
static_assert(offsetof(Persp, uq) == 4 && offsetof(Persp, vq) == 8 && offsetof(Persp, dq) == 12 &&
                  offsetof(Persp, u) == 24 && offsetof(Persp, v) == 28 &&
                  offsetof(Persp, iq) == 32 && offsetof(Persp, half) == 36,
              "the walk's start is written four floats at a time");
static_assert(offsetof(SpanCtx, g) == offsetof(SpanCtx, r) + 4 &&
                  offsetof(SpanCtx, b) == offsetof(SpanCtx, r) + 8 &&
                  offsetof(SpanCtx, a) == offsetof(SpanCtx, r) + 12,
              "r, g, b and a are written as one vector");

inline void copy_shared(SpanCtx& c, const SpanCtx& from)
{
    std::memcpy(reinterpret_cast<unsigned char*>(&c) + k_shared_from,
                reinterpret_cast<const unsigned char*>(&from) + k_shared_from,
                k_shared_to - k_shared_from);
}

inline void store_rgba(SpanCtx& c, I4 rgba)
{
    alignas(16) std::int32_t v[4];
    store4(v, rgba);
    std::memcpy(reinterpret_cast<unsigned char*>(&c) + offsetof(SpanCtx, r), v, sizeof v);
}
enum Group
{
    G_RGBA,
    G_ZF,
    G_PERSP
};

// The gradients of a triangle: its two edges from v0 and 1 / the determinant.
struct Grad4
{
    F4 e1x, e1y, e2x, e2y, inv_det;
    void make(int g, F4 a0, F4 a1, F4 a2, Planes& s) const
    {
        const F4 d1 = a1 - a0, d2 = a2 - a0;
        s.dx[g] = (d1 * e2y - d2 * e1y) * inv_det;
        s.dy[g] = (d2 * e1x - d1 * e2x) * inv_det;
        s.c[g] = a0;
    }
};

inline F4 inner_rgba(const ScreenVertex& v)
{
    return f4(0.25f) + load4(&v.r) * f4(255.5f / 255.0f);
}

void set_up_planes(const Pipeline& p, const ScreenVertex& first, const ScreenVertex* v0,
                   const ScreenVertex* v1, const ScreenVertex* v2, float e1x, float e1y, float e2x,
                   float e2y, float inv_det, Planes& s)
{
    Grad4 gr{f4(e1x), f4(e1y), f4(e2x), f4(e2y), f4(inv_det)};
    const F4 zero = f4(0.0f);
    s.ox = v0->x;
    s.oy = v0->y;
    const bool fog = p.use_fog;
    // inner_z of z and inner_c of the fog factor, side by side.
    const F4 bias = f4(static_cast<float>(p.zbias), 0.0f, 0.0f, 0.0f);
    const F4 least = f4(0.0f, -HUGE_VALF, -HUGE_VALF, -HUGE_VALF);
    const F4 spread = f4(65535.5f / 65535.0f, 255.5f / 255.0f, 0.0f, 0.0f);
    auto zf = [&](const ScreenVertex& v)
    { return f4(0.25f) + vmax(least, f4(v.z, fog ? v.f : 0.0f, 0.0f, 0.0f) - bias) * spread; };
    gr.make(G_ZF, zf(*v0), zf(*v1), zf(*v2), s);
    const int rgb = p.use_rgb ? -1 : 0;
    s.keep[G_RGBA] = i4(rgb, rgb, rgb, p.use_alpha ? -1 : 0);
    s.keep[G_ZF] = i4(-1, fog ? -1 : 0, 0, 0);
    SpanCtx& sh = s.shared;
    alignas(16) std::int32_t d[4];
    store4(d, to_fix4(s.dx[G_ZF], f4(32768.0f, 65536.0f, 0.0f, 0.0f)) & s.keep[G_ZF]);
    sh.z = sh.r = sh.g = sh.b = sh.a = sh.f = 0; // each span's own
    sh.dz = d[0];
    sh.df = d[1];
    sh.dr = sh.dg = sh.db = sh.da = 0;
    sh.u = sh.v = 0;
    sh.du = sh.dv = 0;
    sh.tex = &p.tex;
    sh.pc = &p.pc;
    if (p.flat)
    {
        // Flat shading takes the colour of the triangle's first vertex.
        s.c[G_RGBA] = inner_rgba(first);
        s.dx[G_RGBA] = s.dy[G_RGBA] = zero;
    }
    else if (p.use_rgb || p.use_alpha)
    {
        gr.make(G_RGBA, inner_rgba(*v0), inner_rgba(*v1), inner_rgba(*v2), s);
        store4(d, to_fix4(s.dx[G_RGBA], f4(65536.0f)) & s.keep[G_RGBA]);
        sh.dr = d[0];
        sh.dg = d[1];
        sh.db = d[2];
        sh.da = d[3];
    }
    else
        s.c[G_RGBA] = s.dx[G_RGBA] = s.dy[G_RGBA] = zero;
    if (p.textured)
    {
        // Wrapping makes whole-texture shifts invisible; taking them out keeps
        // the float planes precise for long repeating roads.
        const float w = static_cast<float>(p.tex.width), h = static_cast<float>(p.tex.height);
        const float su = std::floor(std::min({v0->u, v1->u, v2->u}));
        const float sv = std::floor(std::min({v0->v, v1->v, v2->v}));
        // [q, (u - su) * w * q, (v - sv) * h * q]: the first lane (1 - 0) * 1 * q.
        const F4 shift = f4(0.0f, su, sv, 0.0f), scale = f4(1.0f, w, h, 0.0f);
        auto at = [&](const ScreenVertex& v)
        {
            const float q = p.perspective ? v.rhw : 1.0f;
            return (f4(1.0f, v.u, v.v, 0.0f) - shift) * scale * f4(q);
        };
        gr.make(G_PERSP, at(*v0), at(*v1), at(*v2), s);
        alignas(16) float dq[4];
        store4(dq, s.dx[G_PERSP]);
        s.dq = dq[0];
        s.duq = dq[1];
        s.dvq = dq[2];
        s.half = p.bilinear ? 0.5f : 0.0f;
    }
}

inline void run_chunk(const Pipeline& p, SpanCtx& c)
{
    if (!p.ztest(c)) return;
    p.colour(c);
    *p.pixel_count += p.write(c);
    if (p.zwrite) zwrite_stage(c);
}

// A span's start values and steps, and its perspective walk: every plane at
// (xa, y), z and the colours clamped to their inner ranges and in fixed point
// (15 and 16 fraction bits). Without Colour the pipeline reads neither the
// colours nor alpha, and they are 0.
template <bool Textured, bool Colour>
inline void span_setup(const Pipeline& p, const Planes& s, int y, int xa, int xb, SpanCtx& c,
                       Persp& pe)
{
    const F4 fy = f4(static_cast<float>(y) - s.oy);
    const F4 fx = f4(static_cast<float>(xa) - s.ox);
    auto at = [&](int g) { return s.c[g] + s.dx[g] * fx + s.dy[g] * fy; };

    c.n = xb - xa;
    c.room = p.row_px - xa;
    c.dst = p.pixels + static_cast<std::ptrdiff_t>(y) * p.pitch +
            static_cast<std::ptrdiff_t>(xa) * p.bpp;
    c.zrow = p.z ? reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(p.z) +
                                                    static_cast<std::ptrdiff_t>(y) * p.z_pitch) +
                       xa
                 : nullptr;
    copy_shared(c, s.shared);
    if constexpr (Colour)
        store_rgba(c, trunc4(vmin(vmax(at(G_RGBA), f4(k_clo)), f4(k_chi)) * f4(65536.0f)) &
                          s.keep[G_RGBA]);
    else
        store_rgba(c, i4(0));
    alignas(16) std::int32_t zf[4];
    store4(zf, trunc4(vmin(vmax(at(G_ZF), f4(k_zlo, k_clo, k_clo, k_clo)),
                           f4(k_zhi, k_chi, k_chi, k_chi)) *
                      f4(32768.0f, 65536.0f, 65536.0f, 65536.0f)) &
                   s.keep[G_ZF]);
    c.z = zf[0];
    c.f = zf[1];

    if constexpr (Textured)
    {
        // [q, uq, vq, dq], [duq, dvq] and [u, v, iq, half], each written as
        // one: u and v are uq and vq times iq, lane by lane.
        const F4 w = at(G_PERSP);
        const float iq = 1.0f / std::max(first(w), 1e-12f);
        alignas(16) float head[4], tail[4];
        store4(head, with_last(w, s.dq));
        store4(tail, middle_with(w * f4(iq), iq, s.half));
        std::memcpy(&pe.q, head, sizeof head);
        std::memcpy(&pe.duq, &s.duq, 2 * sizeof(float));
        std::memcpy(&pe.u, tail, sizeof tail);
    }
    else
        pe = Persp{};
}

// A span through the general stages, a chunk at a time.
void span_chunks(const Pipeline& p, SpanCtx& c, Persp& pe)
{
    const int bpp = p.bpp;
    const int n = c.n;
    for (int x = 0; x < n;)
    {
        const int len = std::min(k_chunk, n - x);
        c.n = len;
        if (p.textured)
        {
            if (n <= k_short_span)
                persp_short(pe, p.tex, c.u, c.v, c.du, c.dv);
            else
                persp_chunk(pe, len, x + len >= n, p.tex, c.u, c.v, c.du, c.dv);
        }
        run_chunk(p, c);
        c.dst += len * bpp;
        if (c.zrow) c.zrow += len;
        c.z = fix_add(c.z, fix_mul(c.dz, len));
        c.r = fix_add(c.r, fix_mul(c.dr, len));
        c.g = fix_add(c.g, fix_mul(c.dg, len));
        c.b = fix_add(c.b, fix_mul(c.db, len));
        c.a = fix_add(c.a, fix_mul(c.da, len));
        c.f = fix_add(c.f, fix_mul(c.df, len));
        x += len;
    }
}

// The sorted corners of a triangle with what its edge walk needs.
struct Corners
{
    const ScreenVertex *v0, *v1, *v2;
    const ScreenVertex* first; // the first vertex as drawn (flat shading)
    float e1x, e1y, e2x, e2y, det;
    bool long_left; // the long edge v0-v2 is on the left (v1 lies to its right)
    float long_slope, top_slope, bot_slope, inv_det;
};

// The rows of a triangle four at a time, their spans handed on in row order:
// a batch loop takes them a few at a time, so that its set-up is paid once
// for them all. The planes are set up at the first span: a thin triangle may
// cover no pixel centre at all.
template <bool Textured, bool Colour>
void draw_rows(const Pipeline& p, const Corners& k, int y_start, int y_end)
{
    struct Batch
    {
        SpanCtx c[k_batch];
        Persp pe[k_batch];
    } batch;
    // The next free place in the batch.
    SpanCtx* c = batch.c;
    Persp* pe = batch.pe;
    Planes s;
    bool planes = false;
    const F4 lo = f4(static_cast<float>(p.sx0)), hi = f4(static_cast<float>(p.sx1));
    const F4 x0 = f4(k.v0->x), y0 = f4(k.v0->y), x1 = f4(k.v1->x), y1 = f4(k.v1->y);
    const F4 ls = f4(k.long_slope), ts = f4(k.top_slope), bs = f4(k.bot_slope);
    for (int y = y_start; y < y_end; y += 4)
    {
        const I4 rows = i4(y) + i4(0, 1, 2, 3);
        const F4 fy = float4(rows);
        const F4 xl = x0 + (fy - y0) * ls;
        const F4 xs = pick(lt(fy, y1), x0 + (fy - y0) * ts, x1 + (fy - y1) * bs);
        const I4 xa = clamp_ceil4(k.long_left ? xl : xs, lo, hi);
        const I4 xb = clamp_ceil4(k.long_left ? xs : xl, lo, hi);
        int m = lanes(gt(xb, xa) & gt(i4(y_end), rows));
        if (!m) continue;
        if (!planes)
        {
            set_up_planes(p, *k.first, k.v0, k.v1, k.v2, k.e1x, k.e1y, k.e2x, k.e2y, k.inv_det, s);
            planes = true;
        }
        alignas(16) std::int32_t a[4], b[4];
        store4(a, xa);
        store4(b, xb);
        for (; m; m &= m - 1)
        {
            const int i = std::countr_zero(static_cast<unsigned>(m));
            const Planes* planes_at = &s;
#if defined(__GNUC__)
            // The planes are read from memory span by span: held across the
            // loop they would not fit the registers, and their copies on the
            // stack would be made again at every row.
            __asm__("" : "+r"(planes_at));
#endif
            span_setup<Textured, Colour>(p, *planes_at, y + i, a[i], b[i], *c, *pe);
            if (p.fused_batch)
            {
                ++c;
                ++pe;
                if (c == batch.c + k_batch)
                {
                    *p.pixel_count += p.fused_batch(batch.c, batch.pe, k_batch);
                    c = batch.c;
                    pe = batch.pe;
                }
            }
            else if (p.fused)
                *p.pixel_count += p.fused(*c, *pe);
            else
                span_chunks(p, *c, *pe);
        }
    }
    if (c != batch.c)
        *p.pixel_count += p.fused_batch(batch.c, batch.pe, static_cast<int>(c - batch.c));
}
} // namespace

void raster_triangle(const Pipeline& p, const ScreenVertex& a, const ScreenVertex& b,
                     const ScreenVertex& c)
{
    Corners k;
    k.first = &a;
    // The rows first, from the lowest and highest corner: most triangles that
    // end here cover no pixel centre (a corner that is not a number gives
    // some rows, and ends at the next test).
    const float top = std::min(std::min(a.y, b.y), c.y), bottom = std::max(std::max(a.y, b.y), c.y);
    alignas(16) std::int32_t rows[4];
    store4(rows, clamp_ceil4(f4(top, bottom, 0.0f, 0.0f), f4(static_cast<float>(p.sy0)),
                             f4(static_cast<float>(p.sy1))));
    const int y_start = std::max(rows[0], p.band.y0);
    const int y_end = std::min(rows[1], p.band.y1);
    if (y_start >= y_end) return;
    // x - x is 0 for a finite x and not a number otherwise.
    const float finite =
        (a.x - a.x) + (a.y - a.y) + (b.x - b.x) + (b.y - b.y) + (c.x - c.x) + (c.y - c.y);
    if (finite != 0.0f) return;

    const ScreenVertex* v0 = &a;
    const ScreenVertex* v1 = &b;
    const ScreenVertex* v2 = &c;
    // Sorted by y without jumps: which corner is where is hard to predict.
    auto order = [](const ScreenVertex*& lo, const ScreenVertex*& hi)
    {
        const bool swap = hi->y < lo->y;
        const ScreenVertex* l = swap ? hi : lo;
        hi = swap ? lo : hi;
        lo = l;
    };
    order(v0, v1);
    order(v1, v2);
    order(v0, v1);
    k.e1x = v1->x - v0->x;
    k.e1y = v1->y - v0->y;
    k.e2x = v2->x - v0->x;
    k.e2y = v2->y - v0->y;
    k.det = k.e1x * k.e2y - k.e2x * k.e1y;
    if (k.det == 0.0f || !std::isfinite(k.det)) return;
    k.v0 = v0;
    k.v1 = v1;
    k.v2 = v2;
    k.long_left = k.det > 0.0f;
    // The four divides in one: 1 / det and the three edges' slopes (an edge
    // without height has none).
    alignas(16) float q[4];
    store4(q, f4(1.0f, v2->x - v0->x, v1->x - v0->x, v2->x - v1->x) /
                  f4(k.det, v2->y - v0->y, v1->y > v0->y ? v1->y - v0->y : 1.0f,
                     v2->y > v1->y ? v2->y - v1->y : 1.0f));
    k.inv_det = q[0];
    k.long_slope = q[1];
    k.top_slope = v1->y > v0->y ? q[2] : 0.0f;
    k.bot_slope = v2->y > v1->y ? q[3] : 0.0f;
    if (!p.textured)
        draw_rows<false, true>(p, k, y_start, y_end);
    else if (p.use_rgb || p.use_alpha)
        draw_rows<true, true>(p, k, y_start, y_end);
    else
        draw_rows<true, false>(p, k, y_start, y_end);
}

namespace
{
// One pixel with its attributes, through the same stages as the spans.
void pixel(const Pipeline& p, int x, int y, const ScreenVertex& v)
{
    if (x < p.sx0 || x >= p.sx1 || y < p.sy0 || y >= p.sy1) return;
    if (!p.band.has(y)) return;
    SpanCtx c;
    c.n = 1;
    c.zrow = nullptr;
    c.dz = c.dr = c.dg = c.db = c.da = c.df = 0;
    c.u = c.v = 0;
    c.du = c.dv = 0;
    c.tex = &p.tex;
    c.pc = &p.pc;
    c.dst = p.pixels + static_cast<std::ptrdiff_t>(y) * p.pitch +
            static_cast<std::ptrdiff_t>(x) * p.bpp;
    if (p.z)
        c.zrow = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(p.z) +
                                                  static_cast<std::ptrdiff_t>(y) * p.z_pitch) +
                 x;
    c.z = to_fix(clampf(inner_z(v.z, static_cast<float>(p.zbias)), k_zlo, k_zhi), 32768.0f);
    c.r = to_fix(clampf(inner_c(v.r), k_clo, k_chi), 65536.0f);
    c.g = to_fix(clampf(inner_c(v.g), k_clo, k_chi), 65536.0f);
    c.b = to_fix(clampf(inner_c(v.b), k_clo, k_chi), 65536.0f);
    c.a = to_fix(clampf(inner_c(v.a), k_clo, k_chi), 65536.0f);
    c.f = to_fix(clampf(inner_c(v.f), k_clo, k_chi), 65536.0f);
    if (p.textured)
    {
        const float half = p.bilinear ? 0.5f : 0.0f;
        c.u = tex_fix(v.u * static_cast<float>(p.tex.width) - half, p.tex.width, p.pow2);
        c.v = tex_fix(v.v * static_cast<float>(p.tex.height) - half, p.tex.height, p.pow2);
    }
    run_chunk(p, c);
}

ScreenVertex lerp(const ScreenVertex& a, const ScreenVertex& b, float t, bool perspective)
{
    auto l = [t](float x, float y) { return x + (y - x) * t; };
    ScreenVertex o;
    o.x = l(a.x, b.x);
    o.y = l(a.y, b.y);
    o.z = l(a.z, b.z);
    o.rhw = l(a.rhw, b.rhw);
    o.r = l(a.r, b.r);
    o.g = l(a.g, b.g);
    o.b = l(a.b, b.b);
    o.a = l(a.a, b.a);
    o.f = l(a.f, b.f);
    if (perspective && o.rhw > 0.0f)
    {
        o.u = l(a.u * a.rhw, b.u * b.rhw) / o.rhw;
        o.v = l(a.v * a.rhw, b.v * b.rhw) / o.rhw;
    }
    else
    {
        o.u = l(a.u, b.u);
        o.v = l(a.v, b.v);
    }
    return o;
}
} // namespace

namespace
{
struct Box
{
    double x0, y0, x1, y1;
};

// Moves end point (px, py) of the line towards (qx, qy) onto the box, edge
// by edge, by intersection, which keeps its precision however far away the
// other end lies; false when the line misses the box.
bool clip_end(double& px, double& py, double qx, double qy, const Box& b)
{
    if (px < b.x0 || px > b.x1)
    {
        const double x = px < b.x0 ? b.x0 : b.x1;
        if ((qx < b.x0 && px < b.x0) || (qx > b.x1 && px > b.x1)) return false;
        py += (qy - py) * ((x - px) / (qx - px));
        px = x;
    }
    if (py < b.y0 || py > b.y1)
    {
        const double y = py < b.y0 ? b.y0 : b.y1;
        if ((qy < b.y0 && py < b.y0) || (qy > b.y1 && py > b.y1)) return false;
        px += (qx - px) * ((y - py) / (qy - py));
        py = y;
    }
    return px >= b.x0 && px <= b.x1 && py >= b.y0 && py <= b.y1;
}

// A line is cut to the scissor box (one pixel of margin, so the pixels it
// keeps are the ones it had): a line far off screen costs nothing, and its
// steps stay well inside the int range.
bool clip_line(const Pipeline& p, ScreenVertex& a, ScreenVertex& b)
{
    const Box box{p.sx0 - 1.0, p.sy0 - 1.0, static_cast<double>(p.sx1), static_cast<double>(p.sy1)};
    auto inside = [&](const ScreenVertex& v)
    { return v.x >= box.x0 && v.x <= box.x1 && v.y >= box.y0 && v.y <= box.y1; };
    if (inside(a) && inside(b)) return true;
    double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    if (!clip_end(ax, ay, b.x, b.y, box) || !clip_end(bx, by, a.x, a.y, box)) return false;
    // The attributes at the cut ends, by the position along the longer axis.
    const bool along_x =
        std::fabs(static_cast<double>(b.x) - a.x) >= std::fabs(static_cast<double>(b.y) - a.y);
    const double span = along_x ? static_cast<double>(b.x) - a.x : static_cast<double>(b.y) - a.y;
    const double start = along_x ? a.x : a.y;
    auto at = [&](double x, double y)
    { return static_cast<float>(((along_x ? x : y) - start) / span); };
    const ScreenVertex from = a, to = b;
    a = lerp(from, to, at(ax, ay), p.perspective);
    b = lerp(from, to, at(bx, by), p.perspective);
    a.x = static_cast<float>(ax);
    a.y = static_cast<float>(ay);
    b.x = static_cast<float>(bx);
    b.y = static_cast<float>(by);
    return true;
}
} // namespace

void raster_line(const Pipeline& p, const ScreenVertex& from, const ScreenVertex& to)
{
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) ||
        !std::isfinite(to.y))
        return;
    ScreenVertex a = from, b = to;
    if (!clip_line(p, a, b)) return;
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::max(std::fabs(dx), std::fabs(dy));
    if (!std::isfinite(len)) return;
    const int steps = static_cast<int>(std::ceil(len));
    if (steps <= 0)
    {
        raster_point(p, a);
        return;
    }
    // The last pixel is left to the next line, so that line strips and
    // wireframe edges do not draw shared end points twice.
    for (int i = 0; i < steps; ++i)
    {
        const ScreenVertex v =
            lerp(a, b, static_cast<float>(i) / static_cast<float>(steps), p.perspective);
        pixel(p, static_cast<int>(std::floor(v.x + 0.5f)), static_cast<int>(std::floor(v.y + 0.5f)),
              v);
    }
}

void raster_point(const Pipeline& p, const ScreenVertex& v)
{
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return;
    pixel(p, static_cast<int>(std::floor(v.x + 0.5f)), static_cast<int>(std::floor(v.y + 0.5f)), v);
}
} // namespace plat::rs
