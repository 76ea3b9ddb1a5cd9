// The demo's one-lane stretch of the oncoming road in a whole race with the
// road traffic on: round the third curve the outer oncoming lane is closed,
// and the lane triggers give the stretch one lane. The oncoming traffic keeps
// to the open lane there, a car the recycling moves into the stretch comes
// down on the open lane and counts one lane. A car that comes to the stretch
// on the outer lane, or is pushed onto it, steers off it. On the demo circuit (track 0)
// the oncoming lanes are the chunks' left lists; on its mirror image (track
// 1, game.ini [ETAPPE] DIRECTION 1) the right lists.
#include "race_driver.h"
#include "race_run.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "game/ai_main.h"
#include "game/ai_traffic.h"
#include "game/ai_trfdrv.h"
#include "game/tr_main.h"
#include "platform/core/profile.h"
#include "tests/common/temp_dir.h"

#include <cstdio>
#include <ostream>
#include <string>

namespace
{
constexpr double k_frame_ms = 40.0;
constexpr long k_most_flips = static_cast<long>(600 * 1000 / k_frame_ms);
// The stretch in the oncoming traffic's driving direction: it comes down
// the chunk order from the first chunk to the last. In the first chunk a car
// that comes on the closed lane moves over.
constexpr int k_first = 113, k_last = 102;

struct t_lanes_case
{
    const char* name;
    int etappe, direction;
    int oncoming_side; // the chunks' lane lists of the oncoming traffic
};

const t_lanes_case k_cases[] = {
    {"DemoCircuit", 0, 0, 0},
    {"MirroredCircuit", 1, 1, 1},
};

void PrintTo(const t_lanes_case& c, std::ostream* out)
{
    *out << c.name;
}

const c_chunk& chunk_at(int k)
{
    return g_chunks[g_road.m_chunks[k]];
}

// The outer lane of a side of chunk k: the lane the stretch closes.
int outer_lane(int k, int side)
{
    const c_chunk& c = chunk_at(k);
    return side ? c.m_right_waypoints[c.m_right_count - 1] : c.m_left_waypoints[c.m_left_count - 1];
}

bool in_stretch(int k)
{
    return k >= k_last && k <= k_first;
}

// Whether w is the closed lane's waypoint of a chunk of the stretch or of
// one next to it (a car looks two waypoints ahead).
bool on_outer_lane(int w, int side)
{
    for (int k = k_last - 2; k <= k_first; ++k)
        if (w == outer_lane(k, side)) return true;
    return false;
}

struct t_lanes_watch
{
    int side = 0;
    long frames = 0;         // driving traffic's frames in the stretch
    long outer_frames = 0;   // of those, nearest the closed lane (moving off it)
    long steered = 0;        // frames with waypoints to steer for
    long steered_closed = 0; // of those, steering for the closed lane
    int recycled = 0;        // cars the recycling put into the stretch
    int recycled_outer = 0, recycled_lane_counts[5] = {};
    int last_chunk[TRAFFIC_TABLE_SIZE];
    t_lanes_watch()
    {
        for (int& c : last_chunk)
            c = -1;
    }

    void frame()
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
            const bool outer = m.m_obstacle_waypoint == outer_lane(k, side);
            if (moved)
            {
                ++recycled;
                recycled_outer += outer;
                const int count = AI_States[m.m_ai_state].m_lane_count;
                ++recycled_lane_counts[count >= 1 && count <= 4 ? count : 0];
            }
            if (e.m_state != 0) continue;
            ++frames;
            outer_frames += outer;
            // Where the car steers for: the next two waypoints it may drive.
            int w1 = -1, w2 = -1;
            if (!ai_nwtrf_look_ahead(i, w1, w2)) continue;
            ++steered;
            steered_closed += on_outer_lane(w1, side) || on_outer_lane(w2, side);
        }
    }
};

class RaceLanes : public TempDirTest, public testing::WithParamInterface<t_lanes_case>
{
};

TEST_P(RaceLanes, TheOncomingTrafficKeepsToTheOneLaneOfTheStretch)
{
    const t_lanes_case c = GetParam();
    race_run::in_own_process(
        [&]
        {
            race_run::copy_demo();
            plat::profile_write_string("helpdesk", "DEBUGON", "0", "varno.ini");
            plat::profile_write_string("PROGRAM", "RESOLUTION", "5", "varno.ini");
            plat::profile_write_string("SOUND", "ON", "0", "varno.ini");
            plat::profile_write_string("OPTIONS", "Police", "0", "game.ini");
            plat::profile_write_string("OPTIONS", "traffic", "1", "game.ini");
            plat::profile_write_string("ETAPPE", "ETAPPE", std::to_string(c.etappe).c_str(),
                                       "game.ini");
            plat::profile_write_string("ETAPPE", "DIRECTION", std::to_string(c.direction).c_str(),
                                       "game.ini");
            t_lanes_watch watch;
            watch.side = c.oncoming_side;
            race_driver::Driver driver(k_frame_ms, 90);
            driver.side = 1 - c.oncoming_side;
            race_run::run(
                k_most_flips, 1,
                [&]
                {
                    if (!g_game_running || main_objects.m_state != 1) return;
                    driver.frame();
                    watch.frame();
                    if (g_laps_done >= 3) race_run::close_game();
                },
                k_frame_ms, false);
            std::printf("%s: %ld traffic frames in the stretch, %ld nearest the closed lane, %ld "
                        "steering, %ld of them for the closed lane; %d cars "
                        "recycled into it, %d onto the closed lane, lane counts 1: %d, 2: %d, "
                        "other: %d; player laps %d\n",
                        c.name, watch.frames, watch.outer_frames, watch.steered,
                        watch.steered_closed, watch.recycled, watch.recycled_outer,
                        watch.recycled_lane_counts[1], watch.recycled_lane_counts[2],
                        watch.recycled - watch.recycled_lane_counts[1] -
                            watch.recycled_lane_counts[2],
                        g_laps_done);
            EXPECT_GT(watch.frames, 100) << "the oncoming traffic came through the stretch";
            EXPECT_GT(watch.steered, watch.frames / 2);
            EXPECT_EQ(watch.steered_closed, 0);
            ASSERT_GE(watch.recycled, 1) << "the recycling put cars into the stretch";
            EXPECT_EQ(watch.recycled_outer, 0);
            EXPECT_EQ(watch.recycled_lane_counts[1], watch.recycled) << "one lane counted";
        });
}

INSTANTIATE_TEST_SUITE_P(Tracks, RaceLanes, testing::ValuesIn(k_cases),
                         [](const testing::TestParamInfo<t_lanes_case>& i)
                         { return std::string(i.param.name); });
} // namespace
