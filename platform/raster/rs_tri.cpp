// Scan conversion of the software 3D device: triangles into spans (top-left
// fill rule, pixel centres at integers), spans into chunks for the pixel
// stages, and the simple per-pixel paths for lines and points.
#include "platform/raster/rs_internal.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace plat::rs
{
namespace
{
// An attribute over the triangle: value at the origin and its screen gradients.
struct Plane
{
    float c = 0, dx = 0, dy = 0;
    float at(float x, float y) const { return c + dx * x + dy * y; }
};

struct Setup
{
    float ox = 0, oy = 0; // origin of the planes
    Plane z, r, g, b, a, f, q, uq, vq;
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

inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The lowest values stay a little above 0 so that rounding in the stepping can
// never carry a value below 0.
constexpr float k_zlo = 0.01f, k_zhi = 65535.0f;
constexpr float k_clo = 0.01f, k_chi = 255.99f;
constexpr std::int32_t k_max_tex_step = 1 << 26; // 1024 texels a pixel

// ceil(v) held within lo..hi before it becomes an integer.
inline int clamp_ceil(float v, int lo, int hi)
{
    float c = std::ceil(v);
    if (!(c > static_cast<float>(lo)))
        return lo;
    if (c > static_cast<float>(hi))
        return hi;
    return static_cast<int>(c);
}

inline std::int32_t to_fix(float v, float scale) { return static_cast<std::int32_t>(v * scale); }

// Start and per-pixel step of an attribute over a span, with both ends kept in
// range, so that every value in between is too.
inline void span_attr(const Plane& pl, float fx0, float fx1, float fy, float lo, float hi,
                      float rcp, float scale, std::int32_t& start, std::int32_t& step)
{
    float s = clampf(pl.at(fx0, fy), lo, hi);
    float e = clampf(pl.at(fx1, fy), lo, hi);
    start = to_fix(s, scale);
    step = to_fix((e - s) * rcp, scale);
}

inline std::uint32_t tex_fix(float t, int size, bool pow2)
{
    if (!pow2)
        t -= std::floor(t / static_cast<float>(size)) * static_cast<float>(size);
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(t * 65536.0f));
}

inline std::int32_t tex_step(float d)
{
    float s = d * 65536.0f;
    s = clampf(s, -static_cast<float>(k_max_tex_step), static_cast<float>(k_max_tex_step));
    return static_cast<std::int32_t>(s);
}

inline void run_chunk(const Pipeline& p, SpanCtx& c)
{
    p.ztest(c);
    std::uint32_t any = 0;
    for (int i = 0; i < c.n; ++i)
        any |= c.mask[i];
    if (!any)
        return;
    p.colour(c);
    p.write(c);
    if (p.zwrite)
        zwrite_stage(c);
    if (p.pixel_count)
    {
        std::uint32_t count = 0;
        for (int i = 0; i < c.n; ++i)
            count += c.mask[i] & 1;
        *p.pixel_count += count;
    }
}

void span(const Pipeline& p, const Setup& s, int y, int xa, int xb)
{
    const int n = xb - xa;
    const float fy = static_cast<float>(y) - s.oy;
    const float fx0 = static_cast<float>(xa) - s.ox;
    const float fx1 = static_cast<float>(xb - 1) - s.ox;
    const float rcp = n > 1 ? 1.0f / static_cast<float>(n - 1) : 0.0f;

    SpanCtx c;
    c.tex = &p.tex;
    c.pc = &p.pc;
    c.dst = p.pixels + static_cast<std::ptrdiff_t>(y) * p.pitch + static_cast<std::ptrdiff_t>(xa) * p.bpp;
    if (p.z)
        c.zrow = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(p.z) +
                                                  static_cast<std::ptrdiff_t>(y) * p.z_pitch) +
                 xa;
    const float zb = static_cast<float>(p.zbias);
    {
        float zs = clampf(s.z.at(fx0, fy) - zb, k_zlo, k_zhi);
        float ze = clampf(s.z.at(fx1, fy) - zb, k_zlo, k_zhi);
        c.z = to_fix(zs, 32768.0f);
        c.dz = to_fix((ze - zs) * rcp, 32768.0f);
    }
    span_attr(s.r, fx0, fx1, fy, k_clo, k_chi, rcp, 65536.0f, c.r, c.dr);
    span_attr(s.g, fx0, fx1, fy, k_clo, k_chi, rcp, 65536.0f, c.g, c.dg);
    span_attr(s.b, fx0, fx1, fy, k_clo, k_chi, rcp, 65536.0f, c.b, c.db);
    span_attr(s.a, fx0, fx1, fy, k_clo, k_chi, rcp, 65536.0f, c.a, c.da);
    span_attr(s.f, fx0, fx1, fy, k_clo, k_chi, rcp, 65536.0f, c.f, c.df);

    float q0 = 0, uq0 = 0, vq0 = 0, u0 = 0, v0 = 0;
    const float half = p.bilinear ? 0.5f : 0.0f;
    if (p.textured)
    {
        q0 = s.q.at(fx0, fy);
        uq0 = s.uq.at(fx0, fy);
        vq0 = s.vq.at(fx0, fy);
        float iq = 1.0f / std::max(q0, 1e-12f);
        u0 = uq0 * iq;
        v0 = vq0 * iq;
    }

    const int bpp = p.bpp;
    for (int x = xa; x < xb;)
    {
        const int len = std::min(k_chunk, xb - x);
        c.n = len;
        if (p.textured)
        {
            // The next exact point: the next chunk's first pixel, or this
            // chunk's last pixel when it ends the span.
            const int ahead = x + len < xb ? len : len - 1;
            float q1 = q0 + s.q.dx * static_cast<float>(ahead);
            float uq1 = uq0 + s.uq.dx * static_cast<float>(ahead);
            float vq1 = vq0 + s.vq.dx * static_cast<float>(ahead);
            float iq = 1.0f / std::max(q1, 1e-12f);
            float u1 = uq1 * iq, v1 = vq1 * iq;
            float r = ahead > 0 ? 1.0f / static_cast<float>(ahead) : 0.0f;
            c.u = tex_fix(u0 - half, p.tex.width, p.pow2);
            c.v = tex_fix(v0 - half, p.tex.height, p.pow2);
            c.du = tex_step((u1 - u0) * r);
            c.dv = tex_step((v1 - v0) * r);
            q0 = q1;
            uq0 = uq1;
            vq0 = vq1;
            u0 = u1;
            v0 = v1;
        }
        run_chunk(p, c);
        c.dst += len * bpp;
        c.zrow += len;
        c.z += c.dz * len;
        c.r += c.dr * len;
        c.g += c.dg * len;
        c.b += c.db * len;
        c.a += c.da * len;
        c.f += c.df * len;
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
    if (v1->y < v0->y)
        std::swap(v0, v1);
    if (v2->y < v1->y)
        std::swap(v1, v2);
    if (v1->y < v0->y)
        std::swap(v0, v1);

    for (const ScreenVertex* v : {v0, v1, v2})
        if (!std::isfinite(v->x) || !std::isfinite(v->y))
            return;
    const int y_start = clamp_ceil(v0->y, p.sy0, p.sy1);
    const int y_end = clamp_ceil(v2->y, p.sy0, p.sy1);
    if (y_start >= y_end)
        return;

    Grad gr;
    gr.e1x = v1->x - v0->x;
    gr.e1y = v1->y - v0->y;
    gr.e2x = v2->x - v0->x;
    gr.e2y = v2->y - v0->y;
    const float det = gr.e1x * gr.e2y - gr.e2x * gr.e1y;
    if (det == 0.0f || !std::isfinite(det))
        return;
    gr.inv_det = 1.0f / det;

    Setup s;
    s.ox = v0->x;
    s.oy = v0->y;
    s.z = gr.make(v0->z, v1->z, v2->z);
    if (p.flat)
    {
        // Flat shading takes the colour of the triangle's first vertex.
        s.r.c = a.r;
        s.g.c = a.g;
        s.b.c = a.b;
        s.a.c = a.a;
    }
    else
    {
        s.r = gr.make(v0->r, v1->r, v2->r);
        s.g = gr.make(v0->g, v1->g, v2->g);
        s.b = gr.make(v0->b, v1->b, v2->b);
        s.a = gr.make(v0->a, v1->a, v2->a);
    }
    s.f = gr.make(v0->f, v1->f, v2->f);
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
        s.q = gr.make(q0, q1, q2);
        s.uq = gr.make((v0->u - su) * w * q0, (v1->u - su) * w * q1, (v2->u - su) * w * q2);
        s.vq = gr.make((v0->v - sv) * h * q0, (v1->v - sv) * h * q1, (v2->v - sv) * h * q2);
    }

    // The long edge v0-v2 is on the left when v1 lies to its right.
    const bool long_left = det > 0.0f;
    const float long_slope = (v2->x - v0->x) / (v2->y - v0->y);
    const float top_slope = v1->y > v0->y ? (v1->x - v0->x) / (v1->y - v0->y) : 0.0f;
    const float bot_slope = v2->y > v1->y ? (v2->x - v1->x) / (v2->y - v1->y) : 0.0f;
    for (int y = y_start; y < y_end; ++y)
    {
        const float fy = static_cast<float>(y);
        const float xl = v0->x + (fy - v0->y) * long_slope;
        const float xs = fy < v1->y ? v0->x + (fy - v0->y) * top_slope
                                    : v1->x + (fy - v1->y) * bot_slope;
        const float left = long_left ? xl : xs;
        const float right = long_left ? xs : xl;
        const int xa = clamp_ceil(left, p.sx0, p.sx1);
        const int xb = clamp_ceil(right, p.sx0, p.sx1);
        if (xa < xb)
            span(p, s, y, xa, xb);
    }
}

namespace
{
// One pixel with its attributes, through the same stages as the spans.
void pixel(const Pipeline& p, int x, int y, const ScreenVertex& v)
{
    if (x < p.sx0 || x >= p.sx1 || y < p.sy0 || y >= p.sy1)
        return;
    SpanCtx c;
    c.n = 1;
    c.tex = &p.tex;
    c.pc = &p.pc;
    c.dst = p.pixels + static_cast<std::ptrdiff_t>(y) * p.pitch + static_cast<std::ptrdiff_t>(x) * p.bpp;
    if (p.z)
        c.zrow = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(p.z) +
                                                  static_cast<std::ptrdiff_t>(y) * p.z_pitch) +
                 x;
    c.z = to_fix(clampf(v.z - static_cast<float>(p.zbias), k_zlo, k_zhi), 32768.0f);
    c.r = to_fix(clampf(v.r, k_clo, k_chi), 65536.0f);
    c.g = to_fix(clampf(v.g, k_clo, k_chi), 65536.0f);
    c.b = to_fix(clampf(v.b, k_clo, k_chi), 65536.0f);
    c.a = to_fix(clampf(v.a, k_clo, k_chi), 65536.0f);
    c.f = to_fix(clampf(v.f, k_clo, k_chi), 65536.0f);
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

void raster_line(const Pipeline& p, const ScreenVertex& a, const ScreenVertex& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::max(std::fabs(dx), std::fabs(dy));
    if (!std::isfinite(len))
        return;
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
        const ScreenVertex v = lerp(a, b, static_cast<float>(i) / static_cast<float>(steps), p.perspective);
        pixel(p, static_cast<int>(std::floor(v.x + 0.5f)), static_cast<int>(std::floor(v.y + 0.5f)), v);
    }
}

void raster_point(const Pipeline& p, const ScreenVertex& v)
{
    if (!std::isfinite(v.x) || !std::isfinite(v.y))
        return;
    pixel(p, static_cast<int>(std::floor(v.x + 0.5f)), static_cast<int>(std::floor(v.y + 0.5f)), v);
}
} // namespace plat::rs
