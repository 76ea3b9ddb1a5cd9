// The demo's one-lane stretch in whole races with the racers and the road
// traffic on: round the third curve only the outer oncoming lane is open, and
// the lane triggers give the stretch one lane. The oncoming traffic steers
// for the open lane there (a car that comes to the stretch on the closed
// lane, or is pushed onto it, steers off it) and does not jam, and a car the
// recycling moves into the stretch comes down on the open lane and counts
// one lane. After the traffic lights the driving side widens to four lanes:
// its cars drive the fourth, outermost lane there, and a car recycled into
// that stretch comes down on any of its four lanes and counts four lanes.
// On the demo circuit (track 0) the driving side is the
// chunks' right lists and the oncoming side the left ones; on its mirror
// image (track 1, game.ini [ETAPPE] DIRECTION 1) the other way round.
#include "race_driver.h"
#include "race_run.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "game/ai_main.h"
#include "game/ai_traffic.h"
#include "game/ai_trfdrv.h"
#include "game/car_list.h"
#include "game/tr_main.h"
#include "platform/core/profile.h"
#include "tests/common/temp_dir.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

namespace
{
constexpr double k_frame_ms = 40.0;
constexpr long k_most_flips = static_cast<long>(600 * 1000 / k_frame_ms);
// A traffic car that stands this long in the stretch is held in a jam.
constexpr double k_jam_ms = 30000;

struct t_lanes_case
{
    const char* name;
    int etappe, direction;
    int driving_side; // the chunks' lane lists that run with the chunk order
};

const t_lanes_case k_cases[] = {
    {"DemoCircuit", 0, 0, 1},
    {"MirroredCircuit", 1, 1, 0},
};

void PrintTo(const t_lanes_case& c, std::ostream* out)
{
    *out << c.name;
}

const c_chunk& chunk_at(int k)
{
    return g_chunks[g_road.m_chunks[k]];
}

// What the cars of one side did in a stretch of chunks lo..hi where only
// lane `open` of that side is open.
struct t_stretch_watch
{
    const char* name;
    int side, lo, hi, open;
    long traffic_frames = 0; // driving traffic's frames in the stretch
    long traffic_off = 0;    // of those, nearest a closed lane (moving off it)
    long steered = 0;        // frames with waypoints to steer for
    long steered_closed = 0; // of those, steering for a closed lane
    int recycled = 0;        // cars the recycling put into the stretch
    int recycled_closed = 0, recycled_one_lane = 0;
    int last_chunk[TRAFFIC_TABLE_SIZE];
    long standing[TRAFFIC_TABLE_SIZE] = {}; // frames a car has stood in the stretch
    long longest_stand = 0;

    t_stretch_watch(const char* n, int s, int l, int h, int o)
        : name(n), side(s), lo(l), hi(h), open(o)
    {
        for (int& c : last_chunk)
            c = -1;
    }

    bool in_stretch(int k) const { return k >= lo && k <= hi; }

    // Whether w is a waypoint of a lane of the stretch other than the open one.
    bool closed(int w) const
    {
        for (int k = lo; k <= hi; ++k)
        {
            const c_chunk& c = chunk_at(k);
            const int count = side ? c.m_right_count : c.m_left_count;
            const std::int32_t* ids = side ? c.m_right_waypoints : c.m_left_waypoints;
            for (int lane = 0; lane < count; ++lane)
                if (lane != open && ids[lane] == w) return true;
        }
        return false;
    }

    void traffic()
    {
        for (int i = 0; i < TRAFFIC_TABLE_SIZE; ++i)
        {
            const t_traffic_entry& e = g_traffic_table[i];
            if (e.m_object < 0 || e.m_side != side)
            {
                last_chunk[i] = -1;
                continue;
            }
            const c_obj_main& m = main_objects[e.m_object];
            const int k = m.m_chunk;
            const bool moved = last_chunk[i] >= 0 && rceng_chunk_distance(last_chunk[i], k) > 3;
            last_chunk[i] = k;
            if (!m.m_active || !in_stretch(k)) continue;
            standing[i] = std::fabs(m.m_velocity[2]) < 1 ? standing[i] + 1 : 0;
            longest_stand = std::max(longest_stand, standing[i]);
            const bool off = closed(m.m_obstacle_waypoint);
            if (moved)
            {
                ++recycled;
                recycled_closed += off;
                recycled_one_lane += AI_States[m.m_ai_state].m_lane_count == 1;
            }
            if (e.m_state != 0) continue;
            ++traffic_frames;
            traffic_off += off;
            // Where the car steers for: the next two waypoints it may drive.
            int w1 = -1, w2 = -1;
            if (!ai_nwtrf_look_ahead(i, w1, w2)) continue;
            ++steered;
            steered_closed += closed(w1) || closed(w2);
        }
    }

    void print() const
    {
        std::printf("%s: traffic %ld frames, %ld nearest a closed lane, %ld steering, %ld of them "
                    "for a closed lane, longest standstill %.1f s; %d cars recycled into it, %d "
                    "onto a closed lane, %d counting one lane\n",
                    name, traffic_frames, traffic_off, steered, steered_closed,
                    longest_stand * k_frame_ms / 1000, recycled, recycled_closed,
                    recycled_one_lane);
    }
};

// The demo copied in, drawn at the smallest screen without sound, racers and
// road traffic but no police, on the case's track and driving direction.
void set_up_race(const t_lanes_case& c, int laps)
{
    race_run::copy_demo();
    plat::profile_write_string("helpdesk", "DEBUGON", "0", "varno.ini");
    plat::profile_write_string("PROGRAM", "RESOLUTION", "5", "varno.ini");
    plat::profile_write_string("SOUND", "ON", "0", "varno.ini");
    plat::profile_write_string("OPTIONS", "Police", "0", "game.ini");
    plat::profile_write_string("OPTIONS", "traffic", "1", "game.ini");
    plat::profile_write_string("OPTIONS", "NRLAPS", std::to_string(laps).c_str(), "game.ini");
    plat::profile_write_string("ETAPPE", "ETAPPE", std::to_string(c.etappe).c_str(), "game.ini");
    plat::profile_write_string("ETAPPE", "DIRECTION", std::to_string(c.direction).c_str(),
                               "game.ini");
}

// The race of set_up_race, the player's car driven at 90 km/h on the case's
// driving side by the test's driver, `watch` called each frame of the race,
// until the player has done its laps.
void drive_race(const t_lanes_case& c, int laps, const std::function<void()>& watch)
{
    set_up_race(c, laps);
    race_driver::Driver driver(k_frame_ms, 90);
    driver.side = c.driving_side;
    race_run::run(
        k_most_flips, 1,
        [&]
        {
            if (!g_game_running || main_objects.m_state != 1) return;
            driver.frame();
            watch();
            if (g_laps_done >= laps) race_run::close_game();
        },
        k_frame_ms, false);
    std::printf("%s, player laps %d\n", c.name, g_laps_done);
}

class RaceLanes : public TempDirTest, public testing::WithParamInterface<t_lanes_case>
{
};

TEST_P(RaceLanes, TheOncomingTrafficKeepsToTheOneLaneOfTheStretch)
{
    const t_lanes_case c = GetParam();
    race_run::in_own_process(
        [&]
        {
            t_stretch_watch w("oncoming side", 1 - c.driving_side, 102, 111, 1);
            drive_race(c, 3, [&] { w.traffic(); });
            w.print();
            EXPECT_GT(w.traffic_frames, 100) << "the traffic came through the stretch";
            EXPECT_GT(w.steered, w.traffic_frames / 2);
            EXPECT_EQ(w.steered_closed, 0);
            EXPECT_LT(w.longest_stand * k_frame_ms, k_jam_ms) << "a jam in the stretch";
            ASSERT_GE(w.recycled, 1) << "the recycling put cars into the stretch";
            EXPECT_EQ(w.recycled_closed, 0);
            EXPECT_EQ(w.recycled_one_lane, w.recycled) << "one lane counted";
        });
}

// What the cars of the driving side did on the four-lane stretch: which of
// them drove its fourth lane, and where the recycling put cars into it.
struct t_wide_watch
{
    int side, lo, hi;
    long lane4_frames = 0;       // frames of driving-side cars on the fourth lane
    long lane4_traffic = 0;      // of those, road traffic's
    int lane4_cars = 0;          // cars seen on it
    int recycled = 0;            // traffic cars the recycling put into the stretch
    int recycled_off_lane = 0;   // of those, on no lane of the stretch
    int recycled_lane4 = 0;      // on its fourth lane
    int recycled_four_lanes = 0; // counting four lanes
    bool seen[1024] = {};
    int last_chunk[TRAFFIC_TABLE_SIZE];

    t_wide_watch(int s, int l, int h) : side(s), lo(l), hi(h)
    {
        for (int& c : last_chunk)
            c = -1;
    }

    // The car's lane on the stretch: 0..3, or -1 when it is on none of its lanes.
    int lane_of(int chunk, int w) const
    {
        if (chunk < lo || chunk > hi) return -1;
        const c_chunk& c = chunk_at(chunk);
        const int count = side ? c.m_right_count : c.m_left_count;
        const std::int32_t* ids = side ? c.m_right_waypoints : c.m_left_waypoints;
        for (int lane = 0; lane < count; ++lane)
            if (ids[lane] == w) return lane;
        return -1;
    }

    void frame()
    {
        for (const t_car_list_entry& e : g_car_list)
        {
            const int o = e.object;
            if (!e.used || o < 0 || o >= 1024) continue;
            const c_obj_main& m = main_objects[o];
            if (!m.m_active || m.m_side != side || o == g_player_object) continue;
            if (lane_of(m.m_chunk, m.m_obstacle_waypoint) != 3) continue;
            ++lane4_frames;
            lane4_traffic += ai_nwtrf_traffic_index(o) >= 0;
            lane4_cars += !seen[o];
            seen[o] = true;
        }
        for (int i = 0; i < TRAFFIC_TABLE_SIZE; ++i)
        {
            const t_traffic_entry& e = g_traffic_table[i];
            if (e.m_object < 0 || e.m_side != side)
            {
                last_chunk[i] = -1;
                continue;
            }
            const c_obj_main& m = main_objects[e.m_object];
            const int k = m.m_chunk;
            const bool moved = last_chunk[i] >= 0 && rceng_chunk_distance(last_chunk[i], k) > 3;
            last_chunk[i] = k;
            if (!moved || !m.m_active || k < lo || k > hi) continue;
            const int lane = lane_of(k, m.m_obstacle_waypoint);
            ++recycled;
            recycled_off_lane += lane < 0;
            recycled_lane4 += lane == 3;
            recycled_four_lanes += AI_States[m.m_ai_state].m_lane_count == 4;
        }
    }

    void print() const
    {
        std::printf("four-lane stretch: %ld car frames on the fourth lane (%ld of road traffic) "
                    "by %d cars; %d cars recycled into it, %d on no lane of it, %d on the fourth "
                    "lane, %d counting four lanes\n",
                    lane4_frames, lane4_traffic, lane4_cars, recycled, recycled_off_lane,
                    recycled_lane4, recycled_four_lanes);
    }
};

// Six laps with the racers and the road traffic: enough for a few cars to
// come onto the fourth lane. The cars the recycling puts into the stretch
// land on its lanes and count four; whether the recycling puts any there is
// the traffic's flow (cars of the driving side that fall out of the window
// near it: on the mirrored circuit they keep up with the player), and the
// recycling's own tests put cars there.
TEST_P(RaceLanes, TheDrivingSideDrivesTheFourLanesAfterTheLights)
{
    const t_lanes_case c = GetParam();
    race_run::in_own_process(
        [&]
        {
            t_wide_watch w(c.driving_side, 92, 98);
            drive_race(c, 6, [&] { w.frame(); });
            w.print();
            ASSERT_EQ(chunk_at(95).m_right_count + chunk_at(95).m_left_count, 6)
                << "the stretch has its fourth lane";
            EXPECT_GT(w.lane4_cars, 0) << "cars of the driving side drove the fourth lane";
            EXPECT_EQ(w.recycled_off_lane, 0);
            EXPECT_EQ(w.recycled_four_lanes, w.recycled) << "four lanes counted";
        });
}

INSTANTIATE_TEST_SUITE_P(Tracks, RaceLanes, testing::ValuesIn(k_cases),
                         [](const testing::TestParamInfo<t_lanes_case>& i)
                         { return std::string(i.param.name); });
} // namespace
