#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dxdraw/initlib.h"
#include "platform/core/app.h"

#include <gtest/gtest.h>

namespace
{
// g_road of six chunks in a row, each with two road triangles (a plane of
// four vertices) and one land triangle, no rails and no extra planes.
void make_road()
{
    constexpr int n = 6;
    g_chunks.alloc(n);
    g_road.m_chunks.alloc(n);
    g_road.m_road_buffer = {};
    g_road.m_land_buffer = {};
    for (int i = 0; i < n; ++i)
    {
        const int slot = g_chunks.get_new();
        g_road.m_chunks[g_road.m_chunks.get_new()] = slot;
        c_chunk& c = g_chunks[slot];
        const float z = 10.0f * static_cast<float>(i);
        t_road_buffer& road = g_road.m_road_buffer;
        c.m_road_indices[0] = road.m_index_count;
        const std::int16_t base = static_cast<std::int16_t>(road.m_vertex_count);
        for (float x : {-5.0f, 5.0f})
            for (float dz : {0.0f, 10.0f})
            {
                D3DLVERTEX v;
                v.x = x, v.z = z + dz, v.color = 0xc8c8c8;
                road.m_vertices.push_back(v);
            }
        for (int k : {0, 1, 2, 2, 1, 3})
            road.m_indices.push_back(static_cast<std::int16_t>(base + k));
        road.m_vertex_count += 4;
        road.m_index_count += 6;
        c.m_road_indices[1] = road.m_index_count;
        t_road_buffer& land = g_road.m_land_buffer;
        c.m_land_indices[0] = land.m_index_count;
        for (float x : {5.0f, 15.0f, 5.0f})
        {
            D3DLVERTEX v;
            v.x = x, v.z = z + (x > 10 ? 0 : 10), v.color = 0x88bc68;
            land.m_indices.push_back(static_cast<std::int16_t>(land.m_vertex_count++));
            land.m_vertices.push_back(v);
        }
        land.m_index_count += 3;
        c.m_land_indices[1] = land.m_index_count;
    }
}

TEST(RoadDraw, ARangeAcrossTheLastChunkIsDrawnInTwoPartsAndCounted)
{
    plat::start_headless();
    set_xvga_variable(XVGA_VAR_SCREEN_MODE, 9, 0);
    ASSERT_EQ(init_xvga_lib(nullptr, 1, "test", "test"), 1);
    d3dlib_init(FOCUS_BACK_SCREEN, 10, 10, 4096);
    make_road();
    d3dlib_begin_scene();
    d3d_device.device()->reset_stats();
    g_road.draw(4, 3); // chunks 4, 5, then 0, 1
    const plat::RasterStats stats = d3d_device.device()->stats();
    const int triangles = g_road.m_drawn_triangles, vertices = g_road.m_drawn_vertices;
    g_road.draw(1, 0); // one chunk
    const int one_chunk = g_road.m_drawn_triangles;
    d3dlib_end_scene();
    // Four chunks: 8 road and 4 land triangles; rails and extra count nothing.
    EXPECT_EQ(triangles, 12);
    EXPECT_EQ(vertices, 36);
    // Only the vertices of those chunks reach the device: 4 + 3 each.
    EXPECT_EQ(stats.vertices_transformed, 28u);
    EXPECT_EQ(one_chunk, 3);
}
} // namespace
