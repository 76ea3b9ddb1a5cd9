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

// A vertex after the transform: its clip-space position and clip codes, and
// its screen form (the position only when no clip plane cuts it).
struct GeoVertex
{
    float cx, cy, cz, cw;
    std::uint32_t code;
    ScreenVertex s;
};

// What the vertex transform needs of a draw: its state, vertices, the clip
// window and guard band in projected units, and projected units -> pixels.
struct GeoXform
{
    const GeoState* g = nullptr;
    std::uint32_t type = 0;
    const std::uint8_t* src = nullptr;
    float xl = 0, xr = 0, yb = 0, yt = 0;
    float gxl = 0, gxr = 0, gyb = 0, gyt = 0;
    float sx = 0, sy = 0;
};

// Transforms the vertices `list[0 .. n - 1]` into out[index], one vertex at
// a time (the reference) or four at a time with the same operations per
// vertex, which gives the same values to the bit.
void geo_transform_one(const GeoXform& x, const std::uint32_t* list, std::uint32_t n,
                       GeoVertex* out);
void geo_transform_four(const GeoXform& x, const std::uint32_t* list, std::uint32_t n,
                        GeoVertex* out);
// Eight at a time with AVX2: only where raster_simd() answers Avx2.
void geo_transform_eight(const GeoXform& x, const std::uint32_t* list, std::uint32_t n,
                         GeoVertex* out);

class Geometry
{
  public:
    // Draws a primitive; indices may be null (vertices in order). Indices must
    // have been checked against the vertex count. With a record, what would
    // be rasterized is added to it instead, to be drawn later; with band
    // threads as well, they are let at the pieces every so often while a
    // large draw is still being assembled.
    void draw(const Pipeline& p, const GeoState& g, std::uint32_t primitive,
              std::uint32_t vertex_type, const void* vertices, std::uint32_t vertex_count,
              const std::uint16_t* indices, std::uint32_t index_count, RasterStats& stats,
              SceneRecord* record = nullptr, BandThreads* bands = nullptr);

  private:
    using Vert = GeoVertex;

    // Transforms the vertices the first `count` indices reach (all of them
    // without indices).
    void transform_reached(const std::uint16_t* indices, std::uint32_t count,
                           std::uint32_t vertex_count);
    void project(Vert& v) const;
    void triangle(const Vert& a, const Vert& b, const Vert& c);
    void clipped_triangle(const Vert& a, const Vert& b, const Vert& c);
    void line(const Vert& a, const Vert& b);
    void point(const Vert& v);
    void filled(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
    // Lets the band threads at the record's pieces once enough are new.
    void recorded();
    void emit_triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
    void emit_line(const ScreenVertex& a, const ScreenVertex& b);
    void emit_point(const ScreenVertex& a);

    const Pipeline* m_p = nullptr;
    SceneRecord* m_record = nullptr;
    BandThreads* m_bands = nullptr;
    std::uint32_t m_published = 0; // record size the band threads were last given
    const GeoState* m_g = nullptr;
    RasterStats* m_stats = nullptr;
    GeoXform m_x;

    std::vector<Vert> m_verts;
    std::vector<std::uint32_t> m_stamp; // m_generation: reached by this draw
    std::vector<std::uint32_t> m_list;  // the vertices to transform
    std::uint32_t m_generation = 0;
};
} // namespace plat::rs
