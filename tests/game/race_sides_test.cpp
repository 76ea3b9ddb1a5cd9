// Whole races of three laps on every driving side the game offers, with the
// six racers, the road traffic and the police: game.ini [ETAPPE] DIRECTION 1
// and british 1 drive on the left lists of the chunks, which only the demo's
// mirrored circuit (track 1) has running with the chunk order; both together
// drive on the right lists again, on the demo circuit (track 0), as does
// the police car that [PLAYER] copland 1 gives the player. A test-side driver
// keeps the player's car under the speed limit on the driving side's middle
// lane and brings it home. A process runs the game only once, so each race
// runs in a child process of its own, in its own folder, and sends back what
// it saw through a pipe; the child's exit code is the game's.
#include "race_driver.h"
#include "race_run.h"
#include "engine/obj_main.h"
#include "engine/obj_phys.h"
#include "engine/rceng_main.h"
#include "engine/rd_drmap.h"
#include "game/ai_fsm.h"
#include "game/ai_race.h"
#include "game/ai_traffic.h"
#include "game/car_data.h"
#include "game/car_list.h"
#include "game/ev_arrest.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/plr_state.h"
#include "game/tr_main.h"
#include "platform/core/process.h"
#include "platform/core/profile.h"
#include "tests/common/child_result.h"
#include "tests/common/temp_dir.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr double k_frame_ms = 40.0;
constexpr long k_most_frames = static_cast<long>(900 * 1000 / k_frame_ms);
constexpr int VK_RETURN = 13;

struct t_side_case
{
    const char* name;
    int etappe, direction, british, copland;
};

const t_side_case k_cases[] = {
    {"OtherDirection", 1, 1, 0, 0},
    {"LeftHandTraffic", 1, 0, 1, 0},
    {"OtherDirectionWithLeftHandTraffic", 0, 1, 1, 0},
    {"PoliceCarForThePlayer", 0, 0, 0, 1},
};

void PrintTo(const t_side_case& c, std::ostream* out)
{
    *out << c.name;
}

struct t_side_result
{
    int ok = 0;
    int laps = 0, finished = 0, exit_code = -1;
    int player_side = -1, player_model = -1, cop_model = -1;
    long frames_forward = 0;   // frames driven along the road at speed
    long wrong_way_frames = 0; // of those, frames the game calls the wrong way
    int racers = 0, police = 0, traffic_seen = 0;
    long traffic_frames = 0, traffic_against_lane = 0; // traffic on its lanes, and against them
    int times_caught = 0;
    int end_state = -1, damage = -1;
    // At a fatal error: the collision in hand, its kind and the cars' kinds.
    int fatal_collision_kind = -1, fatal_kinds[2] = {-1, -1}, fatal_chunk = -1;
    float fatal_time_s = 0;
};

// What the child has seen so far, sent to the parent once: when the race
// ends, or from the exit hook when the game stops itself with a fatal error.
t_side_result g_seen;
int g_report_fd = -1;

int kind_of(int object)
{
    for (const t_car_list_entry& e : g_car_list)
        if (e.used && e.object == object) return e.kind;
    return 0;
}

void report(int exit_code)
{
    if (g_report_fd < 0) return;
    g_seen.exit_code = exit_code;
    g_seen.ok = 1;
    const ssize_t written = write(g_report_fd, &g_seen, sizeof g_seen);
    close(g_report_fd);
    g_report_fd = -1;
    _exit(written == static_cast<ssize_t>(sizeof g_seen) ? exit_code : 100);
}

// The unit direction of chunk c's lane links on the driving side: from the
// waypoint of lane 0 to its next one.
D3DVECTOR lane_direction(int chunk, int side)
{
    const int w = rceng_get_waypoint_index(chunk, 0, side);
    const D3DVECTOR d = vector_subtract(g_driver_map[g_driver_map[w].m_next].m_position,
                                        g_driver_map[w].m_position);
    const float l = std::sqrt(d.x * d.x + d.z * d.z);
    return {d.x / l, 0, d.z / l};
}

float forward_dot(int object, const D3DVECTOR& d)
{
    const D3DMATRIX& m = _d3d_objects[main_objects[object].m_object3d].m_world;
    return d.x * m._31 + d.z * m._33;
}

// Traffic cars that drive (state 0, at speed) on the lanes of their side:
// each frame counts, and those whose heading runs against their lane.
void watch_traffic(t_side_result& out, bool seen[TRAFFIC_TABLE_SIZE])
{
    for (int i = 0; i < TRAFFIC_TABLE_SIZE; ++i)
    {
        const t_traffic_entry& t = g_traffic_table[i];
        if (t.m_object < 0 || t.m_side < 0) continue;
        const c_obj_main& m = main_objects[t.m_object];
        if (!m.m_active) continue;
        if (!seen[i]) seen[i] = true, ++out.traffic_seen;
        if (t.m_state != 0 || std::fabs(m.m_velocity[2]) < 3) continue;
        const c_waypoint& w = g_driver_map[m.m_obstacle_waypoint];
        if (w.m_next < 0) continue;
        D3DVECTOR d = vector_subtract(g_driver_map[w.m_next].m_position, w.m_position);
        const float l = std::sqrt(d.x * d.x + d.z * d.z);
        d = {d.x / l, 0, d.z / l};
        ++out.traffic_frames;
        out.traffic_against_lane += forward_dot(t.m_object, d) < 0;
    }
}

int count_kind(int kind)
{
    int n = 0;
    for (const t_car_list_entry& e : g_car_list)
        n += e.used && e.kind == kind;
    return n;
}

// One whole race in this (child) process; what it sees goes into g_seen.
int run_race(const t_side_case& c, std::uint32_t seed)
{
    race_run::copy_demo();
    plat::profile_write_string("helpdesk", "DEBUGON", "0", "varno.ini");
    plat::profile_write_string("PROGRAM", "RESOLUTION", "5", "varno.ini");
    plat::profile_write_string("SOUND", "ON", "0", "varno.ini");
    plat::profile_write_string("ETAPPE", "ETAPPE", std::to_string(c.etappe).c_str(), "game.ini");
    plat::profile_write_string("ETAPPE", "DIRECTION", std::to_string(c.direction).c_str(),
                               "game.ini");
    plat::profile_write_string("ETAPPE", "british", std::to_string(c.british).c_str(), "game.ini");
    plat::profile_write_string("PLAYER", "copland", std::to_string(c.copland).c_str(), "game.ini");
    t_side_result& out = g_seen;
    out.player_side = (c.direction == 0) != (c.british == 1) ? 1 : 0;
    race_driver::Driver driver(k_frame_ms, 65);
    race_driver::PinnedWatch pinned(k_frame_ms);
    driver.side = out.player_side;
    pinned.side = out.player_side;
    bool seen_finish = false, traffic_seen[TRAFFIC_TABLE_SIZE] = {};
    return race_run::run(
        k_most_frames, seed,
        [&]
        {
            if (!g_game_running || main_objects.m_state != 1 || g_player_object < 0) return;
            if (out.racers == 0)
            {
                for (const t_racer_info& r : g_racers)
                    out.racers += r.m_object >= 0;
                out.police = count_kind(CAR_KIND_POLICE);
                out.player_model = g_player_car;
                out.cop_model = vehicle_data_find(g_vehicle_data, "COP");
            }
            out.fatal_time_s = static_cast<float>(plat::now_ms() / 1000);
            out.fatal_chunk = main_objects[g_player_object].m_chunk;
            if (g_game_state == 0)
            {
                watch_traffic(out, traffic_seen);
                const int car = g_player_object;
                const int chunk = main_objects[car].m_chunk;
                const float along = forward_dot(car, lane_direction(chunk, out.player_side));
                if (g_player_speed > 10 && along > 0.7f)
                {
                    ++out.frames_forward;
                    out.wrong_way_frames += !car_is_driving_forward(car);
                }
            }
            if (g_game_state == 3 && !seen_finish)
            {
                seen_finish = true;
                const double now = plat::now_ms();
                race_run::current_backend()->press_at(now + 2000, VK_RETURN, true);
                race_run::current_backend()->press_at(now + 2100, VK_RETURN, false);
            }
            out.laps = g_laps_done;
            out.finished = g_player_finished;
            // Under the limit, so that no police car takes up a chase.
            driver.max_kmh = std::min(65, g_speed_limit - 8);
            pinned.frame(driver);
            driver.frame();
        },
        k_frame_ms, false);
}

// The race run in a child process in its own folder; ok 0 when the child
// died before it could report.
t_side_result race_in_child(const t_side_case& c, std::uint32_t seed, int& status)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        const std::filesystem::path dir = std::string(c.name) + std::to_string(seed);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        g_report_fd = fds[1];
        plat::set_exit_hook(
            [](int code)
            {
                g_seen.fatal_collision_kind = g_collision.m_kind;
                g_seen.fatal_kinds[0] = kind_of(g_collision.m_object1);
                g_seen.fatal_kinds[1] = kind_of(g_collision.m_object2);
                report(code);
            });
        report(run_race(c, seed));
    }
    close(fds[1]);
    return result_from_child<t_side_result>(fds[0], pid, status);
}

class RaceSides : public TempDirTest,
                  public ::testing::WithParamInterface<std::tuple<t_side_case, int>>
{
  protected:
    t_side_result race()
    {
        const auto& [c, seed] = GetParam();
        int status = -1;
        const t_side_result r = race_in_child(c, static_cast<std::uint32_t>(seed), status);
        EXPECT_TRUE(r.ok) << "no report from the race, status " << status;
        std::printf("%s seed %d: exit %d, laps %d, forward %ld frames (wrong way %ld), racers %d, "
                    "police %d, traffic %d cars, %ld of %ld frames against the lane, caught %d\n",
                    c.name, seed, r.exit_code, r.laps, r.frames_forward, r.wrong_way_frames,
                    r.racers, r.police, r.traffic_seen, r.traffic_against_lane, r.traffic_frames,
                    r.times_caught);
        if (r.exit_code != 0)
            std::printf("  ended at %.0f s on chunk %d, collision kind %d of car kinds %d and %d\n",
                        r.fatal_time_s, r.fatal_chunk, r.fatal_collision_kind, r.fatal_kinds[0],
                        r.fatal_kinds[1]);
        return r;
    }
};

// Three laps brought home and a clean exit, and what the stage decides: the
// player's car is never told it drives the wrong way while it drives with
// its lanes, the traffic drives with the lanes of its side, the field is
// there.
TEST_P(RaceSides, ThreeLapsWithRacersTrafficAndPolice)
{
    race_run::in_own_process(
        [&]
        {
            const t_side_result r = race();
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(r.laps, 3);
            EXPECT_EQ(r.finished, 1);
            EXPECT_EQ(r.racers, RACER_COUNT);
            EXPECT_GE(r.police, 3) << "the stage's police cars";
            EXPECT_GE(r.traffic_seen, 4);
            EXPECT_GT(r.frames_forward, 1000);
            EXPECT_EQ(r.wrong_way_frames, 0);
            // A car turned by a collision may face against its lane for a while.
            EXPECT_GT(r.traffic_frames, 1000);
            EXPECT_LT(r.traffic_against_lane * 25, r.traffic_frames);
            if (std::get<0>(GetParam()).copland)
            {
                EXPECT_GE(r.cop_model, 0);
                EXPECT_EQ(r.player_model, r.cop_model);
            }
        });
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<t_side_case, int>>& info)
{
    return std::string(std::get<0>(info.param).name) + "Seed" +
           std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(EveryDrivingSide, RaceSides,
                         ::testing::Combine(::testing::ValuesIn(k_cases), ::testing::Range(1, 11)),
                         case_name);
} // namespace
