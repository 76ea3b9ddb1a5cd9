// Whole races on the demo track, watched from inside the game. The pictures
// that nobody looks at are not drawn, so a race takes seconds. Each runs the
// game once, and a process can run it only once: run them one at a time
// (ctest does); the racers' race again with another draw: RARA_RACE_SEED=N.
#include "race_run.h"
#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "game/ai_fsm.h"
#include "game/ai_geom.h"
#include "game/ai_map.h"
#include "engine/rd_drmap.h"
#include "game/ai_main.h"
#include "game/ai_race.h"
#include "game/ai_traffic.h"
#include "game/gm_init.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/plr_state.h"
#include "game/pth_main.h"
#include "game/winmain.h"
#include "libraries/dx3d/object3d.h"
#include "platform/core/profile.h"
#include "tests/common/temp_dir.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
using race_run::drive_player;

class RaceRun : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        race_run::copy_demo();
        plat::profile_write_string("helpdesk", "DEBUGON", "0", "varno.ini");
        // The small screen mode: less of everything that is still drawn.
        plat::profile_write_string("PROGRAM", "RESOLUTION", "5", "varno.ini");
    }
};

struct t_racer_watch
{
    int disorder = 0; // frames where a racer clearly ahead was ranked behind
    long frames = 0;
};

// Racers i and j, both still racing, whose progress differs by two chunks or
// more must be ranked in that order (one chunk may pass between the ranking
// and the racers' own step of a frame).
void watch_positions(t_racer_watch& w)
{
    for (int i = 0; i < RACER_COUNT; ++i)
        for (int j = 0; j < RACER_COUNT; ++j)
        {
            const t_racer_info &a = g_racers[i], &b = g_racers[j];
            if (i == j || a.m_finished || b.m_finished || a.m_object < 0 || b.m_object < 0)
                continue;
            if (ai_state_of(a.m_object).m_progress >= ai_state_of(b.m_object).m_progress + 2 &&
                a.m_position > b.m_position)
                ++w.disorder;
        }
}

bool all_racers_finished()
{
    for (const t_racer_info& r : g_racers)
        if (!r.m_finished) return false;
    return true;
}

TEST_F(RaceRun, SixRacersFinishThreeLapsRankedByTheirProgress)
{
    race_run::in_own_process(
        [&]
        {
            plat::profile_write_string("OPTIONS", "Police", "0", "game.ini");
            t_racer_watch watch;
            long done_at = -1;
            // Another draw of the race: RARA_RACE_SEED.
            const char* seed = std::getenv("RARA_RACE_SEED");
            race_run::run(
                6000, seed ? static_cast<std::uint32_t>(std::atoi(seed)) : 3u,
                [&]
                {
                    // The shut-down flips the cleared screen after the objects are gone.
                    if (!g_game_running || main_objects.m_state != 1) return;
                    ++watch.frames;
                    drive_player();
                    watch_positions(watch);
                    if (done_at < 0 && all_racers_finished()) done_at = watch.frames;
                    if (done_at >= 0 && watch.frames == done_at + 5) race_run::close_game();
                },
                40.0, false);
            EXPECT_EQ(watch.disorder, 0);
            ASSERT_TRUE(all_racers_finished());
            for (int i = 0; i < RACER_COUNT; ++i)
            {
                std::printf("racer %d laps %d time %d position %d\n", i, g_fsm_table[i].m_laps,
                            g_racers[i].m_finish_time, g_racers[i].m_position);
                EXPECT_EQ(g_fsm_table[i].m_laps, 3) << i;
                // A lap of the demo circuit takes a racer about 40 s.
                EXPECT_GT(g_racers[i].m_finish_time, 90000) << i;
                EXPECT_LT(g_racers[i].m_finish_time, 240000) << i;
            }
        });
}
} // namespace

namespace
{
struct t_traffic_watch
{
    int over_limit = 0;     // frames with more cars on a side than the track allows
    int left_behind = 0;    // frames with a car switched on far behind the player
    int recycled_ahead = 0; // cars that jumped from behind the player to ahead of him
    int red_stops = 0;      // stops at a red light that ended driving on at green
    int overtakes = 0;      // lane changes past a slower car ahead
    int last_chunk[TRAFFIC_TABLE_SIZE];
    int last_lane[TRAFFIC_TABLE_SIZE];
    int last_state[TRAFFIC_TABLE_SIZE];
    bool slower_ahead[TRAFFIC_TABLE_SIZE];
    t_traffic_watch()
    {
        for (int i = 0; i < TRAFFIC_TABLE_SIZE; ++i)
            last_chunk[i] = last_lane[i] = last_state[i] = -1, slower_ahead[i] = false;
    }
};

int lane_of(int object)
{
    const c_obj_main& m = main_objects[object];
    return wmap_lane_of_waypoint(m.m_chunk, m.m_obstacle_waypoint);
}

// At 50 ms a frame the player sets off at frame 187, after the race start's
// fly-by (a 1 s wait and its 4 s flight), the glide behind the car and the
// count-down.
constexpr long k_set_off_frame = 187;

void watch_traffic(t_traffic_watch& w, long frame)
{
    const int player_chunk = main_objects[g_player_object].m_chunk;
    int per_side[2] = {0, 0};
    for (int i = 0; i < TRAFFIC_TABLE_SIZE; ++i)
    {
        const t_traffic_entry& e = g_traffic_table[i];
        if (e.m_object < 0) continue;
        const c_obj_main& m = main_objects[e.m_object];
        // The race field places the first entries; the cars that the stage's
        // scripted paths hand to the traffic come on top of its limits.
        const bool placed = i < g_max_traffic_left + g_max_traffic_right;
        if (placed && (e.m_side == 0 || e.m_side == 1)) ++per_side[e.m_side];
        const int offset = ai_chunk_offset(m.m_chunk, player_chunk);
        // Recycling waits for a free road, so allow a second or two of delay
        // (15 of the straights' chunks of some 6 m), and the player 5 s to
        // leave the cars of the grid behind. A car on a scripted detour has
        // no driver state and is not recycled until it is back on the road.
        if (frame > k_set_off_frame + 100 && m.m_active && m.m_ai_state != -1 &&
            offset < -(g_visible_chunks + 15))
            ++w.left_behind;
        if (w.last_chunk[i] >= 0 &&
            ai_chunk_offset(w.last_chunk[i], player_chunk) < -(g_visible_chunks - 2) &&
            offset > g_visible_chunks / 2)
            ++w.recycled_ahead;
        if (w.last_state[i] == 1 && e.m_state == 0) ++w.red_stops;
        const int lane = lane_of(e.m_object);
        if (e.m_state == 0 && w.last_lane[i] >= 0 && lane >= 0 && lane != w.last_lane[i] &&
            m.m_chunk == w.last_chunk[i] && w.slower_ahead[i])
            ++w.overtakes;
        // A slower car on the next waypoint of its lane.
        const c_waypoint& here = g_driver_map[m.m_obstacle_waypoint];
        w.slower_ahead[i] = false;
        if (here.m_next >= 0)
        {
            const c_waypoint& next = g_driver_map[here.m_next];
            for (int k = 0; k < next.m_obstacle_count; ++k)
            {
                const int o = next.get_obstacle(k);
                if (o >= 0 && o != e.m_object &&
                    main_objects[o].m_velocity[2] < m.m_velocity[2] - 1)
                    w.slower_ahead[i] = true;
            }
        }
        w.last_chunk[i] = m.m_chunk;
        w.last_lane[i] = lane;
        w.last_state[i] = e.m_state;
    }
    if (per_side[0] > g_max_traffic_left || per_side[1] > g_max_traffic_right) ++w.over_limit;
}
} // namespace

namespace
{
// Full throttle does not get the player's car off a traffic car it has run
// into where that car stands against a rail (a car in contact stays in its
// collision pause): standing for two seconds, it backs off for one.
struct t_back_off
{
    int standing = 0, backing = 0;

    // Whether it drives the car this frame.
    bool step()
    {
        if (backing > 0)
        {
            plat::set_key(plat::vk::DOWN, --backing > 0);
            return true;
        }
        const float v = main_objects[g_player_object].m_velocity[2];
        standing = g_player_input_on && std::fabs(v) < 1 ? standing + 1 : 0;
        if (standing < 40) return false;
        standing = 0;
        backing = 20;
        for (const int k : {plat::vk::UP, plat::vk::LEFT, plat::vk::RIGHT})
            plat::set_key(k, false);
        plat::set_key(plat::vk::DOWN, true);
        return true;
    }
};

TEST_F(RaceRun, FiveMinutesOfTrafficAroundThePlayer)
{
    race_run::in_own_process(
        [&]
        {
            plat::profile_write_string("OPTIONS", "Police", "0", "game.ini");
            plat::profile_write_string("OPTIONS", "NRLAPS", "20", "game.ini");
            t_traffic_watch watch;
            t_back_off back_off;
            long frame = 0;
            int cars = 0;
            constexpr double k_frame_ms = 50.0;
            const char* seed = std::getenv("RARA_RACE_SEED");
            // Some five minutes in all.
            race_run::run(
                k_set_off_frame + 5850, seed ? static_cast<std::uint32_t>(std::atoi(seed)) : 5u,
                [&]
                {
                    if (!g_game_running || main_objects.m_state != 1 || g_player_object < 0) return;
                    ++frame;
                    if (!back_off.step()) drive_player();
                    watch_traffic(watch, frame);
                    cars = 0;
                    for (const t_traffic_entry& e : g_traffic_table)
                        cars += e.m_object >= 0;
                },
                k_frame_ms, false);
            std::printf(
                "traffic %d: over limit %d, left behind %d, recycled ahead %d, red stops %d, "
                "overtakes %d\n",
                cars, watch.over_limit, watch.left_behind, watch.recycled_ahead, watch.red_stops,
                watch.overtakes);
            EXPECT_GE(cars, g_max_traffic_left + g_max_traffic_right);
            EXPECT_EQ(watch.over_limit, 0);
            EXPECT_EQ(watch.left_behind, 0);
            EXPECT_GT(watch.recycled_ahead, 0);
            EXPECT_GT(watch.red_stops, 0);
            EXPECT_GT(watch.overtakes, 0);
        });
}
} // namespace

namespace
{
// The moves of one scripted mover: the game clock of its first and its last.
struct t_mover_watch
{
    int type;
    int path = -1;
    D3DVECTOR last{};
    double first_ms = -1, last_ms = -1;

    void frame()
    {
        if (path < 0)
            for (int i = 0; i < g_paths_available; ++i)
                if (g_paths[i].m_type == type && g_paths[i].m_object >= 0) path = i;
        if (path < 0) return;
        const D3DVECTOR& p =
            _d3d_objects[main_objects[g_paths[path].m_object].m_object3d].m_position;
        if (p.x != last.x || p.y != last.y || p.z != last.z)
        {
            if (first_ms < 0) first_ms = plat::now_ms();
            last_ms = plat::now_ms();
        }
        last = p;
    }
};

// The helicopter and the train start over the grid on the race's first
// frame, before the frame timer has measured a frame: each still flies or
// drives its path's own time (30 s and 25 s) and then stands at its last
// point while the player, who stays on the grid, never reaches its end chunk.
TEST_F(RaceRun, TheHelicopterAndTheTrainOverTheStartTakeTheirPathsTime)
{
    race_run::in_own_process(
        [&]
        {
            t_mover_watch helicopter{5}, train{4};
            race_run::run(
                34 * 60, 5,
                [&]
                {
                    if (!g_game_running || main_objects.m_state != 1 || g_player_object < 0) return;
                    helicopter.frame();
                    train.frame();
                },
                1000.0 / 60, false);
            for (const t_mover_watch* w : {&helicopter, &train})
            {
                SCOPED_TRACE(w->type == 5 ? "helicopter" : "train");
                ASSERT_GE(w->path, 0);
                const double time = g_paths[w->path].m_time;
                EXPECT_LT(w->first_ms, 1000.0) << "started at the race start";
                // The step count is taken from the frame time of the pass's first
                // measured frames; the frames of the race that follows run a little
                // slower or faster.
                EXPECT_NEAR(w->last_ms - w->first_ms, time, time * 0.03);
            }
        });
}
} // namespace
