// A small hand-made road for the computer drivers' tests: a straight road of
// n chunks along +z (chunk spacing 80, lanes 35 wide), `right` lanes driving
// with the chunk order on the right of it and `left` lanes against it on the
// left, linked as the drive map links lanes (side A the next lane outwards,
// side B the next one inwards); cars are main objects with a 3D object,
// standing on a lane's waypoint and entered in its obstacle list.
#pragma once
#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "game/ai_fsm.h"
#include "game/ai_race.h"
#include "game/ai_traffic.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/skelet2d.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"

#include <gtest/gtest.h>

struct AiRoad
{
    int n = 0, right = 0, left = 0;
    static constexpr float spacing = 80.0f, lane_width = 35.0f;

    // The road is the test's own: the next test that needs the demo stage
    // finds none and loads it again.
    ~AiRoad()
    {
        if (n > 0) g_road.m_chunks.alloc(0);
    }

    int per_chunk() const { return right + left; }
    // The waypoint of a lane (0 innermost) of a side (1 right, 0 left) in chunk k.
    int wp(int k, int lane, int side) const
    {
        k = ((k % n) + n) % n;
        return per_chunk() * k + (side == 1 ? lane : right + lane);
    }
    float lane_x(int lane, int side) const
    {
        return (lane + 0.5f) * lane_width * (side == 1 ? 1.0f : -1.0f);
    }

    // A ring in the drive map's eyes (the last chunk links to the first),
    // laid out straight; `ring` false ends the lanes at both ends.
    void build(int chunks, int right_lanes, int left_lanes, bool ring = true)
    {
        n = chunks, right = right_lanes, left = left_lanes;
        g_chunks.alloc(n);
        g_road.m_chunks.alloc(n);
        g_driver_map.alloc(n * per_chunk());
        for (int k = 0; k < n; ++k)
        {
            const int slot = g_chunks.get_new();
            c_chunk& c = g_chunks[slot];
            c = c_chunk{};
            c.m_position = {0.0f, 0.0f, spacing * static_cast<float>(k)};
            c.m_direction = {0.0f, 0.0f, 1.0f};
            c.m_side = {1.0f, 0.0f, 0.0f}; // right of +z
            c.m_up = {0.0f, 1.0f, 0.0f};
            c.m_right_count = right;
            c.m_left_count = left;
            g_road.m_chunks[g_road.m_chunks.get_new()] = slot;
        }
        for (int k = 0; k < n; ++k)
            for (int side : {1, 0})
                for (int lane = 0; lane < (side == 1 ? right : left); ++lane)
                    add_waypoint(k, lane, side, ring);
    }

    void add_waypoint(int k, int lane, int side, bool ring)
    {
        const int lanes = side == 1 ? right : left;
        const int i = g_driver_map.get_new();
        EXPECT_EQ(i, wp(k, lane, side));
        c_waypoint& w = g_driver_map[i];
        w = c_waypoint{};
        w.m_type = 0;
        w.m_trigger = 0;
        w.m_position = {lane_x(lane, side), 0.0f, spacing * (static_cast<float>(k) + 0.5f)};
        const int ahead = side == 1 ? k + 1 : k - 1, behind = side == 1 ? k - 1 : k + 1;
        const bool open = ring;
        w.m_next = open || (ahead >= 0 && ahead < n) ? wp(ahead, lane, side) : -1;
        w.m_previous = open || (behind >= 0 && behind < n) ? wp(behind, lane, side) : -1;
        w.m_side_a = lane + 1 < lanes ? wp(k, lane + 1, side) : -1;
        w.m_side_b = lane > 0 ? wp(k, lane - 1, side) : -1;
        c_chunk& c = g_chunks[g_road.m_chunks[k]];
        (side == 1 ? c.m_right_waypoints : c.m_left_waypoints)[lane] = i;
    }
};

// Main objects and 3D objects for the cars of a test.
class AiFixture : public testing::Test
{
  protected:
    AiRoad road;

    void SetUp() override
    {
        math3d_init(4096);
        main_objects.alloc(40);
        obj3d_init(40);
        skelet2d_set_sound(0); // no sound engine in these tests
        g_player_object = -1;
        g_british = 0;
        g_direction = 0;
        for (t_traffic_entry& e : g_traffic_table)
            e = t_traffic_entry{};
        for (t_fsm_row& r : g_fsm_table)
            r = t_fsm_row{};
    }

    // A car on a lane's waypoint, heading along its lane, at `speed` m/s,
    // `ahead` units along the lane from the waypoint.
    int add_car(int chunk, int lane, int side, float speed = 0.0f, float ahead = 0.0f)
    {
        const int o3 = _d3d_objects.get_new();
        _d3d_objects[o3] = c_3dobject{};
        const int w = road.wp(chunk, lane, side);
        D3DVECTOR p = g_driver_map[w].m_position;
        p.z += side == 1 ? ahead : -ahead;
        _d3d_objects[o3].m_position = p;
        _d3d_objects[o3].m_rotation[1] = side == 1 ? 0.0f : 2048.0f; // +z is heading 0
        const int o = main_objects.get_new();
        main_objects[o] = c_obj_main{};
        c_obj_main& m = main_objects[o];
        m.m_object3d = o3;
        m.m_chunk = m.m_previous_chunk = ((chunk % road.n) + road.n) % road.n;
        m.m_side = side;
        m.m_active = 1;
        m.m_velocity[2] = speed;
        m.m_obstacle_waypoint = w;
        g_driver_map[w].add_obstacle(o);
        return o;
    }

    void move_car(int car, int chunk, int lane, int side)
    {
        c_obj_main& m = main_objects[car];
        g_driver_map[m.m_obstacle_waypoint].remove_obstacle(car);
        const int w = road.wp(chunk, lane, side);
        m.m_obstacle_waypoint = w;
        m.m_chunk = ((chunk % road.n) + road.n) % road.n;
        _d3d_objects[m.m_object3d].m_position = g_driver_map[w].m_position;
        g_driver_map[w].add_obstacle(car);
    }

    void make_traffic(int car, int state = 0)
    {
        for (t_traffic_entry& e : g_traffic_table)
            if (e.m_object < 0)
            {
                e.m_object = car;
                e.m_state = state;
                return;
            }
    }
};
