// The geometry stage of the software 3D device: vertex transform, fog, clip
// codes, clipping, projection, culling and primitive assembly.
#pragma once
#include "platform/raster/rs_bands.h"
#include "platform/raster/rs_internal.h"

#include <vector>

namespace plat::rs
{
struct GeoState
{
    float wvp[16]; // world x view x projection
    float wv[16];  // world x view (fog depth)
    RasterViewport vp;
    bool fog = false;
    std::uint32_t fog_mode = FOG_LINEAR;
    float fog_start = 0, fog_end = 1, fog_density = 1;
    std::uint32_t cull = CULL_CCW;
    std::uint32_t fill = FILL_SOLID;
};

class Geometry
{
  public:
    // Draws a primitive; indices may be null (vertices in order). Indices must
    // have been checked against the vertex count. With a record, what would
    // be rasterized is added to it instead, to be drawn later.
    void draw(const Pipeline& p, const GeoState& g, std::uint32_t primitive,
              std::uint32_t vertex_type, const void* vertices, std::uint32_t vertex_count,
              const std::uint16_t* indices, std::uint32_t index_count, RasterStats& stats,
              SceneRecord* record = nullptr);

  private:
    struct Vert
    {
        float cx, cy, cz, cw;
        std::uint32_t code;
        ScreenVertex s;
    };

    const Vert& vertex(std::uint32_t i);
    void transform(std::uint32_t i, Vert& out);
    void project(Vert& v) const;
    void triangle(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2);
    void clipped_triangle(const Vert& a, const Vert& b, const Vert& c);
    void line(std::uint32_t i0, std::uint32_t i1);
    void point(std::uint32_t i);
    void filled(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
    float fog_factor(float depth) const;
    void emit_triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
    void emit_line(const ScreenVertex& a, const ScreenVertex& b);
    void emit_point(const ScreenVertex& a);

    const Pipeline* m_p = nullptr;
    SceneRecord* m_record = nullptr;
    const GeoState* m_g = nullptr;
    RasterStats* m_stats = nullptr;
    std::uint32_t m_type = 0;
    const std::uint8_t* m_src = nullptr;
    // Guard band and exact clip window in projected units.
    float m_xl = 0, m_xr = 0, m_yb = 0, m_yt = 0;
    float m_gxl = 0, m_gxr = 0, m_gyb = 0, m_gyt = 0;
    float m_sx = 0, m_sy = 0; // projected units -> pixels

    std::vector<Vert> m_verts;
    std::vector<std::uint32_t> m_stamp;
    std::uint32_t m_generation = 0;
    bool m_indexed = false;
};
} // namespace plat::rs
