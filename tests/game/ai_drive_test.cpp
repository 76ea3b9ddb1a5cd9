// Row cars on the demo circuit: driven by their driving state, the racer
// motion model and the race engine's physics step, with the demo's drive
// tables. Box cars stand for the car meshes; nothing is drawn.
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

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace
{
constexpr float k_dt = 1.0f / 60.0f;
constexpr float k_road_left = -70.0f, k_road_right = 105.0f; // the demo's road edges
constexpr float k_half_width = 9.0f;

void racer_handler(int object)
{
    const int row = ai_fsm_find_row(object);
    ai_fsm_step(row);
    HandleAIObject(row);
}

class RowDrive : public testing::Test
{
  protected:
    int m_mesh = -1;

    void SetUp() override
    {
        const auto old = std::filesystem::current_path();
        std::filesystem::current_path(RARA_DEMO_DIR);
        math3d_init(4096);
        obj3d_init(200);
        mesh_init(50);
        main_objects.alloc(60);
        for (t_physics_entry& e : g_physics_list)
            e = t_physics_entry{};
        g_collision_detection = 1;
        g_road.m_road_texture = g_road.m_land_texture = g_road.m_rail_texture =
            g_road.m_extra_texture = 0;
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
        m_mesh = obj_test::box_mesh(k_half_width, 22);
        for (int& d : g_racer_max_distance)
            d = 100;
    }
    void TearDown() override
    {
        g_game_running = 0;
        g_player_input_on = 0;
    }

    // A racer in row `row` on a right-hand lane of the chunk, standing.
    int add_racer(int row, int chunk, int lane, float corner_divisor = 17.0f)
    {
        const int w = rceng_get_waypoint_index(chunk, lane, 1);
        const D3DVECTOR p = g_driver_map[w].m_position;
        const int o =
            rceng_add_mesh_object(p.x, p.y, p.z, 0, 0, 0, m_mesh, -1, racer_handler, nullptr, 0, 0);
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

    void frame(int centre)
    {
        g_timer.m_elapsed = k_dt;
        g_collision.m_collided = 0;
        ai_update_race_positions();
        rceng_handle_objects(main_objects[centre].m_chunk, 30, -1);
    }

    static float lateral(int o)
    {
        const c_obj_main& m = main_objects[o];
        const c_chunk& c = g_chunks[g_road.m_chunks[m.m_chunk]];
        const D3DVECTOR p = _d3d_objects[m.m_object3d].m_position;
        return (p.x - c.m_position.x) * c.m_side.x + (p.z - c.m_position.z) * c.m_side.z;
    }
    static float speed(int o) { return main_objects[o].m_velocity[2]; }
    static int progress(int o) { return ai_state_of(o).m_progress; }
};

TEST_F(RowDrive, ThreeLapsOnTheRoadWithTheSectionLimits)
{
    const int car = add_racer(0, 4, 2); // the outer lane, closed on the second straight
    const t_fsm_row& r = g_fsm_table[0];
    float min_lateral = 1e9f, max_lateral = -1e9f, top = 0, closed_lane_lateral = 0;
    // The highest speed in each section by its limit: 60, 80, 120 and none.
    float section_top[4] = {0, 0, 0, 0};
    int frames = 0, limit_mismatches = 0, rail_contacts = 0;
    while (r.m_state != AI_STATE_FINISHED && frames < 60 * 300)
    {
        // The section of the chunk the driver sees in this frame.
        int sign = 0, lane = 0;
        ai_backtrack_triggers(car, sign, lane);
        frame(car);
        ++frames;
        const float l = lateral(car);
        min_lateral = std::min(min_lateral, l);
        max_lateral = std::max(max_lateral, l);
        top = std::max(top, speed(car));
        rail_contacts += g_collision.m_collided && g_collision.m_kind == 0;
        // A few chunks into the two-lane stretch (38..55) the car is off the closed lane.
        const int chunk = main_objects[car].m_chunk;
        if (chunk >= 42 && chunk <= 55) closed_lane_lateral = std::max(closed_lane_lateral, l);
        // The row's limit is the one of the section the car is in.
        const float* limits = &g_violation_limits.m_max_speed60;
        const int index = sign == 4 ? 0 : sign == 5 ? 1 : sign == 6 ? 2 : 3;
        if (std::fabs(r.m_tracker.m_speed_limit - limits[index]) > 1e-3f) ++limit_mismatches;
        section_top[index] = std::max(section_top[index], speed(car));
    }
    EXPECT_EQ(r.m_state, AI_STATE_FINISHED) << "after " << frames << " frames";
    EXPECT_EQ(r.m_laps, 3);
    EXPECT_EQ(g_racers[0].m_finished, 1);
    EXPECT_GE(progress(car), 3 * 150 - 10);
    EXPECT_GT(min_lateral, k_road_left + k_half_width) << "left the road";
    EXPECT_LT(max_lateral, k_road_right - k_half_width) << "left the road";
    EXPECT_EQ(rail_contacts, 0);
    EXPECT_LT(closed_lane_lateral, 70.0f) << "on the closed lane";
    EXPECT_EQ(limit_mismatches, 0);
    EXPECT_GT(top, 30.0f);
    std::printf("three laps in %.1f s, top %.1f m/s, lateral %.0f..%.0f (closed stretch %.0f), "
                "section tops 60:%.1f 80:%.1f 120:%.1f none:%.1f m/s\n",
                frames * k_dt, top, min_lateral, max_lateral, closed_lane_lateral, section_top[0],
                section_top[1], section_top[2], section_top[3]);
}

TEST_F(RowDrive, ASlowCarIsOvertakenByChangingLane)
{
    const int fast = add_racer(0, 100, 0);
    const int slow = add_racer(1, 104, 0);
    // The slow car's table tops out at 8 m/s in every gear.
    t_drive_params& p = g_drive_params[1];
    for (int g = 0; g < 6; ++g)
        p.m_values[DRV_MAX_SPEED + g] = 8.0f;
    int frames = 0, car_contacts = 0;
    float max_lateral = 0;
    while (progress(fast) <= progress(slow) + 3 && frames < 60 * 60)
    {
        frame(fast);
        ++frames;
        car_contacts += g_collision.m_collided && g_collision.m_kind == 1;
        max_lateral = std::max(max_lateral, lateral(fast));
    }
    EXPECT_GT(progress(fast), progress(slow) + 3) << "not passed after " << frames << " frames";
    EXPECT_GT(max_lateral, 35.0f) << "never left its lane";
    EXPECT_EQ(car_contacts, 0);
    EXPECT_LT(lateral(slow), 35.0f); // the slow car kept its lane
}

TEST_F(RowDrive, TheRubberBandHoldsTheLeaderNearTheNextRacer)
{
    // The leader is faster in every gear; without the band it runs away.
    for (int g = 0; g < 6; ++g)
        g_drive_params[1].m_values[DRV_MAX_SPEED + g] *= 0.8f;
    auto run = [&](int distance)
    {
        for (int& d : g_racer_max_distance)
            d = distance;
        const int leader = add_racer(0, 10, 1);
        const int next = add_racer(1, 8, 1);
        int largest = 0;
        for (int f = 0; f < 60 * 90; ++f)
        {
            frame(leader);
            if (f > 60 * 10) largest = std::max(largest, progress(leader) - progress(next));
        }
        return largest;
    };
    const int free_gap = run(1000);
    SetUp();
    for (int g = 0; g < 6; ++g)
        g_drive_params[1].m_values[DRV_MAX_SPEED + g] *= 0.8f;
    const int banded_gap = run(5);
    EXPECT_GT(free_gap, 12);
    EXPECT_LE(banded_gap, 6);
    std::printf("largest gap without the band %d chunks, with a band of 5: %d\n", free_gap,
                banded_gap);
}
} // namespace
