// Whole races in which the road must not close, over ten draws each: two
// traffic cars that came to a stop on one waypoint both drive on once the
// road ahead of them is free, and a lapped player who comes to the finish
// line after the field has finished gets past where the field stopped within
// half a minute.
#include "race_driver.h"
#include "race_run.h"
#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "game/ai_main.h"
#include "game/ai_race.h"
#include "game/ai_traffic.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/plr_state.h"
#include "game/tr_main.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "tests/common/temp_dir.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{
constexpr double k_frame_ms = 40.0;

class RaceJams : public TempDirTest, public testing::WithParamInterface<int>
{
  protected:
    static void set_up_demo()
    {
        race_run::copy_demo();
        plat::profile_write_string("helpdesk", "DEBUGON", "0", "varno.ini");
        plat::profile_write_string("PROGRAM", "RESOLUTION", "5", "varno.ini");
        plat::profile_write_string("SOUND", "ON", "0", "varno.ini");
    }
    static D3DVECTOR& position(int object)
    {
        return _d3d_objects[main_objects[object].m_object3d].m_position;
    }
};

// Puts a traffic car of the right-hand side at rest on the waypoint of
// `lane` in `chunk`, `along` units on along the lane, in that waypoint's list.
void stop_on_waypoint(int object, int chunk, int lane, float along)
{
    c_obj_main& m = main_objects[object];
    const int w = rceng_get_waypoint_index(chunk, lane, 1);
    rceng_remove_object_in_waypoint_obstacle_list(object);
    rceng_set_object_to_chunk_angle(object, chunk, 1);
    c_3dobject& b = _d3d_objects[m.m_object3d];
    const float h = b.m_rotation[1] * 2 * race_driver::k_pi / table_entries_float;
    b.m_position = g_driver_map[w].m_position;
    b.m_position.x -= along * std::sin(h);
    b.m_position.z += along * std::cos(h);
    m.m_chunk = m.m_previous_chunk = chunk;
    ai_reset_triggers(object, lane);
    m.m_obstacle_waypoint = w;
    g_driver_map[w].add_obstacle(object);
    m.m_velocity[0] = m.m_velocity[2] = m.m_angular_velocity[1] = 0;
    m.m_active = 1;
    const int t = ai_nwtrf_traffic_index(object);
    g_traffic_table[t].m_state = 0;
    g_traffic_table[t].m_chunk = chunk;
}

// The player stands at the start; five seconds into the race two traffic
// cars of the right-hand side are stopped one behind the other on the middle
// lane's waypoint of a chunk twenty ahead, where nobody else is. Both must be
// on their way within twenty seconds (5 m from where they stood).
TEST_P(RaceJams, TwoTrafficCarsStoppedOnOneWaypointBothDriveOn)
{
    race_run::in_own_process(
        [&]
        {
            set_up_demo();
            plat::profile_write_string("OPTIONS", "opponents", "0", "game.ini");
            long frames = 0, placed_at = -1;
            int cars[2] = {-1, -1};
            D3DVECTOR from[2] = {};
            bool moved[2] = {false, false};
            race_run::run(
                static_cast<long>(60 * 1000 / k_frame_ms), static_cast<std::uint32_t>(GetParam()),
                [&]
                {
                    if (!g_game_running || main_objects.m_state != 1 || !g_player_input_on ||
                        g_player_object < 0)
                        return;
                    ++frames;
                    if (placed_at < 0 && frames * k_frame_ms >= 5000)
                    {
                        const int chunk =
                            rceng_wrap_chunk(main_objects[g_player_object].m_chunk + 20);
                        int n = 0;
                        for (const t_traffic_entry& e : g_traffic_table)
                            if (n < 2 && e.m_object >= 0 && e.m_side == 1 && e.m_state == 0)
                                cars[n++] = e.m_object;
                        if (n < 2) return;
                        stop_on_waypoint(cars[0], chunk, 1, 0);
                        stop_on_waypoint(cars[1], chunk, 1, 30);
                        for (int i = 0; i < 2; ++i)
                            from[i] = position(cars[i]);
                        placed_at = frames;
                    }
                    if (placed_at < 0 || (frames - placed_at) * k_frame_ms > 20000) return;
                    for (int i = 0; i < 2; ++i)
                        moved[i] = moved[i] || std::hypot(position(cars[i]).x - from[i].x,
                                                          position(cars[i]).z - from[i].z) > 50;
                },
                k_frame_ms, false);
            ASSERT_GE(placed_at, 0) << "two traffic cars to stop";
            EXPECT_TRUE(moved[0]) << "the car behind drove on";
            EXPECT_TRUE(moved[1]) << "the car in front drove on";
        });
}

// Whether the player's car, on the first half of the lap, is past every
// finished racer that is still on the road there.
bool past_the_field()
{
    const int mine = main_objects[g_player_object].m_chunk;
    const int half = g_road.m_chunks.m_size / 2;
    if (mine >= half) return false;
    for (const t_racer_info& r : g_racers)
    {
        if (r.m_object < 0 || !main_objects[r.m_object].m_active) continue;
        const int c = main_objects[r.m_object].m_chunk;
        if (c < half && c >= mine) return false;
    }
    return true;
}

// Three laps with everything on; the player stands the first minute, then
// the test's driver takes the car round under the speed limit: the field
// finishes while the player is a lap or more behind and stops past the
// line. From the moment the player crosses the line after that, getting
// past every finished racer on the road must take less than 30 s of game
// time.
TEST_P(RaceJams, ALappedPlayerGetsPastTheFinishedField)
{
    race_run::in_own_process(
        [&]
        {
            set_up_demo();
            race_driver::Driver driver(k_frame_ms, 65);
            race_driver::PinnedWatch pinned(k_frame_ms);
            double line_ms = -1, past_ms = -1;
            int laps_seen = 0;
            long frames = 0;
            race_run::run(
                static_cast<long>(900 * 1000 / k_frame_ms), static_cast<std::uint32_t>(GetParam()),
                [&]
                {
                    if (!g_game_running || main_objects.m_state != 1 || !g_player_input_on ||
                        g_player_object < 0)
                        return;
                    bool field_home = true;
                    for (const t_racer_info& r : g_racers)
                        field_home = field_home && (r.m_object < 0 || r.m_finished);
                    const double now = plat::now_ms();
                    if (++frames * k_frame_ms < 60000) return;
                    if (g_laps_done > laps_seen && field_home && line_ms < 0 &&
                        g_laps_done < g_nr_laps)
                        line_ms = now;
                    laps_seen = g_laps_done;
                    if (line_ms >= 0 && past_ms < 0 && past_the_field()) past_ms = now;
                    if (past_ms >= 0) race_run::close_game();
                    driver.max_kmh = std::min(65, g_speed_limit - 8);
                    pinned.frame(driver);
                    driver.frame();
                },
                k_frame_ms, false);
            ASSERT_GE(line_ms, 0) << "the player came to the line a lap behind the field";
            ASSERT_GE(past_ms, 0) << "the player never got past the finished field";
            std::printf("from the line past the field: %.1f s\n", (past_ms - line_ms) / 1000);
            EXPECT_LT(past_ms - line_ms, 30000);
        });
}

// Ten draws of each: before the rules were mended, half the lapped players
// stood 30 s to over two minutes behind the field and the traffic queued
// into it.
INSTANTIATE_TEST_SUITE_P(Draws, RaceJams, testing::Range(1, 11));
} // namespace
