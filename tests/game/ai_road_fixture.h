// The demo stage loaded for each test, with cars placed on its lanes
// as bare main objects (a 3D object for position and heading, the fields the
// computer drivers read), and the computer drivers' tables ready.
#pragma once
#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "engine/tmg_main.h"
#include "game/ai_fsm.h"
#include "game/ai_main.h"
#include "game/ai_map.h"
#include "game/ai_traffic.h"
#include "game/cm_main.h"
#include "game/plr_car.h"
#include "engine/cam_main.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class AiRoadTest : public TempDirTest
{
  protected:
    static constexpr int k_objects = 60;

    void SetUp() override
    {
        TempDirTest::SetUp();
        const std::filesystem::path demo = std::filesystem::path(RARA_DEMO_DIR);
        for (const char* ext : {"cmp", "dmp", "pmp", "rmp", "omp", "INI"})
            std::filesystem::copy_file(demo / (std::string("DEMORING.") + ext),
                                       std::string("DEMORING.") + ext);
        math3d_init(4096);
        // Loaded for every test: an earlier test of the program may have left
        // another stage, or this one changed.
        rceng_init_engine(k_objects, 0, 1, 3, 2);
        // The stage alone: the track objects of an earlier test's creator are not made.
        rceng_set_track_object_creator(nullptr);
        rceng_set_loading_step_callback(nullptr);
        rceng_load_etappe("DEMORING");
        init_game_cameras(); // the lights look at the active camera
        obj3d_init(k_objects);
        main_objects.alloc(k_objects);
        for (int w = 0; w < g_driver_map.m_size; ++w)
        {
            c_waypoint& p = g_driver_map[w];
            p.m_obstacle_count = 0;
            for (int& o : p.m_obstacles)
                o = -1;
        }
        for (t_fsm_row& r : g_fsm_table)
            r = t_fsm_row{};
        ai_nwtrf_reset_table();
        wmap_reset_walkers();
        init_ai_states(50);
        g_player_object = -1;
        g_timer.m_elapsed = 0.02f;
    }

    static const c_chunk& chunk(int c) { return g_chunks[g_road.m_chunks[c]]; }
    static int lane_waypoint(int c, int lane, int side)
    {
        return side == 1 ? chunk(c).m_right_waypoints[lane] : chunk(c).m_left_waypoints[lane];
    }

    // A car standing on the lane's waypoint, heading the lane's way, entered
    // in the waypoint's obstacle list.
    static int add_car(int c, int lane, int side, float speed = 0)
    {
        const int o = main_objects.get_new();
        main_objects[o] = c_obj_main{};
        c_obj_main& m = main_objects[o];
        const int w = lane_waypoint(c, lane, side);
        const D3DVECTOR p = g_driver_map[w].m_position;
        m.m_object3d = obj3d_add_mesh_object(p.x, p.y, p.z, 0, 0, 0, -1, -1, nullptr);
        m.m_chunk = c;
        m.m_previous_chunk = c;
        m.m_side = side;
        m.m_obstacle_waypoint = w;
        m.m_velocity[2] = speed;
        m.m_flags = OBJ_FLAG_OBSTACLE;
        rceng_set_object_to_chunk_angle(o, c, side == 1 ? 1 : 0);
        g_driver_map[w].add_obstacle(o);
        return o;
    }
    static D3DVECTOR position(int object)
    {
        return _d3d_objects[main_objects[object].m_object3d].m_position;
    }
    static float& heading(int object)
    {
        return _d3d_objects[main_objects[object].m_object3d].m_rotation[1];
    }
};
