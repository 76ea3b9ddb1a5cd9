// Row cars on the demo circuit: driven by their driving state, the racer
// motion model and the race engine's physics step, with the demo's drive
// tables. Box cars stand for the car meshes; nothing is drawn.
#include "tests/game/ai_demo_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace
{
using namespace ai_demo;

class RowDrive : public testing::Test
{
  protected:
    int m_mesh = -1;

    void SetUp() override { m_mesh = load_world(RARA_DEMO_DIR); }
    void TearDown() override
    {
        g_game_running = 0;
        g_player_input_on = 0;
    }
    int add_racer(int row, int chunk, int lane)
    {
        return ai_demo::add_racer(m_mesh, row, chunk, lane);
    }
    static void frame(int centre) { ai_demo::frame(centre); }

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
    // The band of 5 chunks, and the few short chunks of a straight that the
    // leader covers while it brakes to the speed of the racer behind.
    EXPECT_LE(banded_gap, 10);
    std::printf("largest gap without the band %d chunks, with a band of 5: %d\n", free_gap,
                banded_gap);
}
} // namespace
