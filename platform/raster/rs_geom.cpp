// Geometry of the software 3D device. Lit vertices go through world x view x
// projection (row vectors), get clip codes against the viewport's clip window,
// the near and far planes and a guard band; triangles inside the guard band
// are only scissored by the rasterizer, the others are clipped here. Only the
// vertices that a draw's indices reach are transformed.
#include "platform/raster/rs_geom.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::rs
{
namespace
{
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

inline void colour_of(std::uint32_t c, ScreenVertex& s)
{
    s.a = static_cast<float>(c >> 24);
    s.r = static_cast<float>((c >> 16) & 255);
    s.g = static_cast<float>((c >> 8) & 255);
    s.b = static_cast<float>(c & 255);
}

bool culled(std::uint32_t cull, float area2)
{
    if (area2 == 0.0f || !std::isfinite(area2)) return true;
    if (cull == CULL_CCW) return area2 < 0.0f;
    if (cull == CULL_CW) return area2 > 0.0f;
    return false;
}
} // namespace

void Geometry::emit_triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c)
{
    if (m_record)
        m_record->triangle(a, b, c);
    else
        raster_triangle(*m_p, a, b, c);
}

void Geometry::emit_line(const ScreenVertex& a, const ScreenVertex& b)
{
    if (m_record)
        m_record->line(a, b);
    else
        raster_line(*m_p, a, b);
}

void Geometry::emit_point(const ScreenVertex& a)
{
    if (m_record)
        m_record->point(a);
    else
        raster_point(*m_p, a);
}

void Geometry::draw(const Pipeline& p, const GeoState& g, std::uint32_t primitive,
                    std::uint32_t vertex_type, const void* vertices, std::uint32_t vertex_count,
                    const std::uint16_t* indices, std::uint32_t index_count, RasterStats& stats,
                    SceneRecord* record)
{
    m_p = &p;
    m_record = record;
    if (record) record->begin_draw(p);
    m_g = &g;
    m_stats = &stats;
    m_type = vertex_type;
    m_src = static_cast<const std::uint8_t*>(vertices);
    m_indexed = indices != nullptr;

    const RasterViewport& vp = g.vp;
    m_xl = vp.clip_x;
    m_xr = vp.clip_x + vp.clip_width;
    m_yt = vp.clip_y;
    m_yb = vp.clip_y - vp.clip_height;
    const float cx = (m_xl + m_xr) * 0.5f, hx = vp.clip_width * 0.5f * k_guard;
    const float cy = (m_yt + m_yb) * 0.5f, hy = vp.clip_height * 0.5f * k_guard;
    m_gxl = cx - hx;
    m_gxr = cx + hx;
    m_gyb = cy - hy;
    m_gyt = cy + hy;
    m_sx = static_cast<float>(vp.width) / vp.clip_width;
    m_sy = static_cast<float>(vp.height) / vp.clip_height;

    if (m_verts.size() < vertex_count)
    {
        m_verts.resize(vertex_count);
        m_stamp.resize(vertex_count, 0);
    }
    if (m_indexed)
    {
        if (++m_generation == 0)
        {
            std::fill(m_stamp.begin(), m_stamp.end(), 0u);
            m_generation = 1;
        }
    }
    else
    {
        for (std::uint32_t i = 0; i < vertex_count; ++i)
            transform(i, m_verts[i]);
    }

    const std::uint32_t count = m_indexed ? index_count : vertex_count;
    auto at = [&](std::uint32_t k) -> std::uint32_t { return m_indexed ? indices[k] : k; };
    switch (primitive)
    {
    case PT_TRIANGLELIST:
        for (std::uint32_t k = 0; k + 2 < count; k += 3)
            triangle(at(k), at(k + 1), at(k + 2));
        break;
    case PT_TRIANGLESTRIP:
        for (std::uint32_t k = 0; k + 2 < count; ++k)
        {
            if (k & 1)
                triangle(at(k), at(k + 2), at(k + 1));
            else
                triangle(at(k), at(k + 1), at(k + 2));
        }
        break;
    case PT_TRIANGLEFAN:
        for (std::uint32_t k = 1; k + 1 < count; ++k)
            triangle(at(k), at(k + 1), at(0));
        break;
    case PT_LINELIST:
        for (std::uint32_t k = 0; k + 1 < count; k += 2)
            line(at(k), at(k + 1));
        break;
    case PT_LINESTRIP:
        for (std::uint32_t k = 0; k + 1 < count; ++k)
            line(at(k), at(k + 1));
        break;
    case PT_POINTLIST:
        for (std::uint32_t k = 0; k < count; ++k)
            point(at(k));
        break;
    default:
        break;
    }
}

const Geometry::Vert& Geometry::vertex(std::uint32_t i)
{
    Vert& v = m_verts[i];
    if (m_indexed && m_stamp[i] != m_generation)
    {
        m_stamp[i] = m_generation;
        transform(i, v);
    }
    return v;
}

float Geometry::fog_factor(float d) const
{
    const GeoState& g = *m_g;
    float f;
    switch (g.fog_mode)
    {
    case FOG_LINEAR:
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
    default:
        f = 1.0f;
        break;
    }
    return std::clamp(f, 0.0f, 1.0f) * 255.0f;
}

void Geometry::transform(std::uint32_t i, Vert& out)
{
    ++m_stats->vertices_transformed;
    const std::uint8_t* src = m_src + static_cast<std::size_t>(i) * 32;
    if (m_type == VT_TLVERTEX)
    {
        RasterTLVertex t;
        std::memcpy(&t, src, sizeof t);
        out.code = 0;
        out.s.x = t.sx;
        out.s.y = t.sy;
        out.s.z = std::clamp(t.sz, 0.0f, 1.0f) * 65535.0f;
        out.s.rhw = t.rhw > 1e-12f ? t.rhw : 1e-12f;
        colour_of(t.color, out.s);
        out.s.f = m_g->fog ? static_cast<float>(t.specular >> 24) : 255.0f;
        out.s.u = t.tu;
        out.s.v = t.tv;
        return;
    }
    float x, y, z, tu, tv;
    std::uint32_t colour = 0xFFFFFFFFu;
    if (m_type == VT_LVERTEX)
    {
        RasterLVertex l;
        std::memcpy(&l, src, sizeof l);
        x = l.x, y = l.y, z = l.z, tu = l.tu, tv = l.tv;
        colour = l.color;
    }
    else
    {
        RasterVertex u;
        std::memcpy(&u, src, sizeof u);
        x = u.x, y = u.y, z = u.z, tu = u.tu, tv = u.tv;
    }
    const float* m = m_g->wvp;
    out.cx = x * m[0] + y * m[4] + z * m[8] + m[12];
    out.cy = x * m[1] + y * m[5] + z * m[9] + m[13];
    out.cz = x * m[2] + y * m[6] + z * m[10] + m[14];
    out.cw = x * m[3] + y * m[7] + z * m[11] + m[15];
    colour_of(colour, out.s);
    out.s.u = tu;
    out.s.v = tv;
    if (m_g->fog)
    {
        const float* w = m_g->wv;
        out.s.f = fog_factor(x * w[2] + y * w[6] + z * w[10] + w[14]);
    }
    else
        out.s.f = 255.0f;

    const float cw = out.cw;
    std::uint32_t c = 0;
    if (out.cx < m_xl * cw) c |= C_LEFT;
    if (out.cx > m_xr * cw) c |= C_RIGHT;
    if (out.cy < m_yb * cw) c |= C_BOTTOM;
    if (out.cy > m_yt * cw) c |= C_TOP;
    if (out.cz < 0.0f || cw <= 0.0f) c |= C_NEAR;
    if (out.cz > cw) c |= C_FAR;
    if (out.cx < m_gxl * cw) c |= C_GLEFT;
    if (out.cx > m_gxr * cw) c |= C_GRIGHT;
    if (out.cy < m_gyb * cw) c |= C_GBOTTOM;
    if (out.cy > m_gyt * cw) c |= C_GTOP;
    if (!std::isfinite(out.cx + out.cy + out.cz + out.cw)) c = C_REJECT;
    out.code = c;
    if ((c & C_CLIP) == 0) project(out);
}

void Geometry::project(Vert& v) const
{
    const RasterViewport& vp = m_g->vp;
    const float iw = 1.0f / v.cw;
    v.s.x = static_cast<float>(vp.x) + (v.cx * iw - vp.clip_x) * m_sx;
    v.s.y = static_cast<float>(vp.y) + (vp.clip_y - v.cy * iw) * m_sy;
    const float zn = vp.min_z + v.cz * iw * (vp.max_z - vp.min_z);
    v.s.z = std::clamp(zn, 0.0f, 1.0f) * 65535.0f;
    v.s.rhw = iw;
}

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

void Geometry::triangle(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2)
{
    const Vert& a = vertex(i0);
    const Vert& b = vertex(i1);
    const Vert& c = vertex(i2);
    if (a.code & b.code & c.code & C_REJECT) return;
    if ((a.code | b.code | c.code) & C_CLIP)
    {
        clipped_triangle(a, b, c);
        return;
    }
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
    const ClipPlanes pl{m_gxl, m_gxr, m_gyb, m_gyt};
    for (int k = 0; k < 6 && n >= 3; ++k)
    {
        if (!(codes & plane_bits[k])) continue;
        const Vert* in = buf[cur];
        Vert* out = buf[cur ^ 1];
        int m = 0;
        for (int i = 0; i < n; ++i)
        {
            const Vert& p = in[i];
            const Vert& q = in[(i + 1) % n];
            const float dp = plane_distance(p, k, pl), dq = plane_distance(q, k, pl);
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
        if (!(poly[i].cw > 0.0f)) return;
        project(poly[i]);
    }
    float area2 = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const ScreenVertex& p = poly[i].s;
        const ScreenVertex& q = poly[(i + 1) % n].s;
        area2 += p.x * q.y - q.x * p.y;
    }
    if (culled(m_g->cull, area2)) return;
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
        poly[0].s.r = a.s.r;
        poly[0].s.g = a.s.g;
        poly[0].s.b = a.s.b;
        poly[0].s.a = a.s.a;
    }
    for (int i = 1; i + 1 < n; ++i)
        filled(poly[0].s, poly[i].s, poly[i + 1].s);
}

void Geometry::line(std::uint32_t i0, std::uint32_t i1)
{
    Vert a = vertex(i0);
    Vert b = vertex(i1);
    if (a.code & b.code & C_REJECT) return;
    const std::uint32_t codes = a.code | b.code;
    if (codes & C_CLIP)
    {
        const ClipPlanes pl{m_gxl, m_gxr, m_gyb, m_gyt};
        static constexpr std::uint32_t plane_bits[6] = {C_NEAR,   C_FAR,     C_GLEFT,
                                                        C_GRIGHT, C_GBOTTOM, C_GTOP};
        for (int k = 0; k < 6; ++k)
        {
            if (!(codes & plane_bits[k])) continue;
            const float da = plane_distance(a, k, pl), db = plane_distance(b, k, pl);
            if (da < 0.0f && db < 0.0f) return;
            if (da < 0.0f)
                a = lerp_vert(a, b, da / (da - db));
            else if (db < 0.0f)
                b = lerp_vert(a, b, da / (da - db));
        }
        if (!(a.cw > 0.0f) || !(b.cw > 0.0f)) return;
        project(a);
        project(b);
    }
    emit_line(a.s, b.s);
}

void Geometry::point(std::uint32_t i)
{
    const Vert& v = vertex(i);
    if (v.code & (C_REJECT | C_CLIP)) return;
    emit_point(v.s);
}
} // namespace plat::rs
