/*
 * Checks the questions asked of a finished road: which chunks a range covers, which chunk a point
 * is in, which triangle lies under a point, and which waypoint is nearest to an object. The tests
 * share the global road, chunk, waypoint and object tables, so they allocate what they use before
 * filling it. A ring from make_ring supplies the chunks and their frames; the ground tests then
 * add triangles to chunk 0 by hand, and the waypoint test adds waypoint lists to chunk 1. Fatal
 * cases run in a child process and leave these tables alone.
 */
#include "engine/rd_query.h"

#include "engine/obj_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// g_road as a ring of n chunks on a circle of radius 100 around the origin,
// driven counter-clockwise seen from above (+x towards +z), frames computed.
void make_ring(int n)
{
    // Chunk 0 lies at (100, 0, 0), and later chunks follow at equal angles; with n = 4, chunk 1 is
    // at (0, 0, 100). The frames can only be computed after the loop, since they depend on
    // neighbouring positions.
    g_chunks.alloc(n);
    g_road.m_chunks.alloc(n);
    for (int i = 0; i < n; ++i)
    {
        const float a = 6.2831855f * static_cast<float>(i) / static_cast<float>(n);
        const int slot = g_chunks.get_new();
        g_chunks[slot].m_position = {100.0f * std::cos(a), 0.0f, 100.0f * std::sin(a)};
        g_road.m_chunks[g_road.m_chunks.get_new()] = slot;
    }
    g_road.calc_frames();
}

class RoadQuery : public testing::Test
{
  protected:
    // Must run before make_ring, because the frames are computed in these angle units.
    void SetUp() override { math3d_init(4096); }
};

TEST_F(RoadQuery, ChunkRangesWrapAroundTheRing)
{
    make_ring(10);
    struct Row
    {
        bool centred; // calc_chunk_range, else calc_start_and_end_chunk
        int a, b, used, from1, to1, from2, to2;
    };
    // A start row covers a to a + b inclusive, so 2 and 5 give the six chunks 2 to 7. A centred
    // row covers a - b to a + b, so 0 and 2 give 8 to 9 and then 0 to 2. The result is 1 only when
    // the second range is in use.
    const Row rows[] = {
        {false, 2, 5, 0, 2, 7, -1, -1},
        {false, 8, 5, 1, 8, 9, 0, 3}, // n - 2 and 5 more
        {false, 4, 5, 0, 4, 9, -1, -1},
        {false, 4, 6, 1, 4, 9, 0, 0},
        {true, 5, 2, 0, 3, 7, -1, -1},
        {true, 0, 2, 1, 8, 9, 0, 2},
        {true, 9, 2, 1, 7, 9, 0, 1},
        // Wider than the track: every chunk, as one range.
        {true, 6, 5, 0, 0, 9, -1, -1},
        {true, 2, 8, 0, 0, 9, -1, -1},
    };
    for (const Row& r : rows)
    {
        // The second range is preset to -1, the value expected when a row needs only one range.
        int f1 = -1, t1 = -1, f2 = -1, t2 = -1;
        const int used = r.centred ? calc_chunk_range(r.a, r.b, f1, t1, f2, t2)
                                   : calc_start_and_end_chunk(r.a, r.b, f1, t1, f2, t2);
        SCOPED_TRACE(testing::Message() << (r.centred ? "range " : "start ") << r.a << ", " << r.b);
        EXPECT_EQ(used, r.used);
        EXPECT_EQ(f1, r.from1);
        EXPECT_EQ(t1, r.to1);
        EXPECT_EQ(f2, r.from2);
        EXPECT_EQ(t2, r.to2);
    }
}

TEST_F(RoadQuery, IllegalStartChunksAreFatal)
{
    make_ring(10);
    int a, b, c, d;
    // With ten chunks the legal starts are 0 to 9, so 10 and -1 are the nearest values outside on
    // either side. The second pattern escapes its brackets because the text is matched as a
    // regular expression.
    EXPECT_EXIT(calc_start_and_end_chunk(10, 2, a, b, c, d), testing::ExitedWithCode(1),
                "illegal start chunk: 10");
    EXPECT_EXIT(g_road.find_chunk(-1, 0, 0, 0), testing::ExitedWithCode(1),
                "Illegal start chunk \\[-1\\]");
}

TEST_F(RoadQuery, FindChunkFromAnyStartAndAcrossTheStartLine)
{
    const int n = 12;
    make_ring(n);
    // A point a little past chunk k's point along the road, seen from starts
    // up to two chunks behind it and ahead of it, also across the start line
    // (the search is local: a chunk's plane crosses the far side of a ring).
    for (int k : {0, 1, 7, 11})
    {
        const float a = 6.2831855f * (static_cast<float>(k) + 0.3f) / static_cast<float>(n);
        const float x = 100.0f * std::cos(a), z = 100.0f * std::sin(a);
        for (int step = -2; step <= 2; ++step)
        {
            // Adding n keeps the remainder from going negative: chunk 0 with step -2 starts from
            // (0 - 2 + 12) % 12 = 10.
            const int start = (k + step + n) % n;
            SCOPED_TRACE(testing::Message() << "chunk " << k << " from " << start);
            EXPECT_EQ(g_road.find_chunk(start, x, 0, z), k);
        }
    }
}

TEST_F(RoadQuery, ObstacleListsShiftDownAndRefuseAnEleventh)
{
    c_waypoint w;
    w.add_obstacle(4);
    w.add_obstacle(7);
    w.add_obstacle(9);
    w.remove_obstacle(7);
    EXPECT_EQ(w.m_obstacle_count, 2);
    EXPECT_EQ(w.get_obstacle(0), 4);
    EXPECT_EQ(w.get_obstacle(1), 9);
    // An index past the count but inside the table gives -1, whereas index 10, outside the table,
    // ends the program at the end of this test.
    EXPECT_EQ(w.get_obstacle(2), -1);
    w.remove_obstacle(5); // not in the list
    EXPECT_EQ(w.m_obstacle_count, 2);
    // Two entries are left, so these eight fill the list to ten with 27 last. The 99 that follows
    // is dropped without an error.
    for (int i = 0; i < 8; ++i)
        w.add_obstacle(20 + i);
    w.add_obstacle(99);
    EXPECT_EQ(w.m_obstacle_count, 10);
    EXPECT_EQ(w.get_obstacle(9), 27);
    EXPECT_EXIT(w.get_obstacle(10), testing::ExitedWithCode(1),
                "obstacle \\(10\\) waypoint overflow \\(max 10\\)");
}

// One chunk with a steep land triangle above a flat road triangle at height
// 5, both over the square 0..10 x 0..10 cut along its diagonal.
class GroundQuery : public RoadQuery
{
  protected:
    void SetUp() override
    {
        // The base set-up comes first because make_ring needs the angle units.
        RoadQuery::SetUp();
        make_ring(4);
        fill(g_road.m_land_buffer, 20.0f, 0x00102030);
        fill(g_road.m_road_buffer, 5.0f, 0xff405060);
        g_road.m_extra_buffer = {};
        c_chunk& c = g_chunks[g_road.m_chunks[0]];
        // The second number is one past the last index, so 0 and 3 describe one triangle, and two
        // equal numbers describe none.
        c.m_land_indices[0] = 0, c.m_land_indices[1] = 3;
        c.m_road_indices[0] = 0, c.m_road_indices[1] = 3;
        c.m_extra_indices[0] = c.m_extra_indices[1] = 0;
        // The test for steepness sees this normal, not the vertices, which are level. Its y of 0.3
        // makes the triangle too steep to be ground. The distance fits the corner (0, 20, 0): 0.3
        // * 20 = 6.
        c.m_land_normals[0] = {0.9539392f, 0.3f, 0.0f};
        c.m_land_distances[0] = 6.0f;
        c.m_road_normals[0] = {0.0f, 1.0f, 0.0f};
        c.m_road_distances[0] = 5.0f;
    }
    // Makes a buffer of one level triangle at height y. Only the third vertex gets a colour, so a
    // colour query that read another corner would return 0 and fail.
    static void fill(t_road_buffer& b, float y, std::uint32_t third_colour)
    {
        b = {};
        const float p[3][2] = {{0, 0}, {10, 0}, {0, 10}};
        for (int i = 0; i < 3; ++i)
        {
            D3DLVERTEX v;
            v.x = p[i][0], v.y = y, v.z = p[i][1];
            v.color = i == 2 ? third_colour : 0;
            b.m_vertices.push_back(v);
            b.m_indices.push_back(static_cast<std::int16_t>(i));
        }
        // The counts are kept apart from the vectors, so push_back doesn't change them.
        b.m_vertex_count = b.m_index_count = 3;
    }
};

TEST_F(GroundQuery, ASteepLandTriangleFallsThroughToTheRoad)
{
    const c_chunk& c = g_chunks[g_road.m_chunks[0]];
    // Starting at 9, a value no result here can have, shows that find_plane writes all three
    // outputs.
    int offset = 9, kind = 9, triangle = 9;
    c.find_plane(2, 0, 3, offset, kind, triangle);
    EXPECT_EQ(kind, PLANE_ROAD);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(triangle, 0);
    // Height is looked up by triangle and colour by offset, so a caller needs both results of
    // find_plane. The colour comes back without its top byte: 0xff405060 reads as 0x405060.
    EXPECT_FLOAT_EQ(c.get_plane_height(2, 0, 3, kind, triangle), 5.0f);
    EXPECT_EQ(c.get_plane_colour(kind, offset), 0x405060u);
    EXPECT_EQ(c.get_plane_colour(PLANE_RAIL, offset), 0xffffffu); // rails are never ground
    // Across the diagonal, outside both triangles.
    c.find_plane(8, 0, 8, offset, kind, triangle);
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(triangle, -1);
    // Another kind is the base plane.
    EXPECT_FLOAT_EQ(c.get_plane_height(8, 0, 8, -1, -1), c.get_ground_height(8, 8));
}

TEST_F(GroundQuery, ALandTriangleFlatEnoughIsFoundFirst)
{
    c_chunk& c = g_chunks[g_road.m_chunks[0]];
    // With the normal upright the land triangle counts as ground, and it wins over the road
    // triangle under the same point.
    c.m_land_normals[0] = {0.0f, 1.0f, 0.0f};
    c.m_land_distances[0] = 20.0f;
    int offset, kind, triangle;
    c.find_plane(1, 0, 1, offset, kind, triangle);
    EXPECT_EQ(kind, PLANE_LAND);
    EXPECT_FLOAT_EQ(c.get_plane_height(1, 0, 1, kind, triangle), 20.0f);
    EXPECT_EQ(c.get_plane_colour(kind, offset), 0x102030u);
}

TEST_F(RoadQuery, NearestWaypointPrefersTheRightOnATie)
{
    make_ring(4);
    g_driver_map.alloc(3);
    // Seen from the object at the origin, waypoints 0 and 1 are both 5 away and waypoint 2 is 2
    // away.
    const D3DVECTOR at[3] = {{-5, 0, 0}, {5, 0, 0}, {0, 0, 2}};
    for (int i = 0; i < 3; ++i)
        g_driver_map[g_driver_map.get_new()].m_position = at[i];
    c_chunk& c = g_chunks[g_road.m_chunks[1]];
    c.m_left_count = 1, c.m_left_waypoints[0] = 0;
    c.m_right_count = 1, c.m_right_waypoints[0] = 1;
    _d3d_objects.alloc(1);
    _d3d_objects[_d3d_objects.get_new()].m_position = {0, 0, 0};
    main_objects.alloc(1);
    c_obj_main& o = main_objects[main_objects.get_new()];
    // The query takes the position from this 3D object and the waypoint lists from the chunk
    // below, so both links must be set.
    o.m_object3d = 0;
    o.m_chunk = 1;
    // Side -1 searches both lists, 0 the left and 1 the right. With nothing in the lists searched
    // the result is -1.
    EXPECT_EQ(find_nearest_waypoint(0, -1), 1);
    EXPECT_EQ(find_nearest_waypoint(0, 0), 0);
    c.m_left_count = 2, c.m_left_waypoints[1] = 2; // nearer, on the left
    EXPECT_EQ(find_nearest_waypoint(0, -1), 2);
    EXPECT_EQ(find_nearest_waypoint(0, 1), 1);
    c.m_left_count = c.m_right_count = 0;
    EXPECT_EQ(find_nearest_waypoint(0, -1), -1);
    EXPECT_EXIT(find_nearest_waypoint(0, 2), testing::ExitedWithCode(1), "Illegal side 2");
}
} // namespace
