/*
 * Scores five places a car could steer to and picks one of them. ai_choose_lane finds the waypoint
 * of the car's lane, rebuilds the shared candidate array from the cars alongside, the side links
 * and the own lane, and lets ai_lane_pick rank what is left. The order counts: the own lane comes
 * after the sides because it can reopen a neighbouring lane they closed. The array and g_chosen_w0
 * hold one car's choice at a time, so the result has to be used before the next choice.
 */
#include "game/ai_lane.h"

#include "engine/obj_main.h"
#include "engine/rd_drmap.h"
#include "engine/rd_query.h"
#include "game/ai_ctrl.h"
#include "game/ai_fsm.h"
#include "game/ai_geom.h"
#include "game/ai_map.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"

#include <cfloat>

t_lane_candidate g_lane_candidates[LANE_CANDIDATES];

namespace
{
// A free lane with a waypoint on a lane that must not be entered ranks
// below every lane without a car to follow.
constexpr float k_closed_lane_speed = 1.7014117e38f;

// Rows are the preferences, entries are candidate numbers, tried left to right. Row 1 tries the
// near lane on side A before the own lane 2; row 2 does the same with side B.
constexpr int k_preference[3][LANE_CANDIDATES] = {
    {2, 1, 0, 3, 4},
    {1, 2, 0, 3, 4},
    {3, 2, 4, 0, 1},
};

struct t_neighbours
{
    bool ahead = false, side_a = false, side_b = false;
};

t_lane_candidate& cand(int i)
{
    return g_lane_candidates[i];
}
void close(int i)
{
    cand(i).m_free = 0;
}

// Speeds can only go down, so the slowest car met on a candidate's way sets its limit;
// reset_candidates must start them at FLT_MAX.
void take(int i, float speed)
{
    if (speed < cand(i).m_speed) cand(i).m_speed = speed;
}

// Which sides of the car other cars on its waypoint block.
t_neighbours classify_neighbours(int car, int w0)
{
    t_neighbours n;
    const c_waypoint& w = g_driver_map[w0];
    const float own = main_objects[car].m_velocity[2];
    for (int i = 0; i < w.m_obstacle_count; ++i)
    {
        const int other = w.get_obstacle(i);
        if (other < 0 || other == car) continue;
        const D3DVECTOR p = _d3d_objects[main_objects[other].m_object3d].m_position;
        const int a = ai_angle_to_point(car, p.x, p.y, p.z);
        // A full turn is 4096, so this is the 45 degrees either side of straight ahead. Bearings
        // 512 to 1535 count as side B, 2561 to 3584 as side A, and the rest lies behind and is
        // ignored.
        if (a < 512 || a > 3584)
        {
            // A car ahead that is as fast or faster does not hold this one up, so the own lane
            // stays open.
            if (main_objects[other].m_velocity[2] < own) n.ahead = true;
        }
        else if (a < 1536)
            n.side_b = true;
        else if (a > 2560)
            n.side_a = true;
    }
    return n;
}

void reset_candidates(const t_neighbours& n)
{
    for (t_lane_candidate& c : g_lane_candidates)
        c = {1, FLT_MAX, -1};
    if (n.ahead) close(LANE_OWN);
    if (n.side_a) close(0), close(1);
    if (n.side_b) close(3), close(4);
}

// One side: `near` is the neighbouring lane one waypoint ahead, `far` the
// lane two over; `side_a` picks the side link that leads there.
void fill_side(int car, int w0, bool side_a, int near, int far)
{
    auto link = [side_a](int w)
    { return side_a ? g_driver_map[w].m_side_a : g_driver_map[w].m_side_b; };
    const int s1 = link(w0);
    if (s1 < 0)
    {
        close(near), close(far);
        return;
    }
    take(near, wmap_waypoint_speed(car, s1));
    take(far, wmap_waypoint_speed(car, s1));
    const int s2 = link(s1);
    if (s2 < 0)
        close(far);
    else
        take(far, wmap_waypoint_speed(car, s2)), cand(far).m_waypoint = s2;
    const int p1 = g_driver_map[s1].m_next;
    if (p1 < 0)
        close(near);
    else
        take(near, wmap_waypoint_speed(car, p1)), cand(near).m_waypoint = p1;
}

// Works on closed lanes alone, whether a car alongside or a missing link closed them. The speed
// taken earlier stays in force, since take can only lower it.
void reopen(int car, int i, int w)
{
    if (cand(i).m_free || w < 0) return;
    cand(i).m_free = 1;
    cand(i).m_waypoint = w;
    take(i, wmap_waypoint_speed(car, w));
}

void fill_own_lane(int car, int w0)
{
    const int f1 = g_driver_map[w0].m_next;
    if (f1 < 0)
    {
        close(LANE_OWN);
        return;
    }
    take(LANE_OWN, wmap_waypoint_speed(car, f1));
    const int f2 = g_driver_map[f1].m_next;
    if (f2 < 0)
        close(LANE_OWN);
    else
        take(LANE_OWN, wmap_waypoint_speed(car, f2)), cand(LANE_OWN).m_waypoint = f2;
    reopen(car, 1, g_driver_map[f1].m_side_a);
    reopen(car, 3, g_driver_map[f1].m_side_b);
}

void take_traffic_speeds()
{
    for (t_lane_candidate& c : g_lane_candidates)
        if (c.m_waypoint >= 0 && wmap_waypoint_traffic_speed(c.m_waypoint) < c.m_speed)
            c.m_speed = wmap_waypoint_traffic_speed(c.m_waypoint);
}

// No lane is free: two waypoints straight on, whoever stands there.
int lane_fallback(int car, int w0)
{
    cand(0) = {1, FLT_MAX, -1};
    const int w1 = ai_lane_successor(w0, car);
    const int w2 = ai_lane_successor(w1, car);
    take(0, wmap_waypoint_speed(car, w1));
    take(0, wmap_waypoint_speed(car, w2));
    cand(0).m_waypoint = w2;
    return 0;
}

int g_chosen_w0 = -1; // the car's lane waypoint of the current choice
} // namespace

int ai_lane_pick(int row)
{
    const int car = g_fsm_table[row].m_object;
    const float own = main_objects[car].m_velocity[2];
    // A lane faster than the car does not hold it back and counts as unlimited. At an own speed of
    // 20, limits of 25 in lane 1 and 15 in lane 2 become FLT_MAX and 15, so preference 0 skips
    // lane 2 and returns 1.
    for (t_lane_candidate& c : g_lane_candidates)
        if (c.m_free && c.m_speed > own)
        {
            const bool closed =
                c.m_waypoint >= 0 && (g_driver_map[c.m_waypoint].m_type & WMAP_TYPE_CLOSED);
            c.m_speed = closed ? k_closed_lane_speed : FLT_MAX;
        }
    const int pref = g_fsm_table[row].m_lane_preference;
    const int* order = k_preference[pref >= 0 && pref <= 2 ? pref : 0];
    for (int k = 0; k < LANE_CANDIDATES; ++k)
        if (cand(order[k]).m_free && cand(order[k]).m_speed == FLT_MAX) return order[k];
    int best = -1;
    // Every free lane has a limit by now; the strict comparison leaves a tie to the lane earlier
    // in the preference order.
    for (int k = 0; k < LANE_CANDIDATES; ++k)
        if (cand(order[k]).m_free && (best < 0 || cand(order[k]).m_speed > cand(best).m_speed))
            best = order[k];
    if (best >= 0) return best;
    return lane_fallback(car,
                         g_chosen_w0 >= 0 ? g_chosen_w0 : main_objects[car].m_obstacle_waypoint);
}

int ai_choose_lane(int row)
{
    const int car = g_fsm_table[row].m_object;
    const int w0 = ai_lane_waypoint(car, find_nearest_waypoint(car, main_objects[car].m_side));
    g_chosen_w0 = w0;
    reset_candidates(classify_neighbours(car, w0));
    fill_side(car, w0, true, 1, 0);
    fill_side(car, w0, false, 3, 4);
    fill_own_lane(car, w0);
    take_traffic_speeds();
    return ai_lane_pick(row);
}

int ai_lane_successor(int w, int car)
{
    const c_waypoint& p = g_driver_map[w];
    if (p.m_next >= 0) return p.m_next;
    if (p.m_side_a >= 0) return p.m_side_a;
    if (p.m_side_b >= 0) return p.m_side_b;
    fatal_error("%s:%d Waypoint %d near chunk %d has no successor", SRC_FILE, __LINE__, w,
                main_objects[car].m_chunk);
}
