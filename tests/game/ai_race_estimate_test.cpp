// The finish time of a racer that had not finished when the race ended: its
// clock so far, scaled from the distance it covered to the player's, and the
// place that time gives it among the others.
#include "engine/obj_main.h"
#include "engine/rd_main.h"
#include "game/ai_main.h"
#include "game/ai_race.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"
#include "game/plr_car.h"
#include "game/plr_state.h"
#include "platform/core/clock.h"

#include <gtest/gtest.h>

namespace
{
class FinishEstimate : public testing::Test
{
  protected:
    int m_laps = 0;
    void SetUp() override
    {
        m_laps = g_nr_laps;
        g_opponents = 1;
        g_player_race_position = 0;
        g_road.m_chunks.alloc(100);
        g_nr_laps = 3;
        main_objects.alloc(RACER_COUNT);
        init_ai_states(50);
        for (int i = 0; i < RACER_COUNT; ++i)
        {
            const int o = main_objects.get_new();
            main_objects[o] = c_obj_main{};
            main_objects[o].m_ai_state = AI_States.get_new();
            AI_States[main_objects[o].m_ai_state] = t_ai_state{};
            g_racers[i] = t_racer_info{};
            g_racers[i].m_object = o;
        }
        init_racer_clocks();
    }
    void TearDown() override
    {
        g_nr_laps = m_laps;
        g_player_distance = 0;
        g_road.m_chunks.delete_array();
        main_objects.delete_array();
    }
    // Racer i finished at `ms` on its clock.
    static void finished(int i, int ms)
    {
        g_racers[i].m_finished = 1;
        g_racers[i].m_finish_time = ms;
    }
};

TEST_F(FinishEstimate, AnUnfinishedRacerGetsItsPaceOverTheWholeDistance)
{
    // The player finished 300 chunks; the race ends 200 s in.
    g_player_distance = 300;
    const int progress[RACER_COUNT] = {0, 0, 150, 250, 300, 0};
    for (int i = 0; i < RACER_COUNT; ++i)
        AI_States[main_objects[g_racers[i].m_object].m_ai_state].m_progress = progress[i];
    finished(0, 150000);
    finished(1, 190000);
    finished(5, 210000);
    for (int i : {2, 3, 4})
        gm_start_timer(g_racer_clocks[i]);
    plat::clock_set_tick(plat::tick_count() + 200000);
    finish_racers();
    for (int i = 0; i < RACER_COUNT; ++i)
        EXPECT_EQ(g_racers[i].m_finished, 1) << i;
    // Half the distance in 200 s: 150 chunks still to go at 200000 / 150 ms
    // each, 400 s in all; 50 to go at 200000 / 250: 240 s; none to go: its clock.
    EXPECT_EQ(g_racers[2].m_finish_time, 200000 + 150 * (200000 / 150));
    EXPECT_EQ(g_racers[3].m_finish_time, 200000 + 50 * (200000 / 250));
    EXPECT_EQ(g_racers[4].m_finish_time, 200000);
    EXPECT_EQ(g_racers[0].m_finish_time, 150000) << "a finished racer keeps its time";
    // By time behind the leading player: 150 190 200 210 240 400.
    const int want[RACER_COUNT] = {1, 2, 6, 5, 3, 4};
    for (int i = 0; i < RACER_COUNT; ++i)
        EXPECT_EQ(g_racers[i].m_position, want[i]) << i;
}
} // namespace
