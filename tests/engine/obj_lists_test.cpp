// What the computer drivers and the box test read about the objects on the
// road: the chunk an object is in, the obstacle list that holds it, the boxes
// collected around it and the near test, on the straight test road with two
// waypoints (left and right) per chunk.
#include "engine/rceng_main.h"
#include "tests/engine/obj_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace obj_test;

constexpr float k_lane_x = 30.0f; // the right waypoints; the left ones at -30

class ObjectLists : public testing::Test
{
  protected:
    void SetUp() override
    {
        reset_world(0);
        obj3d_init(300);
        main_objects.alloc(260);
        g_driver_map.alloc(2 * k_chunks);
        for (int i = 0; i < k_chunks; ++i)
        {
            c_chunk& c = g_chunks[g_road.m_chunks[i]];
            const float z = k_chunk_length * static_cast<float>(i) + 10;
            for (int side = 0; side < 2; ++side)
            {
                const int w = g_driver_map.get_new();
                g_driver_map[w] = c_waypoint{};
                g_driver_map[w].m_position = {side ? k_lane_x : -k_lane_x, 0, z};
                (side ? c.m_right_waypoints : c.m_left_waypoints)[0] = w;
            }
            c.m_left_count = c.m_right_count = 1;
        }
        m_mesh = box_mesh(9, 22);
    }
    static int right_waypoint(int chunk)
    {
        return g_chunks[g_road.m_chunks[chunk]].m_right_waypoints[0];
    }
    // The waypoints whose obstacle lists hold the object.
    static std::string lists_holding(int object)
    {
        std::string s;
        for (int w = 0; w < g_driver_map.m_size; ++w)
            for (int i = 0; i < g_driver_map[w].m_obstacle_count; ++i)
                if (g_driver_map[w].m_obstacles[i] == object)
                    s += (s.empty() ? "" : " ") + std::to_string(w);
        return s;
    }
    static float z_of(int object)
    {
        return _d3d_objects[main_objects[object].m_object3d].m_position.z;
    }
    int m_mesh = -1;
};

// A car driving down the right lane: after every step its chunk is the one
// under it and the chunk before is remembered; it stands in exactly one
// obstacle list, that of the waypoint of its side in its chunk, so the cars
// behind brake for where it is and not for where it was.
TEST_F(ObjectLists, ADrivingCarsChunkAndObstacleEntryFollowIt)
{
    const int car = add_car(m_mesh, k_lane_x, 105, 0, 30);
    c_obj_main& o = main_objects[car];
    o.m_side = 1;
    o.m_flags |= OBJ_FLAG_OBSTACLE;
    rceng_add_object_in_waypoint_obstacle_list(car);
    ASSERT_EQ(lists_holding(car), std::to_string(right_waypoint(5)));
    int crossed = 0;
    for (int f = 0; f < 60; ++f)
    {
        const int before = o.m_chunk;
        frame(car, -1, 0.05f);
        ASSERT_EQ(o.m_chunk, chunk_at(z_of(car))) << "frame " << f;
        EXPECT_EQ(o.m_previous_chunk, before) << "frame " << f;
        EXPECT_EQ(o.m_obstacle_waypoint, right_waypoint(o.m_chunk)) << "frame " << f;
        EXPECT_EQ(lists_holding(car), std::to_string(right_waypoint(o.m_chunk))) << "frame " << f;
        crossed += o.m_chunk != before;
    }
    EXPECT_GT(crossed, 5);
    // Without the flag it leaves the lists when it moves and stays out.
    o.m_flags &= ~OBJ_FLAG_OBSTACLE;
    frame(car, -1, 0.05f);
    EXPECT_EQ(lists_holding(car), "");
}

// The list entry takes the waypoint of the object's side, or the nearer of
// both when it looks at both sides; a chunk without waypoints on that side
// leaves the object where it was listed before.
TEST_F(ObjectLists, TheObstacleEntryTakesTheSideOrTheNearestOfBoth)
{
    const int car = add_car(m_mesh, -10, 105, 0, 0);
    c_obj_main& o = main_objects[car];
    struct
    {
        int side, both;
        const char* lists;
    } const cases[] = {{1, 0, "11"}, {0, 0, "10"}, {1, 1, "10"}};
    for (const auto& c : cases)
    {
        rceng_remove_object_in_waypoint_obstacle_list(car);
        o.m_side = c.side;
        o.m_both_sides = c.both;
        rceng_add_object_in_waypoint_obstacle_list(car);
        EXPECT_EQ(lists_holding(car), c.lists) << "side " << c.side << " both " << c.both;
    }
    g_chunks[g_road.m_chunks[5]].m_left_count = 0;
    o.m_both_sides = 0;
    o.m_side = 0;
    rceng_remove_object_in_waypoint_obstacle_list(car);
    o.m_obstacle_waypoint = 10;
    rceng_add_object_in_waypoint_obstacle_list(car);
    EXPECT_EQ(lists_holding(car), "");
    EXPECT_EQ(o.m_obstacle_waypoint, 10);
}

TEST_F(ObjectLists, AnUnplacedObjectOrAWaypointOutsideTheMapIsFatal)
{
    const int car = add_car(m_mesh, k_lane_x, 105, 0, 0);
    c_obj_main& o = main_objects[car];
    o.m_chunk = -1;
    EXPECT_EXIT(rceng_add_object_in_waypoint_obstacle_list(car), testing::ExitedWithCode(1),
                "\\(rceng_add_object_in_waypoint_obstacle_list\\) object not placed in a chunk");
    o.m_chunk = 5;
    o.m_previous_chunk = -1;
    EXPECT_EXIT(rceng_add_object_in_waypoint_obstacle_list(car), testing::ExitedWithCode(1),
                "object not placed in a chunk");
    for (int w : {-1, 2 * k_chunks})
    {
        o.m_obstacle_waypoint = w;
        EXPECT_EXIT(rceng_remove_object_in_waypoint_obstacle_list(car), testing::ExitedWithCode(1),
                    "\\(rceng_remove_object_in_waypoint_obstacle_list\\) illegal waypoint \\(" +
                        std::to_string(w) + "\\) for object\\(" + std::to_string(car) + "\\)");
    }
}

// The computer drivers look ahead with the near test: b is taken half its
// velocity ahead (the body-frame values as they are), and the reach is 1.25
// times both radii plus half of b's vertical and sideways speeds.
TEST_F(ObjectLists, TheNearTestLooksHalfTheVelocityAhead)
{
    const int a = add_car(m_mesh, 0, 500, 0, 0);
    const int b = add_car(m_mesh, 0, 500, 0, 0);
    const float r = _d3d_mesh_ptr[m_mesh].m_bbox.m_radius;
    ASSERT_GT(r, 0);
    const float reach = 2.5f * r;
    struct
    {
        float dx, dz, vx, vy, vz;
        int near;
    } const cases[] = {
        {0, reach - 1, 0, 0, 0, 1},      {0, reach + 1, 0, 0, 0, 0},    {reach - 1, 0, 0, 0, 0, 1},
        {0, -(reach + 1), 0, 0, 0, 0},   {0, reach + 10, 0, 0, -30, 1}, {0, reach - 1, 0, 0, 30, 0},
        {0, -(reach + 10), 0, 0, 30, 1}, {0, reach + 3, 0, 10, 0, 1},   {0, reach + 3, 10, 0, 0, 1},
        {0, reach - 3, 0, -10, 0, 0},    {0, reach + 10, 0, 0, -15, 0},
    };
    for (const auto& c : cases)
    {
        _d3d_objects[main_objects[b].m_object3d].m_position = {c.dx, 0, 500 + c.dz};
        main_objects[b].m_velocity[0] = c.vx;
        main_objects[b].m_velocity[1] = c.vy;
        main_objects[b].m_velocity[2] = c.vz;
        EXPECT_EQ(rceng_objects_near(a, b), c.near)
            << "at " << c.dx << ", " << c.dz << " moving " << c.vx << ", " << c.vy << ", " << c.vz;
    }
}

// The box test collects a box for every active object of the physics list
// within 10 chunks: 200 fit, one more ends the program; objects switched off
// or 10 chunks away take no box.
TEST_F(ObjectLists, TwoHundredBoxesFitAndOneMoreIsFatal)
{
    const int car = add_car(m_mesh, 0, 500, 0, 10);
    for (int i = 0; i < 200; ++i)
        add_car(m_mesh, 100 + 30 * static_cast<float>(i % 20),
                400 + 20 * static_cast<float>(i / 20), 0, 0);
    const int off = add_car(m_mesh, -100, 500, 0, 0);
    main_objects[off].m_active = 0;
    const int far = add_car(m_mesh, -100, 500 + 10 * k_chunk_length, 0, 0);
    ASSERT_EQ(rceng_chunk_distance(main_objects[far].m_chunk, main_objects[car].m_chunk), 10);
    int no_turn = 0;
    bbox_test(car, no_turn, 0.02f);
    EXPECT_EQ(g_bbox_count, 200);
    main_objects[off].m_active = 1;
    EXPECT_EXIT(bbox_test(car, no_turn, 0.02f), testing::ExitedWithCode(1),
                "Max nb of bboxs reached!");
}
} // namespace
