// The path types on the demo stage, set up by init_game as in a race: each
// mover started by its chunk rides its spline one step per frame, faces its
// way, and stops at its end chunk; the fly-by flies its camera and starts the
// count-down; the police route and the joining car are handed to their
// drivers.
#include "engine/cam_main.h"
#include "engine/rceng_main.h"
#include "engine/rd_main.h"
#include "game/ai_cops_chase.h"
#include "game/ai_fsm.h"
#include "game/ai_traffic.h"
#include "game/car_cops.h"
#include "game/ai_trfdrv.h"
#include "game/cm_main.h"
#include "game/ev_main.h"
#include "game/pth_cam.h"
#include "game/pth_main.h"
#include "game/pth_spline.h"
#include "game/tr_main.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/clock.h"
#include "tests/game/race_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
constexpr float k_dt = 1.0f / 60;

class PathTypes : public RaceTest
{
  protected:
    static int slot_of(int path)
    {
        for (int s = 0; s < PATH_ACTIVE_SLOTS; ++s)
            if (g_active_paths[s].m_in_use && g_active_paths[s].m_state.m_path == path) return s;
        return -1;
    }
    static int path_of_type(int type)
    {
        for (int i = 0; i < g_paths_available; ++i)
            if (g_paths[i].m_type == type) return i;
        return -1;
    }
    // The player reaches `chunk`: the paths that start there start.
    static void enter(int chunk)
    {
        g_player_chunk = chunk;
        pth_handle_activation();
    }
    static c_3dobject& body_of(int object) { return _d3d_objects[main_objects[object].m_object3d]; }
};

int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Forward is the 3D object's local z: its world row 2.
D3DVECTOR forward(const c_3dobject& o)
{
    return {o.m_world._31, o.m_world._32, o.m_world._33};
}

float distance_xz(const D3DVECTOR& a, const t_path_point& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Every mover of the demo: on at its start, on its spline step by step,
// nose first, and off at its end chunk (the traffic route starts again).
TEST_F(PathTypes, EveryMoverRidesItsSplineAndStopsAtItsEndChunk)
{
    race_run::in_own_process(
        [&]
        {
            start_race();
            g_timer.m_elapsed = k_dt;
            for (int type : {3, 4, 5, 6, 7})
            {
                SCOPED_TRACE("type " + std::to_string(type));
                const int path = path_of_type(type);
                ASSERT_GE(path, 0);
                const t_path& p = g_paths[path];
                const int object = p.m_object;
                ASSERT_GE(object, 0);
                if (slot_of(path) < 0)
                {
                    EXPECT_EQ(main_objects[object].m_active, 0); // parked until started
                    enter(p.m_activation_chunk);
                }
                const int slot = slot_of(path);
                ASSERT_GE(slot, 0);
                t_path_state& s = g_active_paths[slot].m_state;
                EXPECT_EQ(main_objects[object].m_active, 1);
                EXPECT_EQ(s.m_respawn, type == 5 || type == 6 ? 1 : 0);
                s.m_step = 0;
                s.m_step_count = static_cast<int>(p.m_time * 0.001f / k_dt);
                pth_round_step_count(s);
                const int n = s.m_step_count;
                // The traffic route's car is placed while the step after it is still
                // on the route.
                const int placed = type == 6 ? n - 3 : n - 2;
                for (int k = 0; k < n - 2; ++k)
                {
                    pth_handle_active();
                    if (k >= placed) continue;
                    const D3DVECTOR at = pth_get_position(path, n, k, 0.5f, 0);
                    const D3DVECTOR next = pth_get_position(path, n, k + 1, 0.5f, 0);
                    const D3DVECTOR& pos = body_of(object).m_position;
                    ASSERT_NEAR(pos.x, at.x, 0.01f) << k;
                    ASSERT_NEAR(pos.y, at.y, 0.01f) << k;
                    ASSERT_NEAR(pos.z, at.z, 0.01f) << k;
                    const D3DVECTOR f = forward(body_of(object));
                    const float dx = next.x - at.x, dz = next.z - at.z, l = std::hypot(dx, dz);
                    if (type != 3 && l > 0.5f)
                    {
                        ASSERT_GT((f.x * dx + f.z * dz) / l, 0.9f) << k;
                    }
                }
                if (type == 6)
                {
                    // A new pass of 5 to 9 seconds from the start again.
                    EXPECT_EQ(s.m_step, 0);
                    EXPECT_GE(s.m_step_count, static_cast<int>(5 / k_dt) - 6);
                    EXPECT_LE(s.m_step_count, static_cast<int>(9 / k_dt));
                    continue;
                }
                EXPECT_EQ(s.m_step, n - 2);
                // From two steps before the end the mover stays.
                const D3DVECTOR held = body_of(object).m_position;
                pth_handle_active();
                EXPECT_EQ(body_of(object).m_position.x, held.x);
                ASSERT_NE(p.m_end_chunk, 0);
                enter(p.m_end_chunk);
                pth_handle_active();
                EXPECT_LT(slot_of(path), 0);
                EXPECT_EQ(main_objects[object].m_active, 0);
            }
        });
}

// The helicopter's rotors turn while it flies.
TEST_F(PathTypes, TheHelicopterTurnsItsRotors)
{
    race_run::in_own_process(
        [&]
        {
            start_race();
            g_timer.m_elapsed = k_dt;
            const int path = path_of_type(5);
            ASSERT_GE(path, 0);
            if (slot_of(path) < 0) enter(g_paths[path].m_activation_chunk);
            const int object = g_paths[path].m_object;
            ASSERT_EQ(main_objects[object].m_sub_object_count, 2);
            const float rotor = _d3d_objects[rceng_get_sub_object(object, 0)].m_rotation[1];
            const float tail = _d3d_objects[rceng_get_sub_object(object, 1)].m_rotation[0];
            pth_handle_active();
            EXPECT_EQ(std::fmod(rotor + 512, table_entries_float),
                      _d3d_objects[rceng_get_sub_object(object, 0)].m_rotation[1]);
            EXPECT_EQ(std::fmod(tail + 512, table_entries_float),
                      _d3d_objects[rceng_get_sub_object(object, 1)].m_rotation[0]);
        });
}

// The race start began the fly-by: the camera of slot 6 waits a second of
// the game clock at the first point, flies, glides behind the car and then
// the count-down starts.
TEST_F(PathTypes, TheFlyByFliesItsCameraAndThenStartsTheCountDown)
{
    race_run::in_own_process(
        [&]
        {
            start_race();
            const int path = path_of_type(1);
            ASSERT_GE(path, 0);
            EXPECT_EQ(g_active_camera_slot, CAM_ANY);
            EXPECT_EQ(game_action_busy(GA_COUNT_DOWN), 0);
            // Started again at 0.05 s a frame: 3 s and the added second make 80 steps.
            for (t_active_path& a : g_active_paths)
                a.m_in_use = 0;
            g_paths[path].m_time = 3000;
            g_timer.m_elapsed = 0.05f;
            g_game_state = 1;
            ASSERT_EQ(pth_camera_activate(path), 1);
            g_game_state = 0;
            EXPECT_EQ(g_paths[path].m_time, 4000);
            const int slot = slot_of(path);
            ASSERT_GE(slot, 0);
            const t_path_state& s = g_active_paths[slot].m_state;
            EXPECT_EQ(s.m_step_count, 80 - 80 % (g_paths[path].m_point_count - 1));
            const c_camera& cam = cameras[g_camera_slots[CAM_ANY]];
            const D3DVECTOR first = pth_get_position(path, s.m_step_count, 0, 0.5f, 0);
            EXPECT_NEAR(cam.m_position.x, first.x, 0.01f);
            EXPECT_NEAR(cam.m_position.z, first.z, 0.01f);
            EXPECT_EQ(cam.m_target_lock_object, main_objects[g_player_object].m_object3d);
            pth_handle_active();
            EXPECT_EQ(g_fly_by_phase, 0);
            plat::clock_advance(1000);
            pth_handle_active();
            EXPECT_EQ(g_fly_by_phase, 1);
            for (int k = 0; k < s.m_step_count - 3; ++k)
            {
                pth_handle_active();
                const D3DVECTOR at = pth_get_position(path, s.m_step_count, k, 0.5f, 0);
                ASSERT_NEAR(cam.m_position.x, at.x, 0.01f) << k;
                ASSERT_NEAR(cam.m_position.y, at.y, 0.01f) << k;
            }
            pth_handle_active();
            EXPECT_EQ(g_fly_by_phase, 2); // two steps before the end
            int frames = 0;
            while (slot_of(path) >= 0 && frames < 200)
            {
                pth_handle_active();
                ++frames;
            }
            EXPECT_LT(frames, 200);
            EXPECT_EQ(game_action_busy(GA_COUNT_DOWN), 1);
        });
}

// The route's police car rides its points in state 19, then drives on in
// state 3 (type 2) or hunts the player in state 14 (type 8); started again
// while it drives, it is not placed again.
class PoliceRoute : public PathTypes, public testing::WithParamInterface<int>
{
};

TEST_P(PoliceRoute, TheCarRidesItsPointsAndDrivesOn)
{
    race_run::in_own_process(
        [&]
        {
            start_race();
            g_ai_frozen = 0;
            g_timer.m_elapsed = k_dt;
            const int path = path_of_type(2);
            ASSERT_GE(path, 0);
            // Both types share their functions; only the end of the route differs.
            g_paths[path].m_type = GetParam();
            const t_path& p = g_paths[path];
            g_laps_done = p.m_lap - 1;
            enter(p.m_activation_chunk);
            EXPECT_EQ(p.m_activation_count, 1);
            const int cop = p.m_object;
            const int row = ai_fsm_find_row(cop);
            ASSERT_GE(row, 0);
            EXPECT_EQ(g_fsm_table[row].m_state, AI_STATE_FOLLOW_PATH);
            EXPECT_EQ(main_objects[cop].m_object_handler, ai_cop_handler);
            EXPECT_LT(distance_xz(body_of(cop).m_position, p.m_points[0]), 1.0f);
            int frames = 0;
            while (g_fsm_table[row].m_state == AI_STATE_FOLLOW_PATH && frames < 60 * 30)
            {
                rceng_handle_objects(main_objects[cop].m_chunk, 20, g_player_object);
                ++frames;
            }
            EXPECT_EQ(g_fsm_table[row].m_state,
                      GetParam() == 8 ? AI_STATE_SCAN_PURSUIT : AI_STATE_PATH_COP_DRIVE)
                << frames;
            EXPECT_LT(distance_xz(body_of(cop).m_position, p.m_points[p.m_point_count - 1]),
                      150.0f);
            // A new lap and the same chunk: counted as started, the car drives on.
            const D3DVECTOR at = body_of(cop).m_position;
            ++g_laps_done;
            enter(p.m_activation_chunk + 1);
            enter(p.m_activation_chunk);
            g_laps_done = 0;
            EXPECT_EQ(ai_fsm_find_row(cop), row);
            EXPECT_EQ(body_of(cop).m_position.x, at.x);
        });
}

INSTANTIATE_TEST_SUITE_P(Types, PoliceRoute, testing::Values(2, 8));

// With every police row busy the route's car cannot be driven: it stays
// parked, without its siren, and the path counts as not started, so that it
// can start once a row is free. The tries at each entry into the chunk say
// so once.
TEST_F(PathTypes, ARoutePoliceCarWithoutAFreeRowStaysParked)
{
    race_run::in_own_process(
        [&]
        {
            start_race();
            g_timer.m_elapsed = k_dt;
            const int path = path_of_type(2);
            ASSERT_GE(path, 0);
            const t_path& p = g_paths[path];
            g_laps_done = p.m_lap - 1;
            for (int r = FSM_FIRST_POLICE_ROW; r < FSM_ROWS; ++r)
                g_fsm_table[r].m_object = g_player_object; // busy
            const int sirens = g_siren_count;
            set_log_output(0, 1);
            // In and out of the chunk, as a car on its edge goes.
            for (int again = 0; again < 3; ++again)
            {
                enter(0); // no path starts there
                enter(p.m_activation_chunk);
            }
            set_log_output(0, 0);
            std::ifstream in("debug.txt");
            const std::string log((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
            EXPECT_EQ(count_of(log, "Handling init_cop_path_type\n"), 1) << log;
            EXPECT_EQ(count_of(log, "No free police row for the path police car"), 1) << log;
            const int cop = p.m_object;
            EXPECT_EQ(p.m_activation_count, 0);
            EXPECT_EQ(main_objects[cop].m_active, 0);
            EXPECT_NE(main_objects[cop].m_object_handler, ai_cop_handler);
            EXPECT_EQ(g_siren_count, sirens);
            EXPECT_LT(ai_fsm_find_row(cop), 0);
            for (int r = FSM_FIRST_POLICE_ROW; r < FSM_ROWS; ++r)
                g_fsm_table[r].m_object = -1;
            g_laps_done = 0;
        });
}

// The path's car goes to the traffic driver once (type 9 to wait and drive
// its route, type 10 to join the traffic from it); while it drives, a new
// lap's start gives it no second traffic entry.
class TrafficCarPath : public PathTypes, public testing::WithParamInterface<int>
{
};

TEST_P(TrafficCarPath, TheCarIsHandedToTheTrafficOnce)
{
    race_run::in_own_process(
        [&]
        {
            start_race();
            g_timer.m_elapsed = k_dt;
            const int path = path_of_type(10);
            ASSERT_GE(path, 0);
            // Both types make their car alike; only the start differs.
            const int type = GetParam();
            g_paths[path].m_type = type;
            const t_path& p = g_paths[path];
            enter(p.m_activation_chunk);
            const int car = p.m_object;
            const int entry = ai_nwtrf_traffic_index(car);
            ASSERT_GE(entry, 0);
            EXPECT_EQ(g_traffic_table[entry].m_path, path);
            EXPECT_EQ(g_traffic_table[entry].m_state,
                      type == 9 ? TRF_STATE_PATH_WAIT : TRF_STATE_PATH_JOIN);
            if (type == 10)
            {
                EXPECT_EQ(main_objects[car].m_side, -1);
            }
            EXPECT_EQ(main_objects[car].m_active, 1);
            EXPECT_LT(distance_xz(body_of(car).m_position, p.m_points[0]), 1.0f);
            EXPECT_EQ(main_objects[car].m_chunk,
                      g_road.find_chunk(g_player_chunk, p.m_points[0].x, p.m_points[0].y,
                                        p.m_points[0].z));
            ++g_laps_done;
            enter(p.m_activation_chunk + 1);
            enter(p.m_activation_chunk);
            g_laps_done = 0;
            EXPECT_EQ(p.m_activation_count, 1);
            int entries = 0;
            for (const t_traffic_entry& e : g_traffic_table)
                entries += e.m_object == car ? 1 : 0;
            EXPECT_EQ(entries, 1);
        });
}

INSTANTIATE_TEST_SUITE_P(Types, TrafficCarPath, testing::Values(9, 10));

// --- activation by chunk and lap, on a path file of the test's own ---------

void put(std::string& out, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}

struct t_test_path
{
    int chunk, type, lap;
    std::vector<D3DVECTOR> points;
};

std::string path_file(const std::vector<t_test_path>& paths)
{
    std::string s;
    put(s, -1);
    put(s, static_cast<std::int32_t>(paths.size()));
    for (const t_test_path& p : paths)
    {
        for (int v : {p.chunk, 0, p.type, p.lap, 2000, static_cast<int>(p.points.size())})
            put(s, v);
        for (const D3DVECTOR& q : p.points)
        {
            put(s, 0);
            for (float f : {q.x, q.y, q.z})
            {
                std::int32_t v;
                std::memcpy(&v, &f, sizeof v);
                put(s, v);
            }
        }
    }
    return s;
}

// Objects (type 3) starting at `chunk` on `lap`, two points each.
std::string object_paths(const std::vector<std::pair<int, int>>& chunk_lap)
{
    std::vector<t_test_path> paths;
    for (auto [chunk, lap] : chunk_lap)
        paths.push_back({chunk, 3, lap, {{0, 0, 0}, {10, 0, 0}}});
    return path_file(paths);
}

// A route that stands still for a while gives no direction: the movers keep
// the one they had instead of turning into NaN.
TEST_F(PathTypes, AStepOfNoLengthKeepsTheMoversDirection)
{
    race_run::in_own_process(
        [&]
        {
            const D3DVECTOR p{100, 50, 100}, q{400, 50, 100};
            std::vector<t_test_path> paths;
            for (int type : {5, 6, 7})
                paths.push_back({5, type, 0, {p, p, p, q}});
            write_file("etappe0.pth", path_file(paths));
            start_race();
            g_timer.m_elapsed = k_dt;
            enter(5);
            // 2 s at 60 frames a second: 40 steps on each of the three segments;
            // the first stands still.
            for (int k = 0; k < 30; ++k)
                pth_handle_active();
            for (int i = 0; i < 3; ++i)
            {
                SCOPED_TRACE("type " + std::to_string(g_paths[i].m_type));
                const c_3dobject& o = body_of(g_paths[i].m_object);
                EXPECT_EQ(o.m_position.x, p.x);
                const D3DVECTOR f = forward(o);
                EXPECT_TRUE(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z));
                EXPECT_NEAR(f.z, 1.0f, 1e-5f); // as the mover was made
            }
        });
}

TEST_F(PathTypes, PathsStartOncePerLapAtTheirChunk)
{
    race_run::in_own_process(
        [&]
        {
            const int start = 1; // the player's grid chunk on the demo stage
            std::vector<std::pair<int, int>> paths = {{start, 0}, {20, 2}, {0, 0}, {30, 0}};
            for (int i = 0; i < 11; ++i)
                paths.push_back({40, 0});
            write_file("etappe0.pth", object_paths(paths));
            start_race();
            g_timer.m_elapsed = k_dt;
            // The race's first frame: the player on the grid.
            g_player_chunk = start;
            pth_handle_activation();
            EXPECT_EQ(g_paths[0].m_activation_count, 1);
            EXPECT_GE(slot_of(0), 0);
            enter(20); // lap 2 only
            EXPECT_EQ(g_paths[1].m_activation_count, 0);
            enter(0); // chunk 0 starts nothing
            EXPECT_EQ(g_paths[2].m_activation_count, 0);
            enter(30);
            enter(31);
            enter(30); // twice in one lap: once
            EXPECT_EQ(g_paths[3].m_activation_count, 1);
            EXPECT_EQ(slot_of(3), 1);
            // Ten slots: two taken, eight more movers; the others still count as started.
            enter(40);
            int running = 0;
            for (const t_active_path& a : g_active_paths)
                running += a.m_in_use;
            EXPECT_EQ(running, PATH_ACTIVE_SLOTS);
            for (int i = 4; i < 15; ++i)
                EXPECT_EQ(g_paths[i].m_activation_count, 1) << i;
            EXPECT_LT(slot_of(14), 0);
            // The second lap: counts cleared, lap 2's path starts, once.
            g_laps_done = 1;
            enter(20);
            enter(21);
            enter(20);
            EXPECT_EQ(g_paths[1].m_activation_count, 1);
            EXPECT_EQ(g_paths[3].m_activation_count, 0);
            g_laps_done = 0;
        });
}
} // namespace
