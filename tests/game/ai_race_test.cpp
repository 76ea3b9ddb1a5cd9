// The race field: the grid, the racers' clocks and the ranking at the end.
#include "game/ai_race.h"
#include "engine/rd_main.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"
#include "game/plr_state.h"
#include "platform/core/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class RaceField : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The racers' clocks read the tick count: a virtual clock keeps a
        // loaded machine's milliseconds out of the times compared.
        m_was_virtual = plat::clock_is_virtual();
        plat::clock_set_virtual(true);
        g_opponents = 1;
        g_player_race_position = 6;
        for (int i = 0; i < RACER_COUNT; ++i)
            g_racers[i] = t_racer_info{};
    }
    void TearDown() override
    {
        g_road.m_chunks.delete_array();
        plat::clock_set_virtual(m_was_virtual);
    }
    bool m_was_virtual = false;
    // Racers with cars 10.. that finished at these times.
    static void finished(const std::vector<int>& times)
    {
        for (int i = 0; i < RACER_COUNT; ++i)
        {
            g_racers[i].m_object = 10 + i;
            g_racers[i].m_finished = 1;
            g_racers[i].m_finish_time = times[i];
        }
    }
    static std::vector<int> positions()
    {
        std::vector<int> p;
        for (const t_racer_info& r : g_racers)
            p.push_back(r.m_position);
        return p;
    }
};

TEST_F(RaceField, TheRacersTakeTheGridPlacesThePlayerLeaves)
{
    for (int player : {2, 0, 6})
    {
        g_player_race_position = player;
        init_racer_grid();
        std::vector<int> want;
        for (int p = 0; p <= 6; ++p)
            if (p != player) want.push_back(p);
        EXPECT_EQ(positions(), want) << player;
    }
}

TEST_F(RaceField, FinishTimesRankTheFieldAroundThePlayer)
{
    g_player_race_position = 2;
    finished({50, 10, 40, 30, 40, 20});
    finish_racers();
    // By time: 10 20 30 40 40 50; equal times share a place; from the
    // player's place 2 on everyone moves back one.
    EXPECT_EQ(positions(), (std::vector<int>{6, 0, 4, 3, 4, 1}));
}

TEST_F(RaceField, WithoutRacerCarsNothingIsRanked)
{
    for (int i = 0; i < RACER_COUNT; ++i)
        g_racers[i].m_position = i;
    finish_racers();
    EXPECT_EQ(positions(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(RaceField, AnUnfinishedRacerWithoutProgressGetsAFiniteTime)
{
    g_road.m_chunks.alloc(100);
    g_nr_laps = 3;
    g_player_distance = 300;
    finished({100000, 110000, 120000, 130000, 140000, 150000});
    g_racers[5].m_finished = 0;
    init_racer_clocks();
    gm_start_timer(g_racer_clocks[5]);
    plat::clock_set_tick(plat::tick_count() + 90000);
    finish_racers();
    EXPECT_EQ(g_racers[5].m_finished, 1);
    // The whole distance still to go, at its whole time per chunk.
    EXPECT_EQ(g_racers[5].m_finish_time, 90000 + 300 * 90000);
    EXPECT_EQ(g_racers[5].m_position, 5);
}

TEST_F(RaceField, ClocksRunOnlyWithRacers)
{
    init_racer_clocks();
    start_racer_clocks();
    pause_racer_clocks();
    for (int c : g_racer_clocks)
        EXPECT_EQ(gm_timer_paused(c), 1) << c;
    resume_racer_clocks();
    for (int c : g_racer_clocks)
        EXPECT_EQ(gm_timer_paused(c), 0) << c;
    g_opponents = 0;
    pause_racer_clocks();
    EXPECT_EQ(gm_timer_paused(8), 0);
}
} // namespace
