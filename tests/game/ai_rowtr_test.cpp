// The road triggers of the state-machine rows: speed limits, laps, the
// finish of racers and the finish of police cars on point-to-point tracks.
#include "game/ai_rowtr.h"

#include "game/ai_ctrl.h"
#include "game/ai_main.h"
#include "game/car_cops.h"
#include "game/gm_timer.h"
#include "game/winmain.h"
#include "tests/game/ai_fixture.h"

namespace
{
class RowTriggers : public AiFixture
{
  protected:
    int m_car = -1;

    void SetUp() override
    {
        AiFixture::SetUp();
        road.build(30, 2, 1);
        set_triggers(8, 13, 14); // the finish
        set_triggers(20, 15, 0); // half way
        init_ai_states(50);
        g_etappe = 0;
        g_track_info[0].m_circuit = 1;
        g_nr_laps = 3;
        g_opponents = 1;
        g_game_state = 0;
        init_racer_clocks();
        start_racer_clocks();
        g_violation_limits = {16.75f, 22.25f, 33.25f, 50.0f};
        m_car = add_car(6, 0, 1, 20);
        ai_add_to_object(m_car, 10, road.wp(6, 0, 1), 0);
        for (int row : {0, 7})
        {
            g_fsm_table[row].m_object = m_car;
            ai_fsm_reset_row(g_fsm_table[row], row == 0 ? 0 : AI_STATE_PURSUE);
            ai_reset_chunk_tracker(g_fsm_table[row].m_tracker, row);
        }
        g_racers[0] = t_racer_info{};
        g_racers[0].m_object = m_car;
    }
    static void set_triggers(int chunk, int a, int b)
    {
        g_chunks[g_road.m_chunks[chunk]].m_triggers[0] = a;
        g_chunks[g_road.m_chunks[chunk]].m_triggers[1] = b;
    }
    // Moves the row's car to the chunk as the tracking would see it.
    void drive_to(int row, int chunk)
    {
        move_car(m_car, chunk, 0, 1);
        ai_chunk_track(row);
        ai_row_racer_triggers(row);
    }
    void lap(int row)
    {
        for (int k : {19, 20, 21, 7, 8, 9})
            drive_to(row, k);
    }
};

TEST_F(RowTriggers, SpeedSignsSetTheRowsLimit)
{
    const int ids[] = {4, 5, 6, 8};
    const float limits[] = {16.75f, 22.25f, 33.25f, 50.0f};
    for (int i = 0; i < 4; ++i)
    {
        ai_row_racer_trigger(0, ids[i]);
        EXPECT_FLOAT_EQ(g_fsm_table[0].m_tracker.m_speed_limit, limits[i]);
    }
    ai_row_racer_trigger(0, 7); // other ids change nothing
    EXPECT_FLOAT_EQ(g_fsm_table[0].m_tracker.m_speed_limit, 50.0f);
    // The trigger of the car's waypoint is read as well as the chunk's two.
    g_driver_map[road.wp(6, 0, 1)].m_trigger = 5;
    ai_row_racer_triggers(0);
    EXPECT_FLOAT_EQ(g_fsm_table[0].m_tracker.m_speed_limit, 22.25f);
}

TEST_F(RowTriggers, LapsCountOnlyForwardOverAnArmedFinish)
{
    t_fsm_row& r = g_fsm_table[0];
    r.m_type_flags = AI_TYPE_SLOW_START | AI_TYPE_FINAL_LAP;
    r.m_control.m_corner_divisor = 14;
    drive_to(0, 7);
    drive_to(0, 8); // the start: not armed yet
    EXPECT_EQ(r.m_laps, 0);
    EXPECT_EQ(r.m_tracker.m_last_lap_trigger, 14);
    lap(0);
    EXPECT_EQ(r.m_laps, 1);
    EXPECT_FLOAT_EQ(r.m_control.m_corner_divisor, 17); // the slow start is over
    // Seen again on every frame in the finish chunk: still one lap.
    ai_row_racer_triggers(0);
    EXPECT_EQ(r.m_laps, 1);
    // Entered from a higher chunk (backwards over the line): no lap.
    drive_to(0, 20);
    drive_to(0, 9);
    drive_to(0, 8);
    EXPECT_EQ(r.m_laps, 1);
    lap(0);
    EXPECT_EQ(r.m_laps, 2);
    EXPECT_FLOAT_EQ(r.m_control.m_corner_divisor, 20); // the last lap begins
    lap(0);
    EXPECT_EQ(r.m_laps, 3);
    EXPECT_EQ(r.m_state, AI_STATE_FINISHED);
    EXPECT_EQ(g_racers[0].m_finished, 1);
    EXPECT_EQ(gm_timer_paused(g_racer_clocks[0]), 1);
}

TEST_F(RowTriggers, OneLapRaceRaisesOnlyTheSlowStartAsTheRacerFinishes)
{
    g_nr_laps = 1;
    t_fsm_row& r = g_fsm_table[0];
    r.m_type_flags = AI_TYPE_SLOW_START | AI_TYPE_FINAL_LAP;
    r.m_control.m_corner_divisor = 14;
    drive_to(0, 8);
    lap(0);
    EXPECT_EQ(r.m_state, AI_STATE_FINISHED);
    EXPECT_FLOAT_EQ(r.m_control.m_corner_divisor, 17);
}

TEST_F(RowTriggers, PointToPointFinishesRacersAndPolice)
{
    g_track_info[0].m_circuit = 0;
    drive_to(0, 8);
    EXPECT_EQ(g_fsm_table[0].m_state, AI_STATE_FINISHED);
    EXPECT_EQ(g_racers[0].m_finished, 1);

    t_fsm_row& p = g_fsm_table[7];
    move_car(m_car, 20, 0, 1); // the half-way marker ends a police car's drive too
    ai_row_police_triggers(7);
    EXPECT_EQ(p.m_state, AI_STATE_FINISHED);
    p.m_state = AI_STATE_PURSUE;
    g_track_info[0].m_circuit = 1;
    ai_row_police_triggers(7);
    EXPECT_EQ(p.m_state, AI_STATE_PURSUE); // not on a circuit
}

TEST_F(RowTriggers, PoliceSirensGoOffAtTheFinishAndAtGameOver)
{
    init_active_cops();
    car_cops_set_siren(m_car, 1);
    ASSERT_EQ(g_siren_count, 1);
    g_game_state = 0;
    ai_row_police_triggers(7);
    EXPECT_EQ(g_siren_count, 1);
    g_game_state = 3;
    ai_row_police_triggers(7);
    EXPECT_EQ(g_siren_count, 0);
    car_cops_set_siren(m_car, 1);
    g_game_state = 6;
    ai_row_police_triggers(7);
    EXPECT_EQ(g_siren_count, 0);
    g_game_state = 0;
}
} // namespace
