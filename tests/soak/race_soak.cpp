// A soak of whole races, for the figures a change of the drivers' rules is
// judged by: one race per run (a process runs the game only once), every
// car watched, and every stand of a car longer than a minute printed. A car
// stands while it stays within 3 units (30 cm) of where it stopped; parked
// and switched-off traffic and finished racers are not counted.
//
//   race_soak SEED PLAYER [key=value ...]
//
// PLAYER: "stand" never drives, "up" holds UP from 1 s, "driver" is the
// tests' driver with its going-round. The settings: frames (36000),
// frame_ms (16.667), etappe, direction, british, laps, log (0/1).
// One line "race ..." sums the race up; "stand ..." lines list the stands.
#include "tests/game/race_driver.h"
#include "tests/game/race_run.h"
#include "game/ai_fsm.h"
#include "game/ai_race.h"
#include "game/ai_traffic.h"
#include "game/ai_trfdrv.h"
#include "game/ai_map.h"
#include "game/car_list.h"
#include "game/gm_settings.h"
#include "game/plr_state.h"
#include "game/tr_main.h"
#include "engine/rd_drmap.h"
#include "libraries/dx3d/mesh.h"
#include "platform/core/profile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace
{
constexpr double k_stand_ms = 60000;
constexpr float k_stand_reach = 3;

// One car's open stand, kept in g_watch by object number. chunk and state are taken when the stand
// begins, so a printed line tells where and how the car stopped; kind is renewed with each look at
// the car.
struct t_watch
{
    // Where the stand began, not the last position: slow creeping adds up against this point and
    // ends the stand at 3 units.
    float x = 0, z = 0;
    double since_ms = -1; // start of the stand, -1 none
    int chunk = -1, state = -1, kind = 0;
    bool reported = false;
};

// The key=value arguments as text, filled in main before run reads them.
std::map<std::string, std::string> g_set;
std::map<int, t_watch> g_watch;
// The longest stand of traffic and racers, kept even below a minute, so it can be above 0 while
// g_stands is 0.
double g_longest_ms = 0;
int g_longest_car = -1, g_stands = 0, g_traffic_stands = 0, g_racer_stands = 0;
int g_player_stands = 0;
double g_player_longest_ms = 0;

// The fallback serves only a missing key. A value that is no number reads as 0: "frames=abc" gives
// 0, not 36000.
double setting(const char* key, double fallback)
{
    const auto i = g_set.find(key);
    return i == g_set.end() ? fallback : std::atof(i->second.c_str());
}

// Whether a car takes part in the watch this frame, and its state.
bool watched(const t_car_list_entry& e, int& state)
{
    // Stays -1 for a car without a row in either table.
    state = -1;
    if (e.kind == CAR_KIND_TRAFFIC)
    {
        const int t = ai_nwtrf_traffic_index(e.object);
        // Without a traffic index there is no row of g_traffic_table to read, so the car is left
        // out.
        if (t < 0) return false;
        state = g_traffic_table[t].m_state;
        return state != 2 && main_objects[e.object].m_active;
    }
    for (int r = 0; r < FSM_ROWS; ++r)
        if (g_fsm_table[r].m_object == e.object) state = g_fsm_table[r].m_state;
    if (e.kind == CAR_KIND_RACER) return state != AI_STATE_FINISHED;
    // Police cars are watched throughout, the player until the finish, and a car of some further
    // kind not at all.
    return e.kind == CAR_KIND_PLAYER ? !g_player_finished : e.kind == CAR_KIND_POLICE;
}

// Closes a stand: books its length, prints it when it passed a minute, and clears the start so
// that a second call does nothing. watch_cars calls it when a car moves off or leaves the watch,
// run calls it for what is open at the end.
void end_stand(int object, t_watch& w, double now)
{
    if (w.since_ms < 0) return;
    const double ms = now - w.since_ms;
    // Police stands enter neither maximum, yet a long one is still printed and counted in
    // g_stands, so that total can exceed traffic, racers and player together.
    if (w.kind == CAR_KIND_PLAYER)
        g_player_longest_ms = std::max(g_player_longest_ms, ms);
    else if (w.kind != CAR_KIND_POLICE && ms > g_longest_ms)
        g_longest_ms = ms, g_longest_car = object;
    if (ms > k_stand_ms)
    {
        ++g_stands;
        g_traffic_stands += w.kind == CAR_KIND_TRAFFIC;
        g_racer_stands += w.kind == CAR_KIND_RACER;
        g_player_stands += w.kind == CAR_KIND_PLAYER;
        std::printf("stand car=%d kind=%d state=%d chunk=%d from=%.1f for=%.1f\n", object, w.kind,
                    w.state, w.chunk, w.since_ms / 1000, ms / 1000);
    }
    w.since_ms = -1;
}

// Called once a frame with the soak's clock in ms. A driving car gets a new anchor whenever it is
// 3 units from the old one: at 1 unit a frame it is anchored at 0, passes 1 and 2, and is anchored
// again at 3, so its stands last only a few frames.
void watch_cars(double now)
{
    for (const t_car_list_entry& e : g_car_list)
    {
        if (!e.used || e.object < 0) continue;
        // The first sight of an object creates its entry with no stand open.
        t_watch& w = g_watch[e.object];
        w.kind = e.kind;
        int state = -1;
        if (!watched(e, state))
        {
            // A car that drops out ends its stand here; if it comes back, the time starts from
            // nothing.
            end_stand(e.object, w, now);
            continue;
        }
        const D3DVECTOR& p = _d3d_objects[main_objects[e.object].m_object3d].m_position;
        // Measured on the ground only; a change of height does not end a stand.
        if (w.since_ms >= 0 && std::hypot(p.x - w.x, p.z - w.z) < k_stand_reach) continue;
        // Must come before the anchor is overwritten, as it reads the old start, chunk and state.
        end_stand(e.object, w, now);
        w.x = p.x, w.z = p.z, w.since_ms = now;
        w.chunk = main_objects[e.object].m_chunk, w.state = state;
    }
}

// trace=OBJ: the car's driving figures once a second (from=S on).
void trace_car(int object, double now)
{
    const c_obj_main& m = main_objects[object];
    const D3DVECTOR& p = _d3d_objects[m.m_object3d].m_position;
    // Negative for a car that is not traffic, which leaves out the two traffic parts of the line.
    const int t = ai_nwtrf_traffic_index(object);
    std::printf("trace t=%.1f car=%d chunk=%d wp=%d pos=%.1f,%.1f head=%.0f v=%.2f,%.2f w=%.2f "
                "active=%d on_track=%d contact=%d",
                now / 1000, object, m.m_chunk, m.m_obstacle_waypoint, p.x, p.z,
                _d3d_objects[m.m_object3d].m_rotation[1], m.m_velocity[2], m.m_velocity[0],
                m.m_angular_velocity[1], m.m_active, m.m_on_track, m.m_in_contact);
    if (t >= 0)
    {
        int w1 = -1, w2 = -1;
        // ok is printed beside the two waypoints, so a failed look ahead can be told from a real
        // answer.
        const bool ok = ai_nwtrf_look_ahead(t, w1, w2);
        const c_waypoint& own = g_driver_map[m.m_obstacle_waypoint];
        std::printf(" ahead=%d:%d,%d links=%d,%d,%d type=%d nextclear=%d", ok, w1, w2, own.m_side_a,
                    own.m_next, own.m_side_b, own.m_type,
                    own.m_next >= 0 ? wmap_next_clear_for(object, own.m_next) : -1);
        // The waypoints to both sides and the next one, each with its type and the objects listed
        // on it with their forward speed. A negative link means there is no such neighbour.
        for (int n : {own.m_side_a, own.m_next, own.m_side_b})
        {
            if (n < 0) continue;
            const c_waypoint& nw = g_driver_map[n];
            std::printf(" [%d t%d:", n, nw.m_type);
            for (int i = 0; i < nw.m_obstacle_count; ++i)
            {
                const int o = nw.get_obstacle(i);
                if (o >= 0) std::printf(" %d(%.1f)", o, main_objects[o].m_velocity[2]);
            }
            std::printf("]");
        }
    }
    if (t >= 0)
        std::printf(" state=%d saved=%d timer=%.2f target=%.1f", g_traffic_table[t].m_state,
                    g_traffic_table[t].m_saved_state, g_traffic_table[t].m_timer,
                    g_traffic_table[t].m_target_speed);
    for (int r = 0; r < FSM_ROWS; ++r)
        if (g_fsm_table[r].m_object == object)
            std::printf(" row=%d state=%d", r, g_fsm_table[r].m_state);
    if (m.m_obstacle_waypoint >= 0)
    {
        const c_waypoint& w = g_driver_map[m.m_obstacle_waypoint];
        std::printf(" wpat=%.1f,%.1f list=", w.m_position.x, w.m_position.z);
        for (int i = 0; i < w.m_obstacle_count; ++i)
        {
            const int o = w.get_obstacle(i);
            if (o >= 0) std::printf("%d(%.1f) ", o, main_objects[o].m_velocity[2]);
        }
    }
    // Lists what is close enough to block the car: each used object with a mesh within 60 units,
    // which is 6 m at 3 units to 30 cm.
    for (int i = 0; i < main_objects.m_size; ++i)
    {
        if (i == object || !main_objects.get_used(i)) continue;
        const c_obj_main& o = main_objects[i];
        // Without a 3D object there is no position, and without a mesh no name or box to print.
        if (o.m_object3d < 0 || _d3d_objects[o.m_object3d].m_mesh < 0) continue;
        const D3DVECTOR& q = _d3d_objects[o.m_object3d].m_position;
        const float d = std::hypot(q.x - p.x, q.z - p.z);
        if (d < 60)
        {
            const c_3dobject& b = _d3d_objects[o.m_object3d];
            const c_mesh& mesh = _d3d_mesh_ptr[b.m_mesh];
            std::printf(" near=%d(%s d=%.1f at=%.1f,%.1f head=%.0f x=%.0f..%.0f z=%.0f..%.0f ph=%d "
                        "act=%d chunk=%d)",
                        i, mesh.m_name.m_text, d, q.x, q.z, b.m_rotation[1],
                        mesh.m_bbox.m_corners[0].x, mesh.m_bbox.m_corners[1].x,
                        mesh.m_bbox.m_corners[0].z, mesh.m_bbox.m_corners[4].z, o.m_physics_type,
                        o.m_active, o.m_chunk);
        }
    }
    std::printf("\n");
}

// The demo set to race on: RARA_SOAK_DEMO, or the build's own (which a
// build running beside the soak rewrites).
void copy_demo()
{
    const char* dir = std::getenv("RARA_SOAK_DEMO");
    race_run::copy_demo(dir ? std::filesystem::path(dir) : std::filesystem::path(RARA_DEMO_DIR));
}

// Writes the settings into the ini files first, since the game is started by race_run::run, then
// does all watching and driving in the per-frame callback. The game's result becomes the exit
// code.
int run(std::uint32_t seed, const std::string& player)
{
    copy_demo();
    plat::profile_write_string("helpdesk", "DEBUGON", setting("log", 0) ? "1" : "0", "varno.ini");
    plat::profile_write_string("SOUND", "ON", "0", "varno.ini");
    // Only keys given on the command line are written; the others keep what the ini file holds.
    for (const char* key : {"etappe", "direction", "british"})
        if (g_set.count(key))
            plat::profile_write_string("ETAPPE", key, g_set[key].c_str(), "game.ini");
    if (g_set.count("laps"))
        plat::profile_write_string("OPTIONS", "NRLAPS", g_set["laps"].c_str(), "game.ini");
    const double frame_ms = setting("frame_ms", 1000.0 / 60);
    // 36000 frames of 16.667 ms make ten minutes of game time.
    const long frames = static_cast<long>(setting("frames", 36000));
    // The side flips with either setting and flips back with both: direction=0 british=0 gives 1,
    // direction=1 alone or british=1 alone gives 0, and both at 1 give 1 again.
    const int side = (setting("direction", 0) == 0) != (setting("british", 0) == 1) ? 1 : 0;
    race_driver::Driver driver(frame_ms, 70);
    race_driver::PinnedWatch pinned(frame_ms);
    driver.side = pinned.side = side;
    double now = 0;
    const int result = race_run::run(
        frames, seed,
        [&]
        {
            // Counts frames, not real time, and runs before the early returns, so from, to and the
            // 1 s of "up" also include frames before the race.
            now += frame_ms;
            if (g_player_object < 0 || main_objects.m_state != 1) return;
            // While g_game_running is off no anchor is set or moved, but the clock goes on, so an
            // open stand keeps growing.
            if (g_game_running) watch_cars(now);
            static long frame = 0;
            // True in the first frame after each full 10 s, when the remainder is still below one
            // frame's length.
            if (g_set.count("field") && std::fmod(now, 10000) < frame_ms)
            {
                std::printf("field t=%.0f", now / 1000);
                for (int r = 0; r < RACER_COUNT; ++r)
                {
                    const int o = g_fsm_table[r].m_object;
                    // A row without an object has no figures to show.
                    if (o < 0) continue;
                    const c_obj_main& m = main_objects[o];
                    std::printf(" r%d:s%d c%d w%d l%d v%.1f", r, g_fsm_table[r].m_state, m.m_chunk,
                                m.m_obstacle_waypoint,
                                wmap_lane_of_waypoint(m.m_chunk, m.m_obstacle_waypoint),
                                m.m_velocity[2]);
                }
                std::printf("\n");
            }
            if (g_set.count("wps") && now >= setting("from", 0) * 1000 &&
                now <= setting("to", 1e9) * 1000 &&
                frame % static_cast<long>(setting("every", 60)) == 0)
                for (const char* c = g_set["wps"].c_str(); *c;)
                {
                    // strtol leaves end behind the number and the comma is stepped over, so
                    // "12,40" gives 12 and then 40. The list has to be numbers parted by single
                    // commas.
                    char* end = nullptr;
                    const int w = static_cast<int>(std::strtol(c, &end, 10));
                    const c_waypoint& p = g_driver_map[w];
                    std::printf("wp %d type=%d links=%d,%d,%d prev=%d at=%.1f,%.1f list=", w,
                                p.m_type, p.m_side_a, p.m_next, p.m_side_b, p.m_previous,
                                p.m_position.x, p.m_position.z);
                    for (int i = 0; i < p.m_obstacle_count; ++i)
                        if (p.get_obstacle(i) >= 0)
                            std::printf("%d(%.1f,a%d) ", p.get_obstacle(i),
                                        main_objects[p.get_obstacle(i)].m_velocity[2],
                                        main_objects[p.get_obstacle(i)].m_active);
                    std::printf("\n");
                    c = *end == ',' ? end + 1 : end;
                }
            // from and to are seconds, every is frames. The counter moves only inside that window,
            // so with the default 60 the first trace comes on its 60th frame.
            if (g_set.count("trace") && now >= setting("from", 0) * 1000 &&
                now <= setting("to", 1e9) * 1000 &&
                ++frame % static_cast<long>(setting("every", 60)) == 0)
                for (const char* c = g_set["trace"].c_str(); *c;)
                {
                    char* end = nullptr;
                    trace_car(static_cast<int>(std::strtol(c, &end, 10)), now);
                    c = *end == ',' ? end + 1 : end;
                }
            // Watching and printing above go on without player input; only the driving below waits
            // for it. "stand" matches neither branch and so presses nothing.
            if (!g_player_input_on) return;
            if (player == "up" && now >= 1000) plat::set_key(race_driver::VK_UP, true);
            if (player == "driver")
            {
                // Set anew each frame because the limit can change: 8 below it but at most 70, so
                // a limit of 50 gives 42 and one of 100 gives 70. It has to precede driver.frame()
                // to count in the same frame.
                driver.max_kmh = std::min(70, g_speed_limit - 8);
                pinned.frame(driver);
                driver.frame();
            }
        },
        frame_ms, false);
    // A car stuck until the last frame never moves off, so its stand would be missing from the
    // sums without this.
    for (auto& [object, w] : g_watch)
        end_stand(object, w, now);
    std::printf("race seed=%u player=%s result=%d laps=%d finished=%d stands=%d traffic=%d "
                "racers=%d player_stands=%d longest=%.1f car=%d player_longest=%.1f\n",
                seed, player.c_str(), result, g_laps_done, g_player_finished, g_stands,
                g_traffic_stands, g_racer_stands, g_player_stands, g_longest_ms / 1000,
                g_longest_car, g_player_longest_ms / 1000);
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: race_soak SEED stand|up|driver [key=value ...]\n");
        return 2;
    }
    for (int i = 3; i < argc; ++i)
        if (const char* eq = std::strchr(argv[i], '='))
            g_set[std::string(argv[i], static_cast<std::size_t>(eq - argv[i]))] = eq + 1;
    return run(static_cast<std::uint32_t>(std::atoi(argv[1])), argv[2]);
}
