// Traffic cars on the demo stage's lanes that drive scripted routes (the car
// that waits at a crossing for the light, the car that joins from a side
// road, detours that ordinary traffic takes), and the speed every traffic
// car keeps: its cap in bends, under its sign and in a queue.
#include "game/ai_trfdrv.h"
#include "ai_road_fixture.h"
#include "game/ai_traffic.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"
#include "game/pth_main.h"
#include "game/tob_main.h"
#include "platform/core/clock.h"

#include <cmath>
#include <string>

namespace
{
class TrafficPaths : public AiRoadTest
{
  protected:
    static constexpr float dt = 0.02f;
    t_path m_saved[3];
    int m_paths_available = 0;

    void SetUp() override
    {
        AiRoadTest::SetUp();
        g_timer.m_elapsed = dt;
        g_violation_limits = {16.75f, 22.25f, 33.25f, 50.0f};
        g_traffic_types[0] = {1, "SEDAN", 100};
        g_traffic_count = 1;
        g_traffic_horn_source = 77; // no sound engine here: no horn is made
        g_horn_saved_source = -1;
        g_traffic_light_state = 2;
        g_british = 0;
        g_direction = 0;
        for (int w = 0; w < g_driver_map.m_size; ++w)
            g_driver_map[w].m_trigger = 0;
        for (int i = 0; i < 3; ++i)
            m_saved[i] = g_paths[i];
        m_paths_available = g_paths_available;
        g_paths_available = 0;
    }
    void TearDown() override
    {
        for (int i = 0; i < 3; ++i)
            g_paths[i] = m_saved[i];
        g_paths_available = m_paths_available;
        g_traffic_light_state = 0;
        for (int c = 0; c < g_road.m_chunks.m_size; ++c)
            g_chunks[g_road.m_chunks[c]].m_triggers[0] =
                g_chunks[g_road.m_chunks[c]].m_triggers[1] = 0;
    }
    // A traffic car on the right side in `state` (a path car on `path`).
    static int traffic(int c, int lane, int state, float speed, int path = 0)
    {
        const int o = add_car(c, lane, 1, speed);
        c_obj_main& m = main_objects[o];
        for (int i = 0; i < 4; ++i) // its lights, which every step switches on
            m.m_sub_objects[m.m_sub_object_count++] =
                obj3d_add_mesh_object(0, 0, 0, 0, 0, 0, -1, -1, nullptr);
        ai_add_to_object(o, 2, lane_waypoint(c, lane, 1), 0);
        EXPECT_TRUE(ai_nwtrf_add_traffic(o, 0, state, state == TRF_STATE_DRIVE ? 1 : -1, path));
        m.m_velocity[2] = speed;
        entry(o).m_target_speed = 500;
        return o;
    }
    static t_traffic_entry& entry(int o) { return g_traffic_table[ai_nwtrf_traffic_index(o)]; }
    // Path i of `type` along lane `lane` of the right side from chunk `from`,
    // one point per chunk.
    static t_path& route(int i, int type, int from, int points, int lane = 0)
    {
        t_path& p = g_paths[i];
        p = t_path{};
        p.m_type = type;
        p.m_point_count = points;
        p.m_activation_chunk = from;
        for (int k = 0; k < points; ++k)
        {
            const D3DVECTOR w = g_driver_map[lane_waypoint(from + k, lane, 1)].m_position;
            p.m_points[k] = {0, w.x, w.y, w.z};
        }
        g_paths_available = std::max(g_paths_available, i + 1);
        return p;
    }
    // The car placed on point k of its path.
    static void put_at(int o, const t_path& p, int k)
    {
        _d3d_objects[main_objects[o].m_object3d].m_position = {p.m_points[k].x, p.m_points[k].y,
                                                               p.m_points[k].z};
    }
    static float speed(int o) { return main_objects[o].m_velocity[2]; }
    // The car moved onto lane `lane` (right side) of chunk c, heading its way.
    static void move_to(int o, int c, int lane)
    {
        c_obj_main& m = main_objects[o];
        g_driver_map[m.m_obstacle_waypoint].remove_obstacle(o);
        const int w = lane_waypoint(c, lane, 1);
        m.m_obstacle_waypoint = w;
        m.m_chunk = c;
        _d3d_objects[m.m_object3d].m_position = g_driver_map[w].m_position;
        rceng_set_object_to_chunk_angle(o, c, 1);
        g_driver_map[w].add_obstacle(o);
    }
    // A driving car that enters chunk c from the one before it.
    static void enter(int o, int c)
    {
        entry(o).m_state = TRF_STATE_DRIVE;
        move_to(o, c - 1, 0);
        ai_nwtrf_step(o);
        move_to(o, c, 0);
        ai_nwtrf_step(o);
    }
};

TEST_F(TrafficPaths, ACrossingCarWaitsForTheLightThenDrivesItsRouteAndLeaves)
{
    const t_path& p = route(0, 9, 20, 4);
    const int car = traffic(20, 0, TRF_STATE_PATH_WAIT, 0);
    heading(car) = 1024; // standing across its route
    gm_init_timer(1, 100000, 0);
    gm_start_timer(1);
    // Green for the road: it turns to its route and stands.
    for (int i = 0; i < 10; ++i)
        ai_nwtrf_step(car);
    EXPECT_EQ(entry(car).m_point, 0);
    EXPECT_EQ(speed(car), 0);
    EXPECT_NEAR(std::remainder(heading(car) - heading(add_car(21, 0, 1)), 4096.0f), 0, 60)
        << "facing its second point, along the lane";
    // Red for the road, but not yet 2 s of it.
    g_traffic_light_state = 0;
    plat::clock_set_tick(plat::tick_count() + 1500);
    ai_nwtrf_step(car);
    EXPECT_EQ(entry(car).m_point, 0);
    plat::clock_set_tick(plat::tick_count() + 1000);
    ai_nwtrf_step(car);
    EXPECT_EQ(entry(car).m_point, 1);
    // Under way at 5 m/s per second up to the 60 limit.
    const float v = speed(car);
    EXPECT_FLOAT_EQ(v, 5 * dt);
    for (int i = 0; i < 500; ++i)
        ai_nwtrf_step(car);
    EXPECT_FLOAT_EQ(speed(car), g_violation_limits.m_max_speed60);
    // Point by point to its end, where it leaves the race.
    for (int k = 1; k < p.m_point_count; ++k)
    {
        put_at(car, p, k);
        ai_nwtrf_step(car);
        EXPECT_EQ(k + 1 < p.m_point_count ? entry(car).m_point : k + 1, k + 1);
    }
    EXPECT_EQ(ai_nwtrf_traffic_index(car), -1);
    EXPECT_EQ(main_objects[car].m_active, 0);
}

TEST_F(TrafficPaths, AJoiningCarWaitsForRoomAtItsRoutesEnd)
{
    const t_path& p = route(0, 10, 30, 3, 1);
    const int car = traffic(30, 1, TRF_STATE_PATH_JOIN, 0);
    main_objects[car].m_side = -1;
    ai_nwtrf_step(car);
    EXPECT_EQ(entry(car).m_point, 1) << "it sets off at once";
    EXPECT_FLOAT_EQ(speed(car), 5 * dt);
    // At its last point with a car on the waypoint behind it: it waits.
    put_at(car, p, 1);
    ai_nwtrf_step(car);
    put_at(car, p, 2);
    move_to(car, 32, 1);
    const int behind = add_car(31, 1, 1, 10);
    main_objects[car].m_velocity[2] = 8;
    for (int i = 0; i < 20; ++i)
        ai_nwtrf_step(car);
    EXPECT_EQ(entry(car).m_point, 3);
    EXPECT_EQ(entry(car).m_state, TRF_STATE_PATH_JOIN);
    EXPECT_LT(speed(car), 8 * 0.3f) << "it brakes at the end of its route";
    // The road behind clears: it joins the traffic on the right side.
    g_driver_map[lane_waypoint(31, 1, 1)].remove_obstacle(behind);
    ai_nwtrf_step(car);
    EXPECT_EQ(entry(car).m_state, TRF_STATE_DRIVE);
    EXPECT_EQ(speed(car), 10);
    EXPECT_EQ(main_objects[car].m_side, 1);
    EXPECT_EQ(entry(car).m_side, 1);
}

TEST_F(TrafficPaths, DetoursTakeTheCarsOfTheirSideAtTheirChunk)
{
    route(0, 12, 40, 3);
    t_path& once = route(1, 11, 60, 3);
    t_path& other_side = route(2, 12, 80, 3);
    const D3DVECTOR left = g_driver_map[lane_waypoint(80, 0, 0)].m_position;
    other_side.m_points[0] = {0, left.x, left.y, left.z};
    const int car = traffic(30, 0, TRF_STATE_DRIVE, 15);
    const int next = traffic(32, 0, TRF_STATE_DRIVE, 15);
    // A type-12 detour takes every car of its side entering its chunk.
    struct Case
    {
        const char* what;
        int chunk;
        int taken_path; // -1 not taken
    };
    for (const Case c : {Case{"type 12 at its chunk", 40, 0}, Case{"a chunk without path", 45, -1},
                         Case{"a path on the other side", 80, -1}, Case{"again type 12", 40, 0}})
    {
        SCOPED_TRACE(c.what);
        enter(car, c.chunk);
        EXPECT_EQ(entry(car).m_state, c.taken_path < 0 ? TRF_STATE_DRIVE : TRF_STATE_DETOUR);
        if (c.taken_path >= 0)
        {
            EXPECT_EQ(entry(car).m_path, c.taken_path);
            EXPECT_EQ(entry(car).m_point, 0);
        }
    }
    // A type-11 one takes about every second car, and then none until it
    // is reset (a new lap).
    int taken = 0;
    for (int i = 0; i < 60; ++i)
    {
        once.m_activation_count = 0;
        enter(car, 60);
        const bool took = entry(car).m_state == TRF_STATE_DETOUR;
        EXPECT_EQ(once.m_activation_count, took ? 1 : 0);
        taken += took;
        if (!took) continue;
        enter(next, 60);
        EXPECT_EQ(entry(next).m_state, TRF_STATE_DRIVE) << "once a lap";
    }
    EXPECT_GT(taken, 15);
    EXPECT_LT(taken, 45);
}

TEST_F(TrafficPaths, ADetourDrivesItsRouteAtLeastAtWalkingPaceAndEndsSwitchedOff)
{
    t_path& p = route(0, 12, 50, 3);
    p.m_activation_count = 1;
    const int car = traffic(50, 0, TRF_STATE_DRIVE, 2);
    t_traffic_entry& e = entry(car);
    e.m_state = TRF_STATE_DETOUR;
    e.m_path = 0;
    e.m_point = 0;
    ai_nwtrf_step(car);
    EXPECT_EQ(speed(car), 5) << "at least 5 m/s on a detour";
    EXPECT_EQ(e.m_point, 1) << "it stood on its first point";
    put_at(car, p, 1);
    ai_nwtrf_step(car);
    put_at(car, p, 2);
    ai_nwtrf_step(car);
    EXPECT_EQ(e.m_point, 3);
    ai_nwtrf_step(car);
    EXPECT_EQ(speed(car), 0);
    EXPECT_EQ(main_objects[car].m_active, 0);
    EXPECT_EQ(p.m_activation_count, 0) << "the detour can be taken again";
    EXPECT_EQ(e.m_state, TRF_STATE_DETOUR);
}

// One step of a car at 20 m/s: whether its speed rises (below its cap) or
// how fast it falls (above it).
TEST_F(TrafficPaths, TheSpeedCapOfBendsSignsCarsAndQueues)
{
    const struct Case
    {
        const char* what;
        float turn;        // heading off its lane, sine-table units
        float target;      // the sign's speed
        float ahead_speed; // a car on its waypoint, -1 none
        float ahead_turn;  // that car's heading off the lane
        float factor;      // speed after the step / before, 0: rises by 4 dt
        float along = 20;  // where that car is: units ahead along the lane
    } cases[] = {
        {"a free straight lane", 0, 500, -1, 0, 0},
        {"under a sign just below", 0, 19, -1, 0, 1 - dt},
        {"under a sign far below", 0, 10, -1, 0, 1 - 2 * dt},
        {"turned 400 off its way: cap 10", 400, 500, -1, 0, 1 - 2 * dt},
        {"turned 100 off its way: cap 25", 100, 500, -1, 0, 0},
        {"with a car at 25 going its way: cap 22", 0, 500, 25, 0, 0},
        {"with a car at 21 going its way: cap 18", 0, 500, 21, 0, 1 - dt},
        {"with a car at 10 going its way: cap 7", 0, 500, 10, 0, 1 - 2 * dt},
        {"with a car at 10 across its way", 0, 500, 10, 1024, 0},
        {"with a car at 10 turned 400 its way", 0, 500, 10, 400, 1 - 2 * dt},
        {"with a car at 10 coming the other way", 0, 500, 10, 2048, 0},
        // Only the cars ahead hold it: two that stopped on one waypoint
        // would otherwise hold each other for good.
        {"with a car at 10 behind it going its way", 0, 500, 10, 0, 0, -20},
    };
    const int car = traffic(64, 0, TRF_STATE_DRIVE, 20);
    const int other = add_car(10, 0, 1, 0);
    int at = 60;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        at += 4;
        g_driver_map[main_objects[other].m_obstacle_waypoint].remove_obstacle(other);
        move_to(car, at, 0);
        ai_nwtrf_step(car); // takes its chunk's sign (none)
        entry(car).m_target_speed = c.target;
        c_obj_main& m = main_objects[car];
        m.m_velocity[2] = 20;
        m.m_velocity[0] = 0;
        m.m_angular_velocity[1] = 0;
        heading(car) += c.turn;
        if (c.ahead_speed >= 0)
        {
            move_to(other, at, 0);
            main_objects[other].m_velocity[2] = c.ahead_speed;
            heading(other) = heading(car) - c.turn + c.ahead_turn;
            const float lane = (heading(car) - c.turn) * 2 * 3.14159265f / 4096;
            D3DVECTOR& p = _d3d_objects[main_objects[other].m_object3d].m_position;
            p.x -= c.along * std::sin(lane);
            p.z += c.along * std::cos(lane);
        }
        ai_nwtrf_step(car);
        if (c.factor == 0)
            EXPECT_FLOAT_EQ(speed(car), 20 + 4 * dt);
        else
            EXPECT_FLOAT_EQ(speed(car), 20 * c.factor);
    }
}
} // namespace
