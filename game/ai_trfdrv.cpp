/*
 * Moves one traffic car per call of ai_nwtrf_step: action() changes its velocities according to
 * the state in its table entry, then transition() decides the state for the next frame. Cars in
 * traffic look two waypoints ahead in the driver map, steer at them and take the lowest of several
 * speed caps, while path cars run along the points of a t_path at the 60 limit. Both kinds work
 * directly on the global object and traffic tables, so a change made in one step is seen at once
 * by the next. The single horn source is shared by the cars, and its saved source has to be given
 * back before another car can honk.
 */
#include "game/ai_trfdrv.h"
#include "engine/obj_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "engine/tmg_main.h"
#include "game/ai_cops_chase.h"
#include "game/ai_map.h"
#include "game/ai_traffic.h"
#include "game/car_light.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"
#include "game/pth_main.h"
#include "game/snd_main.h"
#include "game/tob_main.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/process.h"

#include <algorithm>
#include <cmath>

// Sound source the honking car had before it took the shared horn. horn() hands the horn out only
// while this is -1.
int g_horn_saved_source = -1;

namespace
{
const c_chunk& chunk_of(int chunk)
{
    // Two lookups: a position along the road gives the chunk's number, and that number gives its
    // definition.
    return g_chunks[g_road.m_chunks[chunk]];
}

constexpr int k_light_timer = 1;         // the traffic lights' game timer
constexpr int k_path_start_delay = 2000; // ms of the red phase a waiting path car lets pass
constexpr float k_path_point_reach = 20.0f;
// Slower than this (m/s) a car stands: a touch is no collision to pause for.
constexpr float k_standing_speed = 1.0f;
// Looked up in the m_trigger of a waypoint, whereas the parking trigger below is looked up in the
// trigger list of a chunk.
constexpr int k_trigger_stop_line = 10;
constexpr int k_trigger_parking = 44;
constexpr int k_path_type_wait = 9, k_path_type_join = 10;
constexpr int k_path_type_detour_once = 11, k_path_type_detour = 12;

// Working set of one step. The references point into the global tables, and drive() gets the table
// index back by pointer subtraction, so entry must be an element of g_traffic_table.
struct t_car
{
    int object;
    t_traffic_entry& entry;
    c_obj_main& main;
    float dt;
};

c_3dobject& body(int object)
{
    return _d3d_objects[main_objects[object].m_object3d];
}

float& speed(c_obj_main& m)
{
    return m.m_velocity[2];
}
float& side_speed(c_obj_main& m)
{
    return m.m_velocity[0];
}
float& turn_rate(c_obj_main& m)
{
    return m.m_angular_velocity[1];
}

// The heading difference seen from `from` with the given heading.
float heading_diff_from(float heading, float from_x, float from_z, float x, float z)
{
    // One correction each way is enough only for headings less than a turn out of range.
    if (heading > 4096) heading -= 4096;
    if (heading < 0) heading += 4096;
    float dx = x - from_x;
    const float dz = z - from_z;
    // dx = 0 as well: a point straight above or below the car gives no NaN.
    if (dx >= 0 && dx < 0.1f)
        dx = 0.1f;
    else if (dx < 0 && dx > -0.1f)
        dx = -0.1f;
    // atan covers just half a turn, so the sign of dx picks the other half. A turn is 4096 units:
    // dx 10, dz 0 gives 3072, dx -10, dz 0 gives 1024, and a point along +z comes out near 0 or
    // 4096.
    float a = std::atan(dz / dx) / k_math_two_pi * 4096 + (dx > 0 ? 3072 : 1024);
    float d = a - heading;
    // Brings the result into -2048..2048, the shorter way round: a bearing of 4000 seen from
    // heading 100 is 3900, which becomes -196.
    if (d > 2048) d -= 4096;
    if (d < -2048) d += 4096;
    return d;
}

const D3DVECTOR& waypoint_position(int w)
{
    return g_driver_map[w].m_position;
}

int look_back_count(int flags)
{
    // The first matching flag wins, so a car with both TRF_GRANNY and TRF_BLIND gets 3. The count
    // goes to wmap_lane_change_target as its last argument.
    if (flags & TRF_GRANNY) return 3;
    if (flags & TRF_SLOPPY) return 1;
    if (flags & TRF_BLIND) return 0;
    return 2;
}

int horn_reach(int flags)
{
    if (flags & TRF_GRANNY) return 10;
    if (flags & TRF_BLIND) return 3;
    return 5;
}

// Whether `other` goes the car's way (headings within an eighth of a turn)
// and lies in front of it (within a quarter turn of its heading).
bool same_way_ahead(int object, int other)
{
    // remainder() folds the difference across the wrap: headings 4000 and 100 differ by 196, not
    // by -3900.
    const float d = std::remainder(body(other).m_rotation[1] - body(object).m_rotation[1], 4096.0f);
    const D3DVECTOR& p = body(other).m_position;
    return d > -512 && d < 512 && std::fabs(ai_nwtrf_heading_diff(object, p.x, p.z)) < 1024;
}

// A standing car with a standing car ahead of it on its own waypoint: its
// lane is blocked, it looks for a lane round it (as it does for a standing
// car on the next waypoint).
bool held_in_lane(int car)
{
    if (!ai_nwtrf_standing(car)) return false;
    const c_waypoint& own = g_driver_map[main_objects[car].m_obstacle_waypoint];
    for (int i = 0; i < own.m_obstacle_count; ++i)
    {
        const int other = own.get_obstacle(i);
        // A negative slot names no object and must be skipped before it is used as an index.
        if (other >= 0 && other != car && ai_nwtrf_standing(other) && same_way_ahead(car, other))
            return true;
    }
    return false;
}

void speed_control(t_car& c, int w1, float a2)
{
    c_obj_main& m = c.main;
    float cap = 1000;
    // Slows the car for a bend at the second waypoint: an angle of 200 caps it at 20 m/s, and from
    // 400 on the cap stays at 10.
    if (std::fabs(a2) > 50) cap = std::max(10.0f, 30 - 0.05f * std::fabs(a2));
    cap = std::min(cap, c.entry.m_target_speed);
    cap = std::min(cap, wmap_waypoint_speed(c.object, w1));
    // During the collision pause the caps do not count; the car only loses speed, down to roughly
    // a third after one second.
    if (c.entry.m_state == TRF_STATE_COLLISION)
    {
        speed(m) -= c.dt * speed(m);
        side_speed(m) -= c.dt * side_speed(m);
        return;
    }
    // Queue behind the slowest car ahead on the same waypoint going the same
    // way, while keeping to the lane. Only the cars ahead: two cars that
    // stopped on one waypoint would otherwise hold each other back for good;
    // and a car leaving the lane for the next one goes round them.
    float queue = 100;
    const c_waypoint& own = g_driver_map[m.m_obstacle_waypoint];
    for (int i = 0; i < own.m_obstacle_count && w1 == own.m_next; ++i)
    {
        const int other = own.get_obstacle(i);
        if (other < 0 || other == c.object || !same_way_ahead(c.object, other)) continue;
        // Staying 3 m/s below the slowest car lets the gap grow. Behind a standing car the cap is
        // -3, yet the car does not back up, because braking is proportional to its own speed and
        // fades out at 0.
        queue = std::min(queue, main_objects[other].m_velocity[2] - 3);
    }
    cap = std::min(cap, queue);
    // Gains 4 m/s per second, but brakes in proportion to speed, twice as hard from 4 m/s above
    // the cap: at 20 with cap 10 the rate is 40, at 13 it is 13.
    if (speed(m) < cap)
        speed(m) += 4 * c.dt;
    else if (speed(m) > cap)
        speed(m) -= (speed(m) < cap + 4 ? 1 : 2) * c.dt * speed(m);
}

void steer_to_waypoints(t_car& c, int w1, int w2)
{
    c_obj_main& m = c.main;
    const c_3dobject& b = body(c.object);
    const D3DVECTOR& at = waypoint_position(m.m_obstacle_waypoint);
    const D3DVECTOR& p1 = waypoint_position(w1);
    const D3DVECTOR& p2 = waypoint_position(w2);
    const float heading = b.m_rotation[1];
    // Both angles are taken from the car's waypoint, not from the car, so the bend they describe
    // does not change with the car's offset in its lane.
    const float a1 = heading_diff_from(heading, at.x, at.z, p1.x, p1.z);
    const float a2 = heading_diff_from(heading, at.x, at.z, p2.x, p2.z);
    const float v = std::clamp(a1 - a2, -200.0f, 200.0f);
    float aim_x = p2.x, aim_z = p2.z;
    if (std::fabs(v) > 1)
    {
        // Shifts the aim at right angles to the line to the second waypoint, by v/500 of the
        // distance: v = 100 moves it by a fifth, the clamp at 200 limits it to two fifths.
        const float ox = (p2.x - b.m_position.x) * v / 500;
        const float oz = (p2.z - b.m_position.z) * v / 500;
        const bool drop = (m.m_side == 0 && a2 > 0 && g_british == 1) ||
                          (m.m_side == 1 && a2 < 0 && g_british != 1);
        if (!drop) aim_x += -oz, aim_z += ox;
    }
    const float d = ai_nwtrf_heading_diff(c.object, aim_x, aim_z);
    // Full steering of 100 is reached at a difference of 800, so the limits below join the linear
    // part without a jump.
    float steer = d * 0.125f;
    if (d > 800)
        steer = 100;
    else if (d < -800)
        steer = -100;
    c.entry.m_steer = steer;
    // Damping against steering times speed lets the turn rate settle near steer * speed / 400,
    // which is 5 for steer 100 at 20 m/s. A standing car does not turn.
    turn_rate(m) -= 4 * c.dt * turn_rate(m);
    turn_rate(m) += c.dt * steer * speed(m) * 0.01f;
    side_speed(m) -= 8 * c.dt * side_speed(m);
    speed_control(c, w1, a2);
}

void drive(t_car& c)
{
    int w1 = -1, w2 = -1;
    // With no free pair of waypoints the car is not steered at all; its motion fades out until a
    // later frame finds a way.
    if (ai_nwtrf_look_ahead(static_cast<int>(&c.entry - g_traffic_table), w1, w2))
    {
        steer_to_waypoints(c, w1, w2);
        return;
    }
    c_obj_main& m = c.main;
    speed(m) -= 4 * c.dt * speed(m);
    side_speed(m) -= 4 * c.dt * side_speed(m);
    turn_rate(m) -= 5 * c.dt * turn_rate(m);
}

const t_path& entry_path(const t_traffic_entry& e)
{
    return g_paths[e.m_path];
}

void follow_path(t_car& c)
{
    const t_path& p = entry_path(c.entry);
    int& k = c.entry.m_point;
    const D3DVECTOR& at = body(c.object).m_position;
    // Height is ignored, and at most one point is passed per frame. The index ends at
    // m_point_count, which action() and transition() read as the end of the path.
    if (k < p.m_point_count &&
        std::hypot(p.m_points[k].x - at.x, p.m_points[k].z - at.z) < k_path_point_reach)
        ++k;
    turn_rate(c.main) -= 4 * c.dt * turn_rate(c.main);
    // Past the last point there is nothing more to turn to.
    if (k < p.m_point_count)
        turn_rate(c.main) +=
            c.dt * 0.02f * ai_nwtrf_heading_diff(c.object, p.m_points[k].x, p.m_points[k].z);
}

void face_second_point(t_car& c)
{
    const t_path& p = entry_path(c.entry);
    // A path of one point gives no direction, so the heading stays as it is.
    if (p.m_point_count < 2) return;
    body(c.object).m_rotation[1] +=
        ai_nwtrf_heading_diff(c.object, p.m_points[1].x, p.m_points[1].z);
}

// Path cars drive at the 60 limit.
void path_speed(t_car& c)
{
    const float l60 = g_violation_limits.m_max_speed60;
    // Speeds up gradually but drops to the limit at once, which also trims the overshoot of the
    // last step.
    if (speed(c.main) < l60)
        speed(c.main) += 5 * c.dt;
    else
        speed(c.main) = l60;
}

void stand_still(c_obj_main& m)
{
    speed(m) = 0;
    side_speed(m) = 0;
    turn_rate(m) = 0;
}

bool honking(const t_car& c)
{
    // The first test matters because a car's own m_user2 could equal the -1 of a horn that is not
    // there yet.
    return g_traffic_horn_source >= 0 && c.main.m_user2 == g_traffic_horn_source;
}

void release_horn(t_car& c)
{
    // Call only when honking() holds: the saved source is written back to this car, and clearing
    // it frees the horn for the next one.
    CSndSourceList& sources = g_snd_engine.m_Sources;
    if (sources.m_Items && g_traffic_horn_source < sources.m_Count)
        sources.Get(g_traffic_horn_source)->Stop();
    c.main.m_user2 = g_horn_saved_source;
    g_horn_saved_source = -1;
}

// At most one traffic car honks at a player coming head-on in its lane.
void horn(t_car& c)
{
    if (g_traffic_horn_source < 0) return;
    const int oncoming = wmap_player_oncoming(c.object);
    // A second car facing the player finds the saved source in use and stays silent until the
    // first gives the horn back.
    if (oncoming && g_horn_saved_source == -1)
    {
        g_horn_saved_source = c.main.m_user2;
        c.main.m_user2 = g_traffic_horn_source;
    }
    else if (honking(c) && !oncoming)
        release_horn(c);
}

void action(t_car& c)
{
    c_obj_main& m = c.main;
    t_traffic_entry& e = c.entry;
    const float dt = c.dt;
    switch (e.m_state)
    {
    case TRF_STATE_DRIVE:
        e.m_timer += dt;
        drive(c);
        horn(c);
        break;
    case TRF_STATE_RED_LIGHT:
        speed(m) -= 3 * dt * speed(m);
        turn_rate(m) -= 3 * dt * turn_rate(m);
        break;
    case TRF_STATE_PARKED:
        m.m_on_track = 0;
        m.m_active = 1;
        // A parked car stands; left alone it would roll on for ever.
        speed(m) = 0;
        turn_rate(m) = 0;
        break;
    case TRF_STATE_COLLISION:
        // The car still steers along its waypoints during the pause, with extra damping on the
        // turn. The timer set on contact runs down here and transition() waits for it to pass
        // zero.
        drive(c);
        turn_rate(m) -= 3 * dt * turn_rate(m);
        e.m_timer -= dt;
        m.m_on_track = 0;
        break;
    case TRF_STATE_PATH_WAIT:
        // Point 0 means not started yet. The car is held facing its second point until the lights
        // are in state 0 and their timer is past the delay; it then heads for point 1, in the same
        // frame.
        if (e.m_point == 0)
        {
            face_second_point(c);
            if (g_traffic_light_state == 0 && gm_get_timer(k_light_timer) > k_path_start_delay)
                e.m_point = 1;
        }
        if (e.m_point > 0)
        {
            follow_path(c);
            path_speed(c);
        }
        else
            stand_still(m);
        break;
    case TRF_STATE_PATH_JOIN:
        if (e.m_point == 0)
        {
            e.m_point = 1;
            face_second_point(c);
        }
        // At the end of the path the car brakes and waits, since transition() lets it into traffic
        // only when there is room.
        if (e.m_point < entry_path(e).m_point_count)
        {
            follow_path(c);
            path_speed(c);
        }
        else
        {
            speed(m) -= 4 * dt * speed(m);
            side_speed(m) -= 4 * dt * side_speed(m);
            turn_rate(m) = 0;
        }
        break;
    case TRF_STATE_DETOUR:
        if (e.m_point < entry_path(e).m_point_count)
        {
            follow_path(c);
            path_speed(c);
            // Lifts a car that enters the detour slowly to 5 m/s straight away.
            speed(m) = std::max(speed(m), 5.0f);
        }
        else
        {
            stand_still(m);
            m.m_active = 0;
            // Clearing the count makes a once-only path available to another car.
            g_paths[e.m_path].m_activation_count = 0;
        }
        break;
    case TRF_STATE_PULL_OVER_A:
    case TRF_STATE_PULL_OVER_B:
        drive(c);
        e.m_timer -= dt;
        break;
    // States 9 and 10 try the lanes in the same order as the pull-over states A and B, but without
    // a timer, and transition() leaves them unchanged.
    case 9:
    case 10:
        drive(c);
        break;
    default:
        fatal_error("(%s):%d Traffic object has illegal state", SRC_FILE, __LINE__);
    }
}

bool enter_new_chunk(t_car& c)
{
    t_traffic_entry& e = c.entry;
    // Stored before anything can return, so a chunk's triggers and detours are handled once on
    // entry and not every frame.
    e.m_chunk = c.main.m_chunk;
    // A detour goes first; true tells the caller that the state has been set and must not be
    // changed again in this frame.
    if (ai_nwtrf_enter_detour_path(static_cast<int>(&e - g_traffic_table))) return true;
    for (int id : chunk_of(c.main.m_chunk).m_triggers)
    {
        if (id == 4 || id == 5 || id == 6 || id == 8)
            e.m_target_speed = ai_nwtrf_target_speed(id, e.m_flags);
        else if (id == k_trigger_parking)
        {
            e.m_state = TRF_STATE_PARKED;
            return true;
        }
    }
    return false;
}

void drive_transition(t_car& c)
{
    t_traffic_entry& e = c.entry;
    c_obj_main& m = c.main;
    // Contact comes before chunk, stop line and horn. A car slower than 1 m/s is not paused, and
    // m_contact_paused blocks a second pause until the contact has ended.
    if (m.m_in_contact == 1 && !e.m_contact_paused && !ai_nwtrf_standing(c.object))
    {
        e.m_contact_paused = 1;
        if (e.m_state != TRF_STATE_COLLISION) e.m_saved_state = e.m_state;
        e.m_state = TRF_STATE_COLLISION;
        e.m_timer = 1.0f;
        m.m_on_track = 0;
        return;
    }
    if (m.m_chunk != e.m_chunk && enter_new_chunk(c)) return;
    // Light state 0 stops the car at the line, and transition() lets it go at any other value.
    // Cars with TRF_RED_LIGHT drive through.
    if (g_driver_map[m.m_obstacle_waypoint].m_trigger == k_trigger_stop_line &&
        g_traffic_light_state == 0 && !(e.m_flags & TRF_RED_LIGHT))
    {
        e.m_state = TRF_STATE_RED_LIGHT;
        return;
    }
    // If no side lane is free the choice is TRF_STATE_DRIVE, so the car just carries on.
    if (wmap_player_honking_behind(c.object, horn_reach(e.m_flags)))
        e.m_state = ai_nwtrf_choose_lane_change(static_cast<int>(&e - g_traffic_table));
}

// Path cars go back to their route after the pause: the collision handler
// does not save their state, and as ordinary traffic they would have no side.
int state_after_pause(const t_traffic_entry& e)
{
    // m_point is untouched during the pause, so a path car resumes towards the same point.
    if (e.m_side == -1)
    {
        const int type = entry_path(e).m_type;
        if (type == k_path_type_wait) return TRF_STATE_PATH_WAIT;
        if (type == k_path_type_join) return TRF_STATE_PATH_JOIN;
    }
    return e.m_saved_state;
}

// Room to join: at most this car on its waypoint, none on the two behind.
bool join_room(const c_obj_main& m)
{
    const c_waypoint& w = g_driver_map[m.m_obstacle_waypoint];
    if (w.m_obstacle_count > 1) return false;
    int back = w.m_previous;
    // A negative link ends the walk early, and the missing waypoints count as free.
    for (int i = 0; i < 2 && back >= 0; ++i)
    {
        if (g_driver_map[back].m_obstacle_count > 0) return false;
        back = g_driver_map[back].m_previous;
    }
    return true;
}

bool in_right_list(int chunk, int w)
{
    const c_chunk& ch = chunk_of(chunk);
    for (int i = 0; i < ch.m_right_count; ++i)
        if (ch.m_right_waypoints[i] == w) return true;
    return false;
}

void transition(t_car& c)
{
    t_traffic_entry& e = c.entry;
    c_obj_main& m = c.main;
    switch (e.m_state)
    {
    case TRF_STATE_DRIVE:
        drive_transition(c);
        break;
    case TRF_STATE_RED_LIGHT:
        if (g_traffic_light_state != 0) e.m_state = TRF_STATE_DRIVE;
        break;
    case TRF_STATE_COLLISION:
        if (e.m_timer < 0)
        {
            e.m_state = state_after_pause(e);
            m.m_on_track = 1;
        }
        break;
    case TRF_STATE_PATH_WAIT:
        if (e.m_point == entry_path(e).m_point_count)
        {
            // Removal frees the table entry that e refers to, so ai_nwtrf_step compares its object
            // again afterwards.
            m.m_active = 0;
            ai_nwtrf_remove_traffic(c.object);
        }
        break;
    case TRF_STATE_PATH_JOIN:
        if (e.m_point != entry_path(e).m_point_count) break;
        turn_rate(m) = 0;
        if (join_room(m))
        {
            e.m_state = TRF_STATE_DRIVE;
            e.m_timer = 0;
            speed(m) = 10;
            // From here on the car is ordinary traffic. Replacing the side of -1 also makes
            // state_after_pause() return its saved state instead of a path state. A waypoint not
            // in the right list counts as left.
            m.m_side = in_right_list(m.m_chunk, m.m_obstacle_waypoint) ? 1 : 0;
            e.m_side = m.m_side;
        }
        break;
    case TRF_STATE_PULL_OVER_A:
    case TRF_STATE_PULL_OVER_B:
        // The reach is 5 whatever the car's flags. When neither side is clear the answer is
        // TRF_STATE_DRIVE, which ends the pull-over.
        if (wmap_player_honking_behind(c.object, 5))
            e.m_state = ai_nwtrf_choose_lane_change(static_cast<int>(&e - g_traffic_table));
        break;
    case TRF_STATE_PARKED:
    case TRF_STATE_DETOUR:
    case 9:
    case 10:
        break;
    default:
        fatal_error("(%s):%d Traffic object has illegal state", SRC_FILE, __LINE__);
    }
}

// Which side of the road a path starts on: the side of the chunk's waypoint
// nearest to its first point.
int path_side(const t_path& p, int chunk)
{
    const c_chunk& ch = chunk_of(chunk);
    auto nearest = [&](const int* list, int count)
    {
        // An empty list keeps this huge distance and loses to the other side; a tie gives 0, left.
        // Squared distances are enough for the comparison.
        float best = 3.4028235e38f;
        for (int i = 0; i < count; ++i)
        {
            const D3DVECTOR& w = waypoint_position(list[i]);
            const float dx = w.x - p.m_points[0].x, dz = w.z - p.m_points[0].z;
            best = std::min(best, dx * dx + dz * dz);
        }
        return best;
    };
    return nearest(ch.m_right_waypoints, ch.m_right_count) <
                   nearest(ch.m_left_waypoints, ch.m_left_count)
               ? 1
               : 0;
}
} // namespace

float ai_nwtrf_heading_diff(int object, float x, float z)
{
    const c_3dobject& b = body(object);
    return heading_diff_from(b.m_rotation[1], b.m_position.x, b.m_position.z, x, z);
}

bool ai_nwtrf_look_ahead(int index, int& w1, int& w2)
{
    const t_traffic_entry& e = g_traffic_table[index];
    static constexpr int k_orders[3][3] = {
        {WMAP_NEXT, WMAP_SIDE_A, WMAP_SIDE_B},
        {WMAP_SIDE_A, WMAP_NEXT, WMAP_SIDE_B},
        {WMAP_SIDE_B, WMAP_NEXT, WMAP_SIDE_A},
    };
    // The state only sets the preference: the other two directions remain as fallbacks when the
    // first is not available.
    const int* order = k_orders[0];
    if (e.m_state == TRF_STATE_PULL_OVER_A || e.m_state == 9)
        order = k_orders[1];
    else if (e.m_state == TRF_STATE_PULL_OVER_B || e.m_state == 10)
        order = k_orders[2];
    const int back = look_back_count(e.m_flags);
    const int car = e.m_object;
    const int start = main_objects[car].m_obstacle_waypoint;
    const bool held = held_in_lane(car);
    for (int i = 0; i < 3; ++i)
    {
        // Only the first step avoids the blocked lane; the second may go straight on from the new
        // one.
        if (held && order[i] == WMAP_NEXT) continue;
        const int a = wmap_lane_change_target(car, start, order[i], back);
        if (a < 0) continue;
        for (int j = 0; j < 3; ++j)
        {
            const int b = wmap_lane_change_target(car, a, order[j], back);
            // A first waypoint without a usable second one is given up for the next direction.
            // When nothing fits, w1 and w2 keep the caller's values.
            if (b >= 0)
            {
                w1 = a;
                w2 = b;
                return true;
            }
        }
    }
    return false;
}

int ai_nwtrf_choose_lane_change(int index)
{
    const int car = g_traffic_table[index].m_object;
    const int w = main_objects[car].m_obstacle_waypoint;
    // Side A wins when both are free. A target alone is not enough: the lane behind it must be
    // clear too.
    int t = wmap_lane_change_target(car, w, WMAP_SIDE_A, 1);
    if (t >= 0 && wmap_lane_clear_behind(car, t, 2)) return TRF_STATE_PULL_OVER_A;
    t = wmap_lane_change_target(car, w, WMAP_SIDE_B, 1);
    if (t >= 0 && wmap_lane_clear_behind(car, t, 2)) return TRF_STATE_PULL_OVER_B;
    return TRF_STATE_DRIVE;
}

bool ai_nwtrf_enter_detour_path(int index)
{
    t_traffic_entry& e = g_traffic_table[index];
    const int chunk = main_objects[e.m_object].m_chunk;
    for (int i = 0; i < g_paths_available; ++i)
    {
        t_path& p = g_paths[i];
        if (p.m_type != k_path_type_detour_once && p.m_type != k_path_type_detour) continue;
        // The point count has to be tested first, because path_side() reads point 0.
        if (p.m_point_count < 1 || path_side(p, chunk) != e.m_side) continue;
        if (p.m_activation_chunk == 0 || p.m_activation_chunk != chunk) continue;
        if (p.m_type == k_path_type_detour_once)
        {
            // Draws 0..49 of 0..99 pass, an even chance on each chunk entry while the path is
            // unused. After a failed draw the later paths are still tried.
            if (p.m_activation_count != 0 || plat::rand() % 100 >= 50) continue;
            p.m_activation_count = 1;
        }
        e.m_state = TRF_STATE_DETOUR;
        e.m_path = i;
        e.m_point = 0;
        return true;
    }
    return false;
}

bool ai_nwtrf_standing(int object)
{
    // Sideways motion does not count, and the absolute value makes a car rolling backwards at 1
    // m/s or more a moving one.
    return std::fabs(main_objects[object].m_velocity[2]) < k_standing_speed;
}

void ai_nwtrf_step(int object)
{
    const int index = ai_nwtrf_traffic_index(object);
    // Objects without a table entry are left alone.
    if (index < 0) return;
    t_car c{object, g_traffic_table[index], main_objects[object], g_timer.get_elapsed()};
    side_speed(c.main) -= 20 * c.dt * side_speed(c.main);
    // Cleared before transition() runs, so a contact that ended and begins anew can pause the car
    // again.
    if (!c.main.m_in_contact) c.entry.m_contact_paused = 0;
    action(c);
    transition(c);
    // The horn belongs to the driving state: a car that stopped, crashed or
    // pulled over gives it back.
    if (honking(c) && (c.entry.m_object != object || c.entry.m_state != TRF_STATE_DRIVE))
        release_horn(c);
    if (c.entry.m_flags & TRF_SPOTS_SPEEDERS) ai_cops_spot_speeders(object);
    car_set_front_lights(object, 1);
}
