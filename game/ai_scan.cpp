#include "game/ai_scan.h"
#include "engine/obj_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "engine/tmg_main.h"
#include "game/ai_ctrl.h"
#include "game/ai_fsm.h"
#include "game/ai_main.h"
#include "game/ai_map.h"
#include "game/car_drive.h"
#include "game/pth_main.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

float g_scan_passed_distance = FLT_MAX;

namespace
{
const c_chunk& chunk_of(int chunk)
{
    return g_chunks[g_road.m_chunks[chunk]];
}

// Forward first, then toward side B, then toward side A.
constexpr int k_step_order[3] = {WMAP_NEXT, WMAP_SIDE_B, WMAP_SIDE_A};
// The fallback moves its point sideways by this share of the last step.
constexpr float k_single_lane_shift = 0.465116f;
constexpr int k_path_type_hunt = 8;
constexpr float k_path_rest_speed = 1.0f; // m/s: a car slower than this stands

struct t_scan_level
{
    bool m_tried[3];
    int m_waypoint;
};

void set_xz(D3DVECTOR& out, int w)
{
    const c_waypoint& p = g_driver_map[w];
    out.x = p.m_position.x;
    out.z = p.m_position.z;
}

int waypoint_free(int w)
{
    int list[c_waypoint::k_max_obstacles + 1];
    return wmap_waypoint_obstacles(w, list) == 0;
}

int first_step(int walker, int w)
{
    for (int code : k_step_order)
    {
        const int n = wmap_step(walker, w, code);
        if (n >= 0) return n;
    }
    return -1;
}

// Ignoring cars: the waypoint two steps ahead, its point moved off the
// middle of a single-lane road so that the chase does not ride the line.
int scan_fallback(int row, int walker, int start, D3DVECTOR& near_point)
{
    const int w1 = first_step(walker, start);
    if (w1 < 0)
    {
        set_xz(near_point, start);
        return -1;
    }
    const int w2 = first_step(walker, w1);
    if (w2 < 0)
    {
        set_xz(near_point, w1);
        return -1;
    }
    set_xz(near_point, w2);
    const int chunk = main_objects[g_fsm_table[row].m_object].m_chunk;
    if (chunk_of(chunk).m_right_count == 1)
    {
        const D3DVECTOR& a = g_driver_map[w1].m_position;
        const D3DVECTOR& b = g_driver_map[w2].m_position;
        // The step turned a quarter turn.
        near_point.x += -(b.z - a.z) * k_single_lane_shift;
        near_point.z += (b.x - a.x) * k_single_lane_shift;
    }
    return w2;
}
} // namespace

int ScanPath(int row, int walker, int depth, int start, D3DVECTOR& near_point, D3DVECTOR& far_point)
{
    if (depth > SCAN_MAX_DEPTH) return -2;
    if (start < 0) fatal_error("Illegal waypoint %d. Function ScanPath: %d", start, __LINE__);
    t_scan_level levels[SCAN_MAX_DEPTH + 1] = {};
    int level = 0;
    levels[0].m_waypoint = start;
    while (level < depth)
    {
        t_scan_level& here = levels[level];
        bool down = false;
        for (int k = 0; k < 3 && !down; ++k)
        {
            if (here.m_tried[k]) continue;
            here.m_tried[k] = true;
            const int n = wmap_step(walker, here.m_waypoint, k_step_order[k]);
            if (n >= 0 && waypoint_free(n))
            {
                ++level;
                levels[level] = {{false, false, false}, n};
                down = true;
            }
        }
        if (down) continue;
        if (level == 0) return scan_fallback(row, walker, start, near_point);
        --level;
    }
    if (depth < 4 || levels[1].m_waypoint < 0 || levels[2].m_waypoint < 0 ||
        levels[4].m_waypoint < 0)
        fatal_error("Illegal waypoint in het laatste stukkie van ScanPath");
    set_xz(near_point, levels[2].m_waypoint);
    set_xz(far_point, levels[4].m_waypoint);
    return levels[1].m_waypoint;
}

void ai_state_spin(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    const float dt = g_timer.get_elapsed();
    t_car_control& c = r.m_control;
    c.m_handbrake = 1;
    c.m_steering = std::min(100.0f, c.m_steering + 75.0f * dt);
    c.m_throttle = 0;
    c.m_brake = 0;
    car_drive_racer_steer(r.m_object, c, row);
    car_drive_follow_ground(r.m_object);
    car_drive_pitch_wobble(r.m_object);
    car_drive_roll_wobble(r.m_object);
}

void ai_state_scan_pursuit(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    t_car_control& c = r.m_control;
    c_obj_main& car = main_objects[r.m_object];
    const float dt = g_timer.get_elapsed();
    const int walker = wmap_get_walker(r.m_object);
    if (walker < 0)
        fatal_error("Could not initialize the world mapper with twp %d: Error value %d",
                    r.m_tracker.m_path_point, walker);
    // The path may have left the handbrake on at its last point; the hunt drives.
    c.m_handbrake = 0;
    D3DVECTOR near_point = {}, far_point = {};
    const int old = r.m_tracker.m_path_point;
    const int found =
        ScanPath(row, walker, SCAN_DEPTH, wmap_walker_waypoint(walker), near_point, far_point);
    r.m_tracker.m_path_point = found;
    if (found <= -1)
        r.m_tracker.m_path_point = old;
    else
    {
        const c_obj_main& target = main_objects[r.m_target];
        if (ai_chunk_ahead(car.m_chunk, target.m_chunk))
        {
            if (car.m_velocity[2] > target.m_velocity[2])
            {
                c.m_throttle = 0;
                c.m_brake = std::min(100.0f, c.m_brake + 400.0f * dt);
            }
        }
        else
            ai_speed_ramp(row, far_point.x, far_point.y, far_point.z);
        CalculateStearing(row, near_point.x, near_point.y, near_point.z);
    }
    car_drive_racer_longitudinal(r.m_object, c);
    car_drive_racer_steer(r.m_object, c, row);
    if (car.m_velocity[2] < 0) car.m_velocity[2] = 0;
    car_drive_damp_velocities(r.m_object);
    c.m_brake = 0;
    r.m_stuck_timer = 0;
    car_drive_follow_ground(r.m_object);
    car_drive_roll_wobble(r.m_object);
    car_drive_pitch_wobble(r.m_object);
    wmap_release_walker(walker);
}

void ai_state_follow_path(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    t_car_control& c = r.m_control;
    const t_path& path = g_paths[r.m_path];
    int& point = r.m_tracker.m_path_point;
    const c_obj_main& car = main_objects[r.m_object];
    const D3DVECTOR& pos = _d3d_objects[car.m_object3d].m_position;
    auto distance_to = [&](int k)
    { return std::hypot(path.m_points[k].x - pos.x, path.m_points[k].z - pos.z); };
    auto hunt_end = [&](int k)
    { return path.m_type == k_path_type_hunt && k == path.m_point_count - 1; };
    const float d = distance_to(point);
    // A hunting car brakes at its last point and may come to rest before it
    // passes it: standing within reach counts as there.
    const bool resting = hunt_end(point) && std::fabs(car.m_velocity[2]) < k_path_rest_speed;
    if (d < SCAN_PATH_POINT_REACH && (d > g_scan_passed_distance || resting))
    {
        ++point;
        g_scan_passed_distance = FLT_MAX;
        if (point == path.m_point_count)
        {
            point = -1;
            r.m_state =
                path.m_type == k_path_type_hunt ? AI_STATE_SCAN_PURSUIT : AI_STATE_PATH_COP_DRIVE;
        }
    }
    g_scan_passed_distance = d;
    if (point < 0) return;
    // The handbrake only once the last point is in reach: from further away
    // the car would stop short of it and never leave the path.
    if (hunt_end(point) && distance_to(point) < SCAN_PATH_POINT_REACH)
    {
        c.m_steering = 0;
        c.m_brake = 0;
        c.m_throttle = 0;
        c.m_handbrake = 1;
    }
    else
    {
        const t_path_point& q = path.m_points[point];
        ai_speed_ramp(row, q.x, q.y, q.z);
        // Nothing else moves a path police car: it steers to its point itself.
        CalculateStearing(row, q.x, q.y, q.z);
    }
    ai_apply_car_control(row);
}
