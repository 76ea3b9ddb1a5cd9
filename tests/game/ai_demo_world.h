// The demo circuit for row cars without a renderer: the demo stage's road,
// drive map and rails, the demo's drive tables, box cars for the car meshes,
// and racers in the state-machine rows driven by their driving state, the
// racer motion model and the race engine's physics step. Shared by the row
// car tests and the computer drivers' benchmark.
#pragma once
#include "engine/obj_main.h"
#include "engine/obj_phys.h"
#include "engine/rceng_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "engine/rd_rail.h"
#include "engine/tmg_main.h"
#include "game/ai_ctrl.h"
#include "game/ai_fsm.h"
#include "game/ai_main.h"
#include "game/ai_race.h"
#include "game/ai_rank.h"
#include "game/ai_rowtr.h"
#include "game/car_drive.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/plr_state.h"
#include "game/skelet2d.h"
#include "game/winmain.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"
#include "tests/engine/obj_fixture.h"

#include <filesystem>

namespace ai_demo
{
constexpr float k_dt = 1.0f / 60.0f;
constexpr float k_road_left = -70.0f, k_road_right = 105.0f; // the demo's road edges
constexpr float k_half_width = 9.0f;

inline void racer_handler(int object)
{
    const int row = ai_fsm_find_row(object);
    ai_fsm_step(row);
    HandleAIObject(row);
}

// Loads the demo circuit from `demo_dir` and readies a race of three laps
// with the player far behind; returns the box mesh of the cars.
inline int load_world(const char* demo_dir)
{
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(demo_dir);
    math3d_init(4096);
    obj3d_init(200);
    mesh_init(50);
    main_objects.alloc(60);
    for (t_physics_entry& e : g_physics_list)
        e = t_physics_entry{};
    g_collision_detection = 1;
    g_road.m_road_texture = g_road.m_land_texture = g_road.m_rail_texture = g_road.m_extra_texture =
        0;
    g_road.m_draw_mode = 1;
    load_rails("DEMORING.cmp");
    load_driver_map("DEMORING.dmp");
    g_road.load_chunks("DEMORING.pmp", "DEMORING.rmp");
    car_drive_load_params(0);
    std::filesystem::current_path(old);

    skelet2d_set_sound(0);
    g_etappe = 0;
    g_track_info[0].m_circuit = 1;
    g_nr_laps = 3;
    g_direction = 0;
    g_british = 0;
    g_difficulty = 0;
    g_upgrade_tyres = 0;
    g_violation_limits = {67 * 0.25f, 89 * 0.25f, 133 * 0.25f, 200 * 0.25f};
    g_game_running = 1;
    g_player_input_on = 1;
    g_player_object = -1;
    g_player_chunk = 0;
    g_player_distance = -100000; // the player is far behind everyone
    g_player_finished = 0;
    g_opponents = 1;
    for (t_fsm_row& r : g_fsm_table)
        r = t_fsm_row{};
    for (t_racer_info& r : g_racers)
        r = t_racer_info{};
    init_racer_clocks();
    start_racer_clocks();
    init_ai_states(50);
    ai_fsm_fill_racer_transitions();
    ai_fsm_fill_police_transitions();
    for (int& d : g_racer_max_distance)
        d = 100;
    return obj_test::box_mesh(k_half_width, 22);
}

// A racer in row `row` on a right-hand lane of the chunk, standing.
inline int add_racer(int mesh, int row, int chunk, int lane, float corner_divisor = 17.0f)
{
    const int w = rceng_get_waypoint_index(chunk, lane, 1);
    const D3DVECTOR p = g_driver_map[w].m_position;
    const int o =
        rceng_add_mesh_object(p.x, p.y, p.z, 0, 0, 0, mesh, -1, racer_handler, nullptr, 0, 0);
    rceng_set_object_to_chunk_angle(o, chunk, 1);
    rceng_init_object_physics(o, 0, 0, 0, 0, 1200, 0.3f, 18, 44);
    c_obj_main& m = main_objects[o];
    m.m_chunk = m.m_previous_chunk = chunk;
    m.m_side = 1;
    m.m_flags |= OBJ_FLAG_OBSTACLE;
    m.m_always_handle = 1;
    get_free_physics_list_entry(o);
    rceng_add_object_in_waypoint_obstacle_list(o);
    ai_add_to_object(o, 10, w, lane);
    m.m_on_track = 0; // the rails count
    t_fsm_row& r = g_fsm_table[row];
    r.m_object = o;
    r.m_control.m_vehicle_record = row;
    ai_reset_car_control(r.m_control);
    ai_fsm_reset_row(r, AI_STATE_RACER_DRIVE);
    ai_reset_chunk_tracker(r.m_tracker, row);
    r.m_control.m_corner_divisor = corner_divisor;
    g_racers[row].m_object = o;
    g_racers[row].m_position = row;
    // As the race set-up does: the limit of the section it starts in.
    int sign = 0, lanes = 0;
    ai_backtrack_triggers(o, sign, lanes);
    ai_row_racer_trigger(row, sign);
    return o;
}

// One frame: the race positions, then the objects' handlers and physics.
inline void frame(int centre)
{
    g_timer.m_elapsed = k_dt;
    g_collision.m_collided = 0;
    ai_update_race_positions();
    rceng_handle_objects(main_objects[centre].m_chunk, 30, -1);
}
} // namespace ai_demo
