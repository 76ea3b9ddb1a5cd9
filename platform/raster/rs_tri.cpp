// Scan conversion of the software 3D device: triangles into spans (top-left
// fill rule, pixel centres at integers), spans into chunks for the pixel
// stages, and the simple per-pixel paths for lines and points.
#include "platform/raster/rs_internal.h"

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat::rs
{
namespace
{
// An attribute over the triangle: value at the origin and its screen gradients.
struct Plane
{
    float c = 0, dx = 0, dy = 0;
};

struct Grad
{
    float e1x, e1y, e2x, e2y, inv_det;
    Plane make(float a0, float a1, float a2) const
    {
        Plane p;
        float d1 = a1 - a0, d2 = a2 - a0;
        p.dx = (d1 * e2y - d2 * e1y) * inv_det;
        p.dy = (d2 * e1x - d1 * e2x) * inv_det;
        p.c = a0;
        return p;
    }
};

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
// ceil(v) held within lo..hi before it becomes an integer.
inline int clamp_ceil(float v, int lo, int hi)
{
    if (!(v > static_cast<float>(lo))) return lo;
    if (v > static_cast<float>(hi)) return hi;
    const int i = static_cast<int>(v);
    return i + (v > static_cast<float>(i) ? 1 : 0);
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

// The planes side by side, four to a vector, so that a span's start values
// come out of a few vector operations (the same operations in the same
// order as one plane at a time, so the same values to the bit).
enum Lane
{
    L_Z,
    L_R,
    L_G,
    L_B,
    L_A,
    L_F,
    L_Q = 8,
    L_UQ,
    L_VQ,
    L_COUNT = 12
};

struct Setup
{
    float ox = 0, oy = 0; // origin of the planes
    alignas(16) float c[L_COUNT] = {}, dx[L_COUNT] = {}, dy[L_COUNT] = {};
    std::int32_t dz = 0, dr = 0, dg = 0, db = 0, da = 0, df = 0; // fixed steps along x
    void set(int lane, const Plane& pl)
    {
        c[lane] = pl.c;
        dx[lane] = pl.dx;
        dy[lane] = pl.dy;
    }
};

// The value of every plane at (x, y) from the origin: z and the colours
// clamped to their inner ranges and in fixed point (15 and 16 fraction bits),
// the perspective terms as they are.
struct SpanStart
{
    alignas(16) std::int32_t fix[8];
    alignas(16) float persp[4];
};

inline void span_start(const Setup& s, float x, float y, bool textured, SpanStart& out)
{
#if defined(__SSE2__)
    const __m128 fx = _mm_set1_ps(x), fy = _mm_set1_ps(y);
    auto at = [&](int i)
    {
        return _mm_add_ps(_mm_add_ps(_mm_load_ps(s.c + i), _mm_mul_ps(_mm_load_ps(s.dx + i), fx)),
                          _mm_mul_ps(_mm_load_ps(s.dy + i), fy));
    };
    // max then min: not-a-number ends at the low bound, as clampf does.
    const __m128 lo = _mm_setr_ps(k_zlo, k_clo, k_clo, k_clo),
                 hi = _mm_setr_ps(k_zhi, k_chi, k_chi, k_chi);
    const __m128 scale = _mm_setr_ps(32768.0f, 65536.0f, 65536.0f, 65536.0f);
    const __m128 v0 = _mm_min_ps(_mm_max_ps(at(L_Z), lo), hi);
    const __m128 v1 = _mm_min_ps(_mm_max_ps(at(L_A), _mm_set1_ps(k_clo)), _mm_set1_ps(k_chi));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.fix), _mm_cvttps_epi32(_mm_mul_ps(v0, scale)));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.fix + 4),
                    _mm_cvttps_epi32(_mm_mul_ps(v1, _mm_set1_ps(65536.0f))));
    if (textured) _mm_store_ps(out.persp, at(L_Q));
#else
    for (int i = 0; i < 8; ++i)
    {
        const float v = s.c[i] + s.dx[i] * x + s.dy[i] * y;
        out.fix[i] = i == L_Z ? to_fix(clampf(v, k_zlo, k_zhi), 32768.0f)
                              : to_fix(clampf(v, k_clo, k_chi), 65536.0f);
    }
    if (textured)
        for (int i = 0; i < 4; ++i)
            out.persp[i] = s.c[L_Q + i] + s.dx[L_Q + i] * x + s.dy[L_Q + i] * y;
#endif
}

inline void run_chunk(const Pipeline& p, SpanCtx& c)
{
    if (!p.ztest(c)) return;
    p.colour(c);
    *p.pixel_count += p.write(c);
    if (p.zwrite) zwrite_stage(c);
}

// A span's start values and steps, and its perspective walk.
void span_setup(const Pipeline& p, const Setup& s, int y, int xa, SpanCtx& c, Persp& pe)
{
    const float fy = static_cast<float>(y) - s.oy;
    const float fx0 = static_cast<float>(xa) - s.ox;

    c.zrow = nullptr;
    c.r = c.g = c.b = c.a = c.f = 0;
    c.dr = c.dg = c.db = c.da = c.df = 0;
    c.u = c.v = 0;
    c.du = c.dv = 0;
    c.tex = &p.tex;
    c.pc = &p.pc;
    c.dst = p.pixels + static_cast<std::ptrdiff_t>(y) * p.pitch +
            static_cast<std::ptrdiff_t>(xa) * p.bpp;
    if (p.z)
        c.zrow = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(p.z) +
                                                  static_cast<std::ptrdiff_t>(y) * p.z_pitch) +
                 xa;
    SpanStart st;
    span_start(s, fx0, fy, p.textured, st);
    c.z = st.fix[L_Z];
    c.dz = s.dz;
    if (p.use_rgb)
    {
        c.r = st.fix[L_R];
        c.g = st.fix[L_G];
        c.b = st.fix[L_B];
        c.dr = s.dr;
        c.dg = s.dg;
        c.db = s.db;
    }
    if (p.use_alpha)
    {
        c.a = st.fix[L_A];
        c.da = s.da;
    }
    if (p.use_fog)
    {
        c.f = st.fix[L_F];
        c.df = s.df;
    }

    pe = Persp{};
    if (p.textured)
    {
        pe.q = st.persp[0];
        pe.uq = st.persp[1];
        pe.vq = st.persp[2];
        pe.dq = s.dx[L_Q];
        pe.duq = s.dx[L_UQ];
        pe.dvq = s.dx[L_VQ];
        pe.iq = 1.0f / std::max(pe.q, 1e-12f);
        pe.u = pe.uq * pe.iq;
        pe.v = pe.vq * pe.iq;
        pe.half = p.bilinear ? 0.5f : 0.0f;
    }
}

void span(const Pipeline& p, const Setup& s, int y, int xa, int xb)
{
    SpanCtx c;
    Persp pe;
    span_setup(p, s, y, xa, c, pe);
    if (p.fused)
    {
        c.n = xb - xa;
        c.room = p.row_px - xa;
        *p.pixel_count += p.fused(c, pe);
        return;
    }

    const int bpp = p.bpp;
    for (int x = xa; x < xb;)
    {
        const int len = std::min(k_chunk, xb - x);
        c.n = len;
        if (p.textured)
        {
            if (xb - xa <= k_short_span)
                persp_short(pe, p.tex, c.u, c.v, c.du, c.dv);
            else
                persp_chunk(pe, len, x + len >= xb, p.tex, c.u, c.v, c.du, c.dv);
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
} // namespace

void raster_triangle(const Pipeline& p, const ScreenVertex& a, const ScreenVertex& b,
                     const ScreenVertex& c)
{
    const ScreenVertex* v0 = &a;
    const ScreenVertex* v1 = &b;
    const ScreenVertex* v2 = &c;
    if (v1->y < v0->y) std::swap(v0, v1);
    if (v2->y < v1->y) std::swap(v1, v2);
    if (v1->y < v0->y) std::swap(v0, v1);

    for (const ScreenVertex* v : {v0, v1, v2})
        if (!std::isfinite(v->x) || !std::isfinite(v->y)) return;
    const int y_start = std::max(clamp_ceil(v0->y, p.sy0, p.sy1), p.band.y0);
    const int y_end = std::min(clamp_ceil(v2->y, p.sy0, p.sy1), p.band.y1);
    if (y_start >= y_end) return;

    Grad gr;
    gr.e1x = v1->x - v0->x;
    gr.e1y = v1->y - v0->y;
    gr.e2x = v2->x - v0->x;
    gr.e2y = v2->y - v0->y;
    const float det = gr.e1x * gr.e2y - gr.e2x * gr.e1y;
    if (det == 0.0f || !std::isfinite(det)) return;
    gr.inv_det = 1.0f / det;

    Setup s;
    s.ox = v0->x;
    s.oy = v0->y;
    const float zb = static_cast<float>(p.zbias);
    s.set(L_Z, gr.make(inner_z(v0->z, zb), inner_z(v1->z, zb), inner_z(v2->z, zb)));
    s.dz = to_fix(s.dx[L_Z], 32768.0f);
    if (p.flat)
    {
        // Flat shading takes the colour of the triangle's first vertex.
        s.c[L_R] = inner_c(a.r);
        s.c[L_G] = inner_c(a.g);
        s.c[L_B] = inner_c(a.b);
        s.c[L_A] = inner_c(a.a);
    }
    else
    {
        if (p.use_rgb)
        {
            s.set(L_R, gr.make(inner_c(v0->r), inner_c(v1->r), inner_c(v2->r)));
            s.set(L_G, gr.make(inner_c(v0->g), inner_c(v1->g), inner_c(v2->g)));
            s.set(L_B, gr.make(inner_c(v0->b), inner_c(v1->b), inner_c(v2->b)));
            s.dr = to_fix(s.dx[L_R], 65536.0f);
            s.dg = to_fix(s.dx[L_G], 65536.0f);
            s.db = to_fix(s.dx[L_B], 65536.0f);
        }
        if (p.use_alpha)
        {
            s.set(L_A, gr.make(inner_c(v0->a), inner_c(v1->a), inner_c(v2->a)));
            s.da = to_fix(s.dx[L_A], 65536.0f);
        }
    }
    if (p.use_fog)
    {
        s.set(L_F, gr.make(inner_c(v0->f), inner_c(v1->f), inner_c(v2->f)));
        s.df = to_fix(s.dx[L_F], 65536.0f);
    }
    if (p.textured)
    {
        // Wrapping makes whole-texture shifts invisible; taking them out keeps
        // the float planes precise for long repeating roads.
        const float w = static_cast<float>(p.tex.width), h = static_cast<float>(p.tex.height);
        const float su = std::floor(std::min({v0->u, v1->u, v2->u}));
        const float sv = std::floor(std::min({v0->v, v1->v, v2->v}));
        const float q0 = p.perspective ? v0->rhw : 1.0f;
        const float q1 = p.perspective ? v1->rhw : 1.0f;
        const float q2 = p.perspective ? v2->rhw : 1.0f;
        s.set(L_Q, gr.make(q0, q1, q2));
        s.set(L_UQ, gr.make((v0->u - su) * w * q0, (v1->u - su) * w * q1, (v2->u - su) * w * q2));
        s.set(L_VQ, gr.make((v0->v - sv) * h * q0, (v1->v - sv) * h * q1, (v2->v - sv) * h * q2));
    }

    // The long edge v0-v2 is on the left when v1 lies to its right.
    const bool long_left = det > 0.0f;
    const float long_slope = (v2->x - v0->x) / (v2->y - v0->y);
    const float top_slope = v1->y > v0->y ? (v1->x - v0->x) / (v1->y - v0->y) : 0.0f;
    const float bot_slope = v2->y > v1->y ? (v2->x - v1->x) / (v2->y - v1->y) : 0.0f;
    // A batch loop takes the triangle's spans a few at a time, so that its
    // set-up is paid once for them all.
    struct Batch
    {
        SpanCtx c[k_batch];
        Persp pe[k_batch];
        int count = 0;
    } batch;
    for (int y = y_start; y < y_end; ++y)
    {
        const float fy = static_cast<float>(y);
        const float xl = v0->x + (fy - v0->y) * long_slope;
        const float xs =
            fy < v1->y ? v0->x + (fy - v0->y) * top_slope : v1->x + (fy - v1->y) * bot_slope;
        const float left = long_left ? xl : xs;
        const float right = long_left ? xs : xl;
        const int xa = clamp_ceil(left, p.sx0, p.sx1);
        const int xb = clamp_ceil(right, p.sx0, p.sx1);
        if (xa >= xb) continue;
        if (!p.fused_batch)
        {
            span(p, s, y, xa, xb);
            continue;
        }
        SpanCtx& c = batch.c[batch.count];
        span_setup(p, s, y, xa, c, batch.pe[batch.count]);
        c.n = xb - xa;
        c.room = p.row_px - xa;
        if (++batch.count == k_batch)
        {
            *p.pixel_count += p.fused_batch(batch.c, batch.pe, batch.count);
            batch.count = 0;
        }
    }
    if (batch.count) *p.pixel_count += p.fused_batch(batch.c, batch.pe, batch.count);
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
