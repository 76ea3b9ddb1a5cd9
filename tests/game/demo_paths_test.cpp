// The demo's scripted traffic in a whole race with the road traffic on: the
// car that waits on the land past the traffic lights and crosses the road
// while the road has red (path type 9), the lay-by off the driving side
// (type 11) and the side road off the oncoming lanes (type 12) that the road
// traffic takes by itself. Each must be reached and driven to its end.
#include "race_driver.h"
#include "race_run.h"
#include "tests/common/temp_dir.h"
#include "game/ai_traffic.h"
#include "game/ai_trfdrv.h"
#include "game/pth_main.h"
#include "game/tob_main.h"
#include "game/tr_main.h"
#include "platform/core/profile.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr double k_frame_ms = 40.0;
constexpr long k_most_flips = static_cast<long>(480 * 1000 / k_frame_ms);

// What one scripted path saw of the cars that drove it.
struct t_path_watch
{
    int path = -1;
    int taken = 0;        // cars that started on it
    int driven = 0;       // cars that reached its last point
    int red_starts = 0;   // crossing car: starts while the road traffic had red
    int collisions = 0;   // frames in which a car on the path began a collision pause
    float end_gap = 1e9f; // the nearest a car came to the last point
};

int path_of_type(int type)
{
    for (int i = 0; i < g_paths_available; ++i)
        if (g_paths[i].m_type == type) return i;
    return -1;
}

float gap_to_last(const t_traffic_entry& e)
{
    const t_path& p = g_paths[e.m_path];
    const c_3dobject& b = _d3d_objects[main_objects[e.m_object].m_object3d];
    const t_path_point& q = p.m_points[p.m_point_count - 1];
    return std::hypot(b.m_position.x - q.x, b.m_position.z - q.z);
}

// Follows the traffic entries that drive path `w.path` in `state`: a car
// starts when its point leaves 0, and has driven the path when its point
// reaches the point count (a detour car stays so, switched off) or when it
// leaves the path from its last point (a crossing car is removed at once).
// Collisions on the way are counted.
struct t_path_cars
{
    int object[TRAFFIC_TABLE_SIZE];
    int point[TRAFFIC_TABLE_SIZE] = {};
    bool done[TRAFFIC_TABLE_SIZE] = {};
    bool paused[TRAFFIC_TABLE_SIZE] = {};
    t_path_cars()
    {
        for (int& o : object)
            o = -1;
    }

    void frame(t_path_watch& w, int state)
    {
        const int last = g_paths[w.path].m_point_count;
        for (int i = 0; i < TRAFFIC_TABLE_SIZE; ++i)
        {
            const t_traffic_entry& e = g_traffic_table[i];
            // A collision pauses the car in state 3; it resumes its path after it.
            const bool on = e.m_object >= 0 && e.m_path == w.path &&
                            (e.m_state == state ||
                             (e.m_state == TRF_STATE_COLLISION && object[i] == e.m_object));
            if (!on)
            {
                if (object[i] >= 0 && !done[i] && point[i] >= last - 1) ++w.driven;
                object[i] = -1;
                continue;
            }
            if (object[i] != e.m_object) object[i] = e.m_object, point[i] = 0, done[i] = false;
            if (e.m_state == TRF_STATE_COLLISION && !paused[i]) ++w.collisions;
            paused[i] = e.m_state == TRF_STATE_COLLISION;
            const int before = point[i];
            point[i] = e.m_point;
            if (before == 0 && e.m_point > 0)
            {
                ++w.taken;
                w.red_starts += g_traffic_light_state == 0;
            }
            if (e.m_point >= last - 1) w.end_gap = std::fmin(w.end_gap, gap_to_last(e));
            if (!done[i] && e.m_point == last) ++w.driven, done[i] = true;
        }
    }
};

class DemoPaths : public TempDirTest
{
};

TEST_F(DemoPaths, ARaceReachesTheCrossingCarTheLayByAndTheSideRoad)
{
    race_run::in_own_process(
        [&]
        {
            race_run::copy_demo();
            plat::profile_write_string("helpdesk", "DEBUGON", "0", "varno.ini");
            plat::profile_write_string("PROGRAM", "RESOLUTION", "5", "varno.ini");
            plat::profile_write_string("OPTIONS", "Police", "0", "game.ini");
            plat::profile_write_string("OPTIONS", "traffic", "1", "game.ini");
            t_path_watch crossing, lay_by, side_road;
            t_path_cars crossing_cars, lay_by_cars, side_road_cars;
            race_driver::Driver driver(k_frame_ms, 90);
            race_run::run(
                k_most_flips, 1,
                [&]
                {
                    if (!g_game_running || main_objects.m_state != 1) return;
                    if (crossing.path < 0)
                    {
                        crossing.path = path_of_type(9);
                        lay_by.path = path_of_type(11);
                        side_road.path = path_of_type(12);
                        if (crossing.path < 0 || lay_by.path < 0 || side_road.path < 0)
                            return race_run::close_game();
                    }
                    driver.frame();
                    crossing_cars.frame(crossing, TRF_STATE_PATH_WAIT);
                    lay_by_cars.frame(lay_by, TRF_STATE_DETOUR);
                    side_road_cars.frame(side_road, TRF_STATE_DETOUR);
                    if (g_laps_done >= 3 ||
                        (crossing.driven > 0 && lay_by.driven > 0 && side_road.driven > 0))
                        race_run::close_game();
                },
                k_frame_ms, false);
            std::printf("crossing car: %d started (%d at red), %d across, %.1f from its end, "
                        "%d collisions\n",
                        crossing.taken, crossing.red_starts, crossing.driven, crossing.end_gap,
                        crossing.collisions);
            std::printf("lay-by: %d taken, %d to the end; side road: %d taken, %d to the end; "
                        "player laps %d\n",
                        lay_by.taken, lay_by.driven, side_road.taken, side_road.driven,
                        g_laps_done);
            ASSERT_GE(crossing.path, 0) << "a type-9 path";
            ASSERT_GE(lay_by.path, 0) << "a type-11 path";
            ASSERT_GE(side_road.path, 0) << "a type-12 path";
            // The crossing car starts once, in the second lap, at red for the road.
            EXPECT_EQ(crossing.taken, 1);
            EXPECT_EQ(crossing.red_starts, 1);
            EXPECT_EQ(crossing.driven, 1) << "it reached the land across the road";
            EXPECT_LT(crossing.end_gap, 20.0f);
            EXPECT_GE(lay_by.driven, 1);
            EXPECT_GE(side_road.driven, 1);
        });
}

int used_main_objects()
{
    int n = 0;
    for (int i = 0; i < main_objects.m_size; ++i)
        n += main_objects.get_used(i);
    return n;
}

// The demo's path of type 0 is loaded like every other, and the player
// drives through its activation chunk, lap after lap, with nothing started:
// no running slot, no object of its own, no start counted, no object made
// in the frame the chunk was entered.
TEST_F(DemoPaths, ARacePassesTheTypeZeroPathAndNothingStarts)
{
    race_run::in_own_process(
        [&]
        {
            race_run::copy_demo();
            plat::profile_write_string("helpdesk", "DEBUGON", "0", "varno.ini");
            for (const char* key : {"Police", "traffic", "opponents"})
                plat::profile_write_string("OPTIONS", key, "0", "game.ini");
            int path = -1, passes = 0, last_chunk = -1, objects = -1, changed_objects = 0;
            int slots = 0, own_objects = 0, starts = 0;
            race_run::run(
                k_most_flips, 1,
                [&]
                {
                    if (!g_game_running || main_objects.m_state != 1 || g_player_object < 0) return;
                    if (path < 0 && (path = path_of_type(0)) < 0) return race_run::close_game();
                    race_run::drive_player();
                    const t_path& p = g_paths[path];
                    const int now = used_main_objects();
                    if (g_player_chunk != last_chunk && g_player_chunk == p.m_activation_chunk)
                    {
                        ++passes;
                        changed_objects += now != objects;
                    }
                    last_chunk = g_player_chunk;
                    objects = now;
                    for (const t_active_path& a : g_active_paths)
                        slots += a.m_in_use && a.m_state.m_path == path;
                    own_objects += p.m_object != -1;
                    starts += p.m_activation_count != 0;
                    if (passes >= 2) race_run::close_game();
                },
                k_frame_ms, false);
            ASSERT_GE(path, 0) << "a type-0 path";
            EXPECT_GT(g_paths[path].m_activation_chunk, 0);
            EXPECT_EQ(passes, 2) << "the player passed its chunk in two laps";
            EXPECT_EQ(slots, 0) << "frames with a running slot for it";
            EXPECT_EQ(own_objects, 0) << "frames with an object of its own";
            EXPECT_EQ(starts, 0) << "frames with a start counted";
            EXPECT_EQ(changed_objects, 0) << "objects made or removed as it was passed";
        });
}
} // namespace
