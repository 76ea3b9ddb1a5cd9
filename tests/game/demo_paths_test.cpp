// The demo's scripted traffic in a whole race with the road traffic on: the
// car that waits on the land past the traffic lights and crosses the road
// while the road has red (path type 9), the lay-by off the driving side
// (type 11) and the side road off the oncoming lanes (type 12) that the road
// traffic takes by itself. Each must be reached and driven to its end. And
// the police car that hunts the player from the second lap on (type 8), on both
// driving sides.
#include "race_driver.h"
#include "race_run.h"
#include "tests/common/temp_dir.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "game/ai_fsm.h"
#include "game/ai_main.h"
#include "game/ai_traffic.h"
#include "game/gm_settings.h"
#include "game/ai_trfdrv.h"
#include "game/pth_main.h"
#include "game/tob_main.h"
#include "game/tr_main.h"
#include "platform/core/profile.h"
#include "platform/headless/headless.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr double k_frame_ms = 40.0;
constexpr long k_most_flips = static_cast<long>(900 * 1000 / k_frame_ms);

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

// The detour race's laps, and room for them.
constexpr int k_laps = 6;
constexpr long k_detour_flips = static_cast<long>(1200 * 1000 / k_frame_ms);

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
            // Enough laps for the lay-by, one car at a time with even odds, to
            // be taken by several cars.
            plat::profile_write_string("OPTIONS", "NRLAPS", std::to_string(k_laps).c_str(),
                                       "game.ini");
            t_path_watch crossing, lay_by, side_road;
            t_path_cars crossing_cars, lay_by_cars, side_road_cars;
            race_driver::Driver driver(k_frame_ms, 90);
            race_run::run(
                k_detour_flips, 1,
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
                    if (g_laps_done >= k_laps) race_run::close_game();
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
            // A detour car that cannot reach its first point circles back into
            // the traffic behind it and hardly ever gets to the end: most of the
            // cars that take a detour drive it to its end.
            EXPECT_GE(lay_by.taken, 2);
            EXPECT_GT(2 * lay_by.driven, lay_by.taken);
            EXPECT_GE(side_road.taken, 2);
            EXPECT_GT(2 * side_road.driven, side_road.taken);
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
// What the race showed of the hunting police car (path type 8).
struct t_hunt_watch
{
    int path = -1;
    int row = -1;
    int start_lap = -1, start_chunk = -1; // the player's lap and chunk as it came
    long riding = 0, hunting = 0;         // frames in state 19 and in state 14
    int other_states = 0;                 // frames in any other state once it came
    int hunt_chunk = -1, last_chunk = -1; // its chunk as the hunt began, and now
    float gap = 0;                        // to the player, this frame
    int oncoming_results = 0;             // hunt frames whose way ahead went on an oncoming lane

    void frame()
    {
        const t_path& p = g_paths[path];
        if (row < 0)
        {
            for (int r = FSM_FIRST_POLICE_ROW; r < FSM_ROWS; ++r)
                if (g_fsm_table[r].m_object == p.m_object && g_fsm_table[r].m_path == path)
                    row = r, start_lap = g_laps_done + 1, start_chunk = g_player_chunk;
            if (row < 0) return;
        }
        const t_fsm_row& r = g_fsm_table[row];
        if (r.m_object != p.m_object)
        {
            ++other_states;
            return;
        }
        if (r.m_state == AI_STATE_FOLLOW_PATH)
            ++riding;
        else if (r.m_state == AI_STATE_SCAN_PURSUIT)
            ++hunting;
        else
            ++other_states;
        if (r.m_state != AI_STATE_SCAN_PURSUIT) return;
        const D3DVECTOR& a = _d3d_objects[main_objects[p.m_object].m_object3d].m_position;
        gap = std::hypot(a.x - g_player_position[0], a.z - g_player_position[2]);
        last_chunk = main_objects[p.m_object].m_chunk;
        if (hunt_chunk < 0) hunt_chunk = last_chunk;
        // The waypoint the search chose to drive to: on a lane list of the
        // other side, the car's way ahead went over to the oncoming lanes.
        const int w = r.m_tracker.m_path_point;
        const bool right_oncoming = track_driving_side() == 0;
        for (int d = -2; d <= 2 && w >= 0; ++d)
        {
            const c_chunk& c = g_chunks[g_road.m_chunks[rceng_wrap_chunk(last_chunk + d)]];
            const int lanes = right_oncoming ? c.m_right_count : c.m_left_count;
            const std::int32_t* ids = right_oncoming ? c.m_right_waypoints : c.m_left_waypoints;
            for (int lane = 0; lane < lanes; ++lane)
                oncoming_results += ids[lane] == w;
        }
    }
};

// The line a side switch writes at (10, 50) on the screen: yellow on blue.
bool shows_side_switch_line(const plat::FrameView& view)
{
    const plat::CapturedFrame f = plat::convert_frame(view);
    if (f.width < 40 || f.height < 60) return false;
    const std::uint32_t at = f.pixels[static_cast<std::size_t>(52) * f.width + 11] & 0xFFFFFF;
    return at == 0x0000FF;
}

struct t_hunt_race
{
    t_hunt_watch hunt;
    int side_switch_frames = 0; // frames that showed the line of a side switch
    int laps = 0;
    float stopped_gap = -1; // the player's stop: the gap as it came to rest
    float closest = 1e9f;   // the hunt's closest to the player from then on
};

// A race of three laps without speeders being chased, the draw of `seed`; the
// player's car held in the inner lane of its side at 90 km/h. With `stop`,
// the player stops a few chunks ahead of the hunting car and stands (no
// racers, no traffic: nobody else comes along) until the hunt is three
// minutes old.
t_hunt_race hunt_race(int etappe, int british, bool stop, std::uint32_t seed)
{
    t_hunt_race out;
    race_run::copy_demo();
    plat::profile_write_string("helpdesk", "DEBUGON", "0", "varno.ini");
    plat::profile_write_string("PROGRAM", "RESOLUTION", "5", "varno.ini");
    plat::profile_write_string("SOUND", "ON", "0", "varno.ini");
    plat::profile_write_string("ETAPPE", "ETAPPE", std::to_string(etappe).c_str(), "game.ini");
    plat::profile_write_string("ETAPPE", "british", std::to_string(british).c_str(), "game.ini");
    plat::profile_write_string("OPTIONS", "Police", "0", "game.ini");
    plat::profile_write_string("OPTIONS", "traffic", stop ? "0" : "1", "game.ini");
    if (stop) plat::profile_write_string("OPTIONS", "opponents", "0", "game.ini");
    race_driver::Driver driver(k_frame_ms, 90);
    driver.side = british == 1 ? 0 : 1;
    // In the inner lane, where the hunt comes up behind the car.
    driver.home_lane = 0;
    bool watching = false, line_shown = false, stopping = false;
    race_run::run(
        k_most_flips, seed,
        [&]
        {
            if (!watching && race_run::current_backend())
            {
                race_run::current_backend()->on_drawn_between_flips(
                    [&](const plat::FrameView& f)
                    { line_shown = line_shown || (g_game_running && shows_side_switch_line(f)); });
                watching = true;
            }
            out.side_switch_frames += line_shown;
            line_shown = false;
            if (!g_game_running || main_objects.m_state != 1) return;
            t_hunt_watch& h = out.hunt;
            if (h.path < 0)
            {
                h.path = path_of_type(8);
                if (h.path < 0) return race_run::close_game();
            }
            h.frame();
            out.laps = g_laps_done;
            // The hunt waits while it is ahead of the player: the player
            // stops a few chunks ahead of it.
            stopping = stopping ||
                       (stop && h.hunting > 0 && !ai_chunk_ahead(h.last_chunk, g_player_chunk) &&
                        rceng_chunk_distance(h.last_chunk, g_player_chunk) >= 3);
            if (!stopping)
                driver.frame();
            else
            {
                plat::set_key(race_driver::VK_UP, false);
                plat::set_key(race_driver::VK_LEFT, false);
                plat::set_key(race_driver::VK_RIGHT, false);
                plat::set_key(race_driver::VK_DOWN, g_player_speed > 0);
                if (out.stopped_gap < 0 && g_player_speed <= 0) out.stopped_gap = h.gap;
                if (out.stopped_gap >= 0) out.closest = std::fmin(out.closest, h.gap);
                if (h.hunting > 180 * 1000 / k_frame_ms) race_run::close_game();
            }
            if (g_laps_done >= 3) race_run::close_game();
        },
        k_frame_ms, false);
    const t_hunt_watch& h = out.hunt;
    std::printf("hunt path %d: came in lap %d at the player's chunk %d; %ld frames on its path, "
                "%ld hunting (from chunk %d to %d), %d in other states; %d ways ahead on "
                "oncoming lanes, %d frames with a side switch line; player laps %d; stopped "
                "%.0f away, closest then %.0f\n",
                h.path, h.start_lap, h.start_chunk, h.riding, h.hunting, h.hunt_chunk, h.last_chunk,
                h.other_states, h.oncoming_results, out.side_switch_frames, out.laps,
                out.stopped_gap, out.closest);
    return out;
}

// In the second lap, as the player enters its chunk, the car comes in from the
// land, rides its points (state 19) and from the last one hunts the player
// over the lanes (state 14) for good. The hunt's motion (the racers' forward
// step against the velocity decay) gives it a crawl: it closes on a player
// who has stopped, not on one who drives on.
TEST_F(DemoPaths, TheSecondLapsHuntingPoliceCarRidesItsPathThenHuntsThePlayer)
{
    race_run::in_own_process(
        [&]
        {
            const t_hunt_race race = hunt_race(0, 0, true, 1);
            const t_hunt_watch& h = race.hunt;
            ASSERT_GE(h.path, 0) << "a type-8 path";
            ASSERT_GE(h.row, 0) << "the hunting car never came";
            EXPECT_EQ(h.start_lap, g_paths[h.path].m_lap);
            EXPECT_EQ(h.start_chunk, g_paths[h.path].m_activation_chunk);
            EXPECT_GT(h.riding, 0);
            EXPECT_GT(h.hunting, 180 * 1000 / k_frame_ms) << "three minutes of the hunt";
            EXPECT_EQ(h.other_states, 0) << "a hunt has no way out";
            ASSERT_GT(race.stopped_gap, 0) << "the player never stopped";
            EXPECT_LT(race.closest, race.stopped_gap / 2) << "it came up to the player";
            EXPECT_NE(h.last_chunk, h.hunt_chunk) << "it drove along the lanes";
            EXPECT_EQ(h.oncoming_results, 0);
            // Right-hand traffic: no walker switches sides.
            EXPECT_EQ(race.side_switch_frames, 0);
        });
}

// Left-hand traffic on the mirrored circuit, with the racers and the road
// traffic: the cars that come up in the inner lane block the hunting car's
// way ahead there, its search for a free way takes the side switches where
// the hunt begins, and each switch writes its line on the screen.
TEST_F(DemoPaths, ALeftHandHuntSwitchesToTheOncomingLanes)
{
    race_run::in_own_process(
        [&]
        {
            const t_hunt_race race = hunt_race(1, 1, false, 1);
            const t_hunt_watch& h = race.hunt;
            ASSERT_GE(h.path, 0) << "a type-8 path";
            ASSERT_GE(h.row, 0) << "the hunting car never came";
            EXPECT_EQ(race.laps, 3) << "the race was driven to its end";
            EXPECT_GT(h.hunting, 0);
            EXPECT_GT(race.side_switch_frames, 0);
        });
}
} // namespace
