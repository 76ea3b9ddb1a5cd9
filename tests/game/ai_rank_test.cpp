// Race positions from the progress counters, and the per-race set-up.
#include "game/ai_rank.h"

#include "game/ai_ctrl.h"
#include "game/ai_main.h"
#include "game/ai_map.h"
#include "game/plr_state.h"
#include "tests/game/ai_fixture.h"

namespace
{
class RacePositions : public AiFixture
{
  protected:
    int m_player = -1;
    int m_racers[RACER_COUNT] = {};

    void SetUp() override
    {
        AiFixture::SetUp();
        road.build(40, 3, 2);
        g_chunks[g_road.m_chunks[8]].m_triggers[1] = 14;
        init_ai_states(50);
        g_opponents = 1;
        g_player_finished = 0;
        g_player_chunk = 10;
        m_player = add_car(10, 1, 1);
        g_player_object = m_player;
        for (int i = 0; i < RACER_COUNT; ++i)
        {
            m_racers[i] = add_car(10 - i, i % 3, 1);
            ai_add_to_object(m_racers[i], 7 + i, main_objects[m_racers[i]].m_obstacle_waypoint,
                             i % 3);
            g_fsm_table[i].m_object = m_racers[i];
            g_racers[i] = t_racer_info{};
            g_racers[i].m_object = m_racers[i];
        }
    }
    void progress(int i, int chunks) { ai_state_of(m_racers[i]).m_progress = chunks; }
    void positions(const int (&expected)[RACER_COUNT])
    {
        for (int i = 0; i < RACER_COUNT; ++i)
            EXPECT_EQ(g_racers[i].m_position, expected[i]) << "racer " << i;
    }
};

TEST_F(RacePositions, FromProgressWithATieAndALappedCar)
{
    g_player_distance = 100;
    // Racer 2 is level with the player and stands behind him on the road;
    // racer 4 is a lap (40 chunks) down; racers 0 and 1 are level with each
    // other, racer 1 in front.
    const int p[RACER_COUNT] = {120, 120, 100, 130, 60, 90};
    for (int i = 0; i < RACER_COUNT; ++i)
        progress(i, p[i]);
    move_car(m_player, 12, 1, 1);
    move_car(m_racers[2], 11, 1, 1);
    move_car(m_racers[0], 20, 0, 1);
    move_car(m_racers[1], 21, 0, 1);
    ai_update_race_positions();
    EXPECT_EQ(g_player_race_position, 3); // racers 3, 0 and 1 ahead
    positions({2, 1, 4, 0, 6, 5});

    // Level and in front of the player along the road: the racer is ahead.
    move_car(m_racers[2], 13, 1, 1);
    ai_update_race_positions();
    EXPECT_EQ(g_player_race_position, 4);
    positions({2, 1, 3, 0, 6, 5});
}

// Two racers level on the same spot (as two that cross the line in the same
// frame can be): each car's own look would put the other ahead of it, or
// behind it, and the two would share a place. One of them is ahead.
TEST_F(RacePositions, TwoRacersLevelOnOneSpotDoNotShareAPlace)
{
    g_player_distance = 10;
    for (int i = 0; i < RACER_COUNT; ++i)
        progress(i, 40 - i);
    progress(1, 40);
    move_car(m_racers[1], 20, 0, 1);
    move_car(m_racers[0], 20, 0, 1);
    ai_update_race_positions();
    EXPECT_NE(g_racers[0].m_position, g_racers[1].m_position);
    EXPECT_EQ(g_racers[0].m_position + g_racers[1].m_position, 1) << "places 0 and 1";
}

TEST_F(RacePositions, LeadingPlayerFinishedRacersAndNoOpponents)
{
    g_player_distance = 50;
    for (int i = 0; i < RACER_COUNT; ++i)
        progress(i, 40 - i);
    ai_update_race_positions();
    EXPECT_EQ(g_player_race_position, 0);
    positions({1, 2, 3, 4, 5, 6});

    // A finished racer keeps its place, a finished player too.
    g_racers[5].m_finished = 1;
    g_racers[5].m_position = 2;
    g_player_finished = 1;
    progress(4, 80);
    ai_update_race_positions();
    EXPECT_EQ(g_player_race_position, 0);
    EXPECT_EQ(g_racers[5].m_position, 2);
    EXPECT_EQ(g_racers[4].m_position, 1);

    g_opponents = 0;
    g_player_race_position = 3;
    ai_update_race_positions();
    EXPECT_EQ(g_player_race_position, 0);
}

TEST_F(RacePositions, RowResetsOfTheRaceSetUp)
{
    t_car_control& c = g_fsm_table[2].m_control;
    c.m_vehicle_record = 2;
    c.m_throttle = 50;
    c.m_corner_divisor = 17;
    c.m_gear = 4;
    ai_reset_car_control(c);
    EXPECT_EQ(c.m_vehicle_record, 2);
    EXPECT_EQ(c.m_throttle, 0);
    EXPECT_EQ(c.m_gear, 0);
    EXPECT_EQ(c.m_corner_divisor, 0);
    EXPECT_EQ(c.m_throttle_ramp, 200);
    EXPECT_EQ(c.m_speed_factor, 1);
    t_chunk_tracker& t = g_fsm_table[2].m_tracker;
    t.m_last_lap_trigger = 15;
    ai_reset_chunk_tracker(t, 2);
    EXPECT_EQ(t.m_current_chunk, 8); // the racer's car
    EXPECT_EQ(t.m_previous_chunk, -1);
    EXPECT_EQ(t.m_path_point, -1);
    EXPECT_EQ(t.m_last_lap_trigger, 0);
    ai_reset_chunk_tracker(g_fsm_table[7].m_tracker, 7);
    EXPECT_EQ(g_fsm_table[7].m_tracker.m_current_chunk, g_player_chunk); // police rows
    g_fsm_table[1].m_object = -1; // no racer car: the player's chunk
    ai_reset_chunk_tracker(g_fsm_table[1].m_tracker, 1);
    EXPECT_EQ(g_fsm_table[1].m_tracker.m_current_chunk, g_player_chunk);
}
} // namespace
