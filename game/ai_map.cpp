/*
 * Answers questions about the waypoint map for the driving code: which waypoint lies in a given
 * direction, how fast the cars on it go, and whether a lane is free to enter. Waypoints are joined
 * by next, previous and two side links, with a negative index for a missing link, and carry a list
 * of the cars on them; the queries walk those links and lists and read speeds from main_objects.
 * The walkers are state kept between calls: wmap_reset_walkers frees the whole table,
 * wmap_get_walker hands out a slot, and wmap_step reads its direction and chunk.
 */
#include "game/ai_map.h"

#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "engine/rd_query.h"
#include "game/ai_fsm.h"
#include "game/ai_geom.h"
#include "game/ai_traffic.h"
#include "game/ai_trfdrv.h"
#include "game/gm_settings.h"
#include "game/input.h"
#include "game/plr_car.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/ascii.h"
#include "libraries/dxdraw/keyboard.h"
#include "libraries/dxdraw/msg.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

t_wmap_walker g_wmap_walkers[WMAP_WALKERS];

namespace
{
constexpr int k_sides_both = -1;
constexpr int k_horn_key = 6; // EXTRA3 in g_input_keys

c_waypoint& waypoint(int w)
{
    return g_driver_map[w];
}
c_chunk& chunk_record(int chunk)
{
    return g_chunks[g_road.m_chunks[chunk]];
}
int chunk_count()
{
    return g_chunks.m_size;
}

// An object of -1 marks the slot free; wmap_free_walker searches for that value, so a walker
// cannot be held for object -1.
void free_walker(t_wmap_walker& k)
{
    k.m_object = -1;
    k.m_chunk = -1;
    k.m_waypoint = -1;
    k.m_side = 0;
    k.m_direction = 0;
}

// The previous of `first`, else `second` of the previous (codes 6 and 7).
int one_back(int w, int side)
{
    // Goes across and then back; when either link is missing, it tries back and then across.
    const int s = side == 0 ? waypoint(w).m_side_a : waypoint(w).m_side_b;
    if (s >= 0 && waypoint(s).m_previous >= 0) return waypoint(s).m_previous;
    const int p = waypoint(w).m_previous;
    if (p < 0) return -1;
    return side == 0 ? waypoint(p).m_side_a : waypoint(p).m_side_b;
}

// A side link of the waypoint two back (codes 4 and 5); -1 when the walk back
// meets a missing link on the way.
int two_back(int w, int side)
{
    const int p = waypoint(w).m_previous;
    if (p < 0) return -1;
    const int pp = waypoint(p).m_previous;
    if (pp < 0) return -1;
    return side == 0 ? waypoint(pp).m_side_a : waypoint(pp).m_side_b;
}

} // namespace

int wmap_reset_walkers()
{
    for (t_wmap_walker& k : g_wmap_walkers)
        free_walker(k);
    return 1;
}

int wmap_find_walker(int object)
{
    for (int i = 0; i < WMAP_WALKERS; ++i)
        if (g_wmap_walkers[i].m_object == object) return i;
    return -1;
}

int wmap_free_walker()
{
    return wmap_find_walker(-1);
}

// Returns the slot, -2 when the object already holds one and -1 when the table is full. The four
// unnamed arguments have no effect: the side is set to 1, while direction and starting waypoint
// follow g_british.
int wmap_get_walker(int object, int, int, int, int)
{
    if (wmap_find_walker(object) >= 0) return -2;
    const int i = wmap_free_walker();
    if (i < 0) return -1;
    t_wmap_walker& k = g_wmap_walkers[i];
    k.m_object = object;
    k.m_chunk = main_objects[object].m_chunk;
    k.m_side = 1;
    const bool right_hand = g_british != 1;
    k.m_direction = right_hand ? 1 : -1;
    k.m_waypoint = find_nearest_waypoint(object, right_hand ? 1 : 0);
    return i;
}

int wmap_release_walker(int walker)
{
    if (walker < 0 || walker >= WMAP_WALKERS) return 0;
    free_walker(g_wmap_walkers[walker]);
    return 1;
}

int wmap_walker_waypoint(int walker)
{
    return g_wmap_walkers[walker].m_waypoint;
}

int wmap_step(int walker, int w, int code)
{
    const c_waypoint& p = waypoint(w);
    switch (code)
    {
    case WMAP_SIDE_A:
        if (g_wmap_walkers[walker].m_direction == -1 && (p.m_type & WMAP_TYPE_SIDE_SWITCH))
        {
            focus_printf(0, 10, 50, "%d: SIDESWITCH FROM RIGHT SIDE FORWARD TO LEFT SIDE BACKWARD",
                         w);
            // The search is centred on the chunk recorded in the walker, so that has to be near w
            // for a match. The step then ends on the waypoint before the one found.
            const int c = wmap_closest_waypoint(w, 1, g_wmap_walkers[walker].m_chunk, 10);
            return c < 0 ? -1 : waypoint(c).m_previous;
        }
        return p.m_side_a;
    case WMAP_NEXT:
        return p.m_next;
    case WMAP_SIDE_B:
        return p.m_side_b;
    case WMAP_PREVIOUS:
        return p.m_previous;
    default:
        return -1;
    }
}

int wmap_closest_waypoint(int w, int side, int chunk, int range)
{
    if (side < k_sides_both || side > 1)
        fatal_error("%s(%d): Illegal side %d.\n", SRC_FILE, __LINE__, side);
    const D3DVECTOR at = waypoint(w).m_position;
    const int n = chunk_count();
    int best = -1;
    float closest = 0;
    // The upper end is left out: range 10 round chunk 5 looks at -5 to 14. Wrapping turns -5 into
    // 95 on 100 chunks; adding n is needed because % keeps the negative sign in C++.
    for (int k = chunk - range; k < chunk + range; ++k)
    {
        const int wrapped = ((k % n) + n) % n;
        const c_chunk& c = chunk_record(wrapped);
        log_printf("Chunk = %d, Position = (%f,%f,%f).\n", wrapped, at.x, at.y, at.z);
        if (side != 0)
        {
            log_printf("%d waypoints on the RIGHT.\n", c.m_right_count);
            nearest_waypoint_in_list(c.m_right_waypoints, c.m_right_count, at, best, closest);
        }
        if (side != 1)
        {
            log_printf("%d waypoints on the LEFT.\n", c.m_left_count);
            nearest_waypoint_in_list(c.m_left_waypoints, c.m_left_count, at, best, closest);
        }
    }
    log_printf("Return WP index %d.\n", best);
    return best;
}

int wmap_neighbour(int w, int code)
{
    if (w < 0) fatal_error("(%s):%d Illegal current waypoint given (%d)", SRC_FILE, __LINE__, w);
    const c_waypoint& p = waypoint(w);
    switch (code)
    {
    case WMAP_SIDE_A:
        return p.m_side_a;
    case WMAP_NEXT:
        return p.m_next;
    case WMAP_SIDE_B:
        return p.m_side_b;
    case WMAP_PREVIOUS:
        return p.m_previous;
    case WMAP_TWO_BACK_A:
        return two_back(w, 0);
    case WMAP_TWO_BACK_B:
        return two_back(w, 1);
    case WMAP_ONE_BACK_A:
        return one_back(w, 0);
    case WMAP_ONE_BACK_B:
        return one_back(w, 1);
    default:
        return -1;
    }
}

int wmap_waypoint_position(int w, D3DVECTOR& out)
{
    out = waypoint(w).m_position;
    return 1;
}

// The caller's array needs room for the obstacle count plus one, because -1 is written after the
// last entry.
int wmap_waypoint_obstacles(int w, int* out)
{
    const c_waypoint& p = waypoint(w);
    const int n = p.m_obstacle_count;
    for (int i = 0; i < n; ++i)
        out[i] = p.get_obstacle(i);
    out[n] = -1;
    return n;
}

int wmap_chunk_lane_counts(int chunk, int& left, int& right)
{
    const c_chunk& c = chunk_record(chunk);
    left = c.m_left_count;
    right = c.m_right_count;
    return 1;
}

// Lane numbers start from 0 on either side, so the result does not tell which side matched; the
// left list is searched first.
int wmap_lane_of_waypoint(int chunk, int w)
{
    const c_chunk& c = chunk_record(chunk);
    for (int i = 0; i < c.m_left_count; ++i)
        if (c.m_left_waypoints[i] == w) return i;
    for (int i = 0; i < c.m_right_count; ++i)
        if (c.m_right_waypoints[i] == w) return i;
    return -1;
}

float wmap_waypoint_speed(int object, int w)
{
    const c_waypoint& p = waypoint(w);
    float lowest = WMAP_NO_CAR_SPEED;
    bool found = false;
    for (int i = 0; i < p.m_obstacle_count; ++i)
    {
        const int o = p.get_obstacle(i);
        if (o == object || o < 0) continue;
        const float v = main_objects[o].m_velocity[2];
        // The first car replaces the starting value whatever its speed; after that the lowest
        // wins, so 22 and 18 give 18.
        if (!found || v < lowest) lowest = v;
        found = true;
    }
    return lowest;
}

// Counts just the cars listed in the traffic table. FLT_MAX for none lets take_traffic_speeds
// leave a candidate's speed as it was.
float wmap_waypoint_traffic_speed(int w)
{
    const c_waypoint& p = waypoint(w);
    float lowest = FLT_MAX;
    for (int i = 0; i < p.m_obstacle_count; ++i)
    {
        const int o = p.get_obstacle(i);
        if (o < 0 || ai_nwtrf_traffic_index(o) < 0) continue;
        lowest = std::fmin(lowest, main_objects[o].m_velocity[2]);
    }
    return lowest;
}

int wmap_player_on_waypoint(int w)
{
    if (w < 0 || g_player_object < 0) return 0;
    const c_waypoint& p = waypoint(w);
    for (int i = 0; i < p.m_obstacle_count; ++i)
        if (p.get_obstacle(i) == g_player_object) return 1;
    return 0;
}

int wmap_chunk_occupied(int chunk)
{
    const int side = g_british == 1 ? 0 : 1;
    const c_chunk& c = chunk_record(chunk);
    const int lanes = side == 0 ? c.m_left_count : c.m_right_count;
    for (int lane = 0; lane < lanes; ++lane)
        if (waypoint(rceng_get_waypoint_index(chunk, lane, side)).m_obstacle_count > 0) return 1;
    return 0;
}

// 1 means the target's lane number is higher, 2 that it is lower. 0 covers the same lane as well
// as a missing car or target.
int wmap_lane_toward_target(int row)
{
    const t_fsm_row& r = g_fsm_table[row];
    if (r.m_object < 0 || r.m_target < 0) return 0;
    const c_obj_main& car = main_objects[r.m_object];
    const c_obj_main& target = main_objects[r.m_target];
    const int mine = wmap_lane_of_waypoint(car.m_chunk, car.m_obstacle_waypoint);
    const int theirs = wmap_lane_of_waypoint(target.m_chunk, target.m_obstacle_waypoint);
    if (mine < theirs) return 1;
    if (mine > theirs) return 2;
    return 0;
}

// Whether no active car but `car` (-1: none) is on the waypoint.
static bool clear_but_for(int car, int w)
{
    const c_waypoint& p = waypoint(w);
    for (int i = 0; i < p.m_obstacle_count; ++i)
    {
        const int o = p.get_obstacle(i);
        if (o >= 0 && o != car && main_objects[o].m_active == 1) return false;
    }
    return true;
}

int wmap_waypoint_clear(int w)
{
    return clear_but_for(-1, w) ? 1 : 0;
}

// Looks at count waypoints beginning with w itself: a count of 3 covers w and the two before it.
// Running out of road counts as clear. The closed flag is tested on w alone, the waypoint the car
// would enter.
int wmap_lane_clear_behind(int car, int w, int count)
{
    if (waypoint(w).m_type & WMAP_TYPE_CLOSED) return 0;
    for (int i = 0; i < count; ++i)
    {
        // The car is not in its own way: a look ahead that comes back to its
        // lane finds it there.
        if (!clear_but_for(car, w)) return 0;
        w = waypoint(w).m_previous;
        if (w < 0) return 1;
    }
    return 1;
}

int wmap_next_clear_for(int car, int w)
{
    const c_waypoint& p = waypoint(w);
    if (p.m_type & WMAP_TYPE_CLOSED) return 0;
    const float own = main_objects[car].m_velocity[2];
    for (int i = 0; i < p.m_obstacle_count; ++i)
    {
        const int o = p.get_obstacle(i);
        if (o < 0 || o == car) continue;
        // A car standing there is in the way of one that stands too: no
        // slower than it, it would keep the car queued behind it for good,
        // never looking for a lane round it.
        const float v = main_objects[o].m_velocity[2];
        // A car at least as fast does not block: at an own speed of 20, one doing 25 is passed
        // over and one doing 15 goes on to the test below.
        if (v >= own && !(ai_nwtrf_standing(o) && ai_nwtrf_standing(car))) continue;
        const int entry = ai_nwtrf_traffic_index(o);
        // A slower or standing car in state 1 of the traffic table does not block either.
        const bool waiting = entry >= 0 && g_traffic_table[entry].m_state == 1;
        if (!waiting) return 0;
    }
    return 1;
}

// Moving sideways depends on who is beside and behind, going straight on who is slower in front,
// so the cases use different tests and count has no effect for code 1. -1 means no move that way.
int wmap_lane_change_target(int car, int w, int code, int count)
{
    const c_waypoint& p = waypoint(w);
    switch (code)
    {
    case 0:
        return p.m_side_a >= 0 && wmap_lane_clear_behind(car, p.m_side_a, count) ? p.m_side_a : -1;
    case 1:
        return p.m_next >= 0 && wmap_next_clear_for(car, p.m_next) ? p.m_next : -1;
    case 2:
        return p.m_side_b >= 0 && wmap_lane_clear_behind(car, p.m_side_b, count) ? p.m_side_b : -1;
    default:
        return -1;
    }
}

// With the key down, it looks for the player on the car's own waypoint first and then back along
// the previous links, count waypoints at the most.
int wmap_player_honking_behind(int car, int count)
{
    if (!key_is_down(g_input_keys[k_horn_key])) return 0;
    int w = main_objects[car].m_obstacle_waypoint;
    for (int i = 0; i < count && w >= 0; ++i)
    {
        if (wmap_player_on_waypoint(w)) return 1;
        w = waypoint(w).m_previous;
    }
    return 0;
}

int wmap_player_oncoming(int car)
{
    if (g_player_object < 0) return 0;
    const int a = waypoint(main_objects[car].m_obstacle_waypoint).m_next;
    if (a < 0) return 0;
    const int b = waypoint(a).m_next;
    const int c = b < 0 ? -1 : waypoint(b).m_next;
    const int player_wp = main_objects[g_player_object].m_obstacle_waypoint;
    // b and c can be -1 when the road ends, so a player without a waypoint has to be ruled out
    // before the comparison.
    if (player_wp < 0 || (player_wp != a && player_wp != b && player_wp != c)) return 0;
    // Half a turn is 2048, so the headings must be opposed to within 256. 3000 and 1000 differ by
    // 2000 and count; 2500 and 1000 differ by 1500 and do not. Both headings are stored back
    // normalised.
    int d = static_cast<int>(ai_normalise_heading(car)) -
            static_cast<int>(ai_normalise_heading(g_player_object));
    if (d > 0) d %= 4096;
    d = std::abs(d);
    return d > 1792 && d < 2304 ? 1 : 0;
}
