/*
 * Checks the geometry of road chunks against values worked out by hand: side, up and direction
 * vectors, heading, pitch and base distance, then a rail's length and heading and the room in a
 * road buffer. The frame tests go through make_road, which fills the global chunk table and the
 * road's list of slots before it has the frames computed. Results are then read back in two steps,
 * as g_chunks[road.m_chunks[i]]. The chunk table outlives a test, so make_road allocates it anew.
 */
#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "engine/rd_rail.h"
#include "libraries/dx3d/math3d.h"
#include "tests/common/expect_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float k_r = 0.70710678f;

// A road of the given points in chunk order, frames computed.
void make_road(c_road& road, const std::vector<D3DVECTOR>& points)
{
    const int n = static_cast<int>(points.size());
    // The road stores slot numbers, not chunks, so both tables need room for n entries before the
    // loop takes slots from them.
    g_chunks.alloc(n);
    road.m_chunks.alloc(n);
    for (int i = 0; i < n; ++i)
    {
        int slot = g_chunks.get_new();
        g_chunks[slot].m_position = points[i];
        road.m_chunks[road.m_chunks.get_new()] = slot;
    }
    road.calc_frames();
}

class ChunkTest : public testing::Test
{
  protected:
    // Sets a full turn to 4096 units, which the expected angles rely on: a quarter turn is 1024
    // and 45 degrees is 512.
    void SetUp() override { math3d_init(4096); }
    c_road road;
};
} // namespace

TEST_F(ChunkTest, FramesOfASquareAndTheLastChunkRule)
{
    // Driving +z, +x, -z, then -x back to the start.
    make_road(road, {{0, 0, 0}, {0, 0, 100}, {100, 0, 100}, {100, 0, 0}});
    struct Expect
    {
        D3DVECTOR side, direction;
        int heading;
    };
    // A side is square to the line between the chunk's two neighbours. Chunk 1 lies between (0, 0,
    // 0) and (100, 0, 100), which gives (k_r, 0, -k_r), while its direction points at chunk 2,
    // along +x.
    const Expect expect[] = {
        {{k_r, 0, k_r}, {0, 0, 1}, 0},
        {{k_r, 0, -k_r}, {1, 0, 0}, -1024},
        {{-k_r, 0, -k_r}, {0, 0, -1}, -2048},
        // The last chunk takes chunk 2's vectors but keeps the heading
        // towards chunk 0.
        {{-k_r, 0, -k_r}, {0, 0, -1}, 1024},
    };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const c_chunk& c = g_chunks[road.m_chunks[i]];
        expect_vector(c.m_side, expect[i].side.x, expect[i].side.y, expect[i].side.z, 1e-5f);
        expect_vector(c.m_direction, expect[i].direction.x, expect[i].direction.y,
                      expect[i].direction.z, 1e-5f);
        expect_vector(c.m_up, 0, 1, 0, 1e-5f);
        EXPECT_NEAR(c.m_base_distance, 0.0f, 1e-5);
        EXPECT_EQ(c.m_heading, expect[i].heading);
        EXPECT_EQ(c.m_pitch, 0);
    }
}

TEST_F(ChunkTest, ThreeChunksLastTakesChunkOne)
{
    make_road(road, {{0, 10, 0}, {50, 10, 100}, {100, 10, 0}});
    const c_chunk& last = g_chunks[road.m_chunks[2]];
    const c_chunk& one = g_chunks[road.m_chunks[1]];
    expect_vector(last.m_side, one.m_side.x, one.m_side.y, one.m_side.z, 1e-5f);
    expect_vector(last.m_direction, one.m_direction.x, one.m_direction.y, one.m_direction.z, 1e-5f);
    EXPECT_EQ(last.m_base_distance, one.m_base_distance);
    // All three points lie at height 10 and the road is level, so the base plane is 10 away from
    // the origin along the up vector.
    EXPECT_NEAR(one.m_base_distance, 10.0f, 1e-4);
}

TEST_F(ChunkTest, MatrixTiltsTheGroundDirectionOntoTheSlope)
{
    struct Case
    {
        D3DVECTOR direction;
        int pitch;
        int heading;
    };
    // Angles lose their fraction towards zero: a unit direction with y = -0.8 falls by about 604.5
    // units and reads -604. The last row has length 0.5, so it also needs the division below
    // before its pitch and heading mean anything.
    const Case cases[] = {
        {{0, k_r, k_r}, 512, 0},
        {{k_r, k_r, 0}, 512, -1024},
        {{-0.6f, -0.8f, 0}, -604, 1024},
        {{0.3f, 0.0f, -0.4f}, 0, -1628},
    };
    for (const Case& k : cases)
    {
        c_chunk c;
        const float len = std::sqrt(k.direction.x * k.direction.x + k.direction.y * k.direction.y +
                                    k.direction.z * k.direction.z);
        c.m_direction = vector_divide(k.direction, len);
        c.calc_matrix();
        EXPECT_EQ(c.m_pitch, k.pitch);
        EXPECT_EQ(c.m_heading, k.heading);
        const float l =
            std::sqrt(c.m_direction.x * c.m_direction.x + c.m_direction.z * c.m_direction.z);
        // The matrix must turn the level unit vector of the same heading into the sloping
        // direction. Dividing by l needs a direction that is not vertical, which holds for all the
        // rows.
        D3DVECTOR tilted = vector_rotate({c.m_direction.x / l, 0, c.m_direction.z / l}, c.m_matrix);
        expect_vector(tilted, c.m_direction.x, c.m_direction.y, c.m_direction.z, 1e-5f);
    }
}

TEST_F(ChunkTest, RailLengthAndHeading)
{
    struct Case
    {
        D3DVECTOR extent;
        float length;
        float heading;
    };
    const Case cases[] = {
        {{3, 5, 4}, 5.0f, (std::atan2(0.8f, 0.6f) - 3.1415927f / 2) * 4096 / 6.2831855f},
        {{0, 0, 7}, 7.0f, 0.0f},
        {{-2, 0, 0}, 2.0f, 1024.0f},
        {{0, 3, 0}, 0.0f, -1024.0f}, // no ground length: a heading, no NaN
    };
    for (const Case& k : cases)
    {
        c_rail r;
        r.set({1, 2, 3}, k.extent);
        EXPECT_FLOAT_EQ(r.m_length, k.length);
        EXPECT_NEAR(r.m_heading, k.heading, 1e-3);
        EXPECT_EQ(r.m_matrix._11, 1.0f);
    }
}

TEST_F(ChunkTest, PointsOnTheSameSpotAreRefused)
{
    // The first two points differ only in height, which leaves no direction on the ground. The
    // exit happens in a child process, so the tables here stay as they were.
    EXPECT_EXIT(make_road(road, {{0, 0, 0}, {0, 5, 0}, {100, 0, 100}, {100, 0, 0}}),
                testing::ExitedWithCode(1), R"(Chunks 0 and 1 lie on the same x and z)");
    // A hairpin whose neighbours coincide leaves the middle chunk without a side.
    EXPECT_EXIT(make_road(road, {{0, 0, 0}, {0, 0, 100}, {0, 0, 0.0f}, {100, 0, 0}}),
                testing::ExitedWithCode(1), R"(Chunks 0 and 2 lie on the same x and z)");
}

// A damaged chunk count sizes the buffers: they never get more room than
// 16-bit vertex numbers can reach (1 MB of vertices), whatever the count.
TEST(RoadBuffer, RoomStopsAtTheVertexLimit)
{
    t_road_buffer b;
    b.alloc(10, 6);
    EXPECT_EQ(b.m_vertices.size(), 40u);
    EXPECT_EQ(b.m_indices.size(), 60u);
    // Four vertices per element would ask for 96 million; the cap of 32768 leaves 8192 elements,
    // and the index room shrinks with it to 8192 * 12.
    b.alloc(24 * 1000000, 12);
    EXPECT_EQ(b.m_vertices.size(), 32768u);
    EXPECT_EQ(b.m_indices.size(), 8192u * 12);
    EXPECT_EQ(b.m_vertex_count, 0);
}
