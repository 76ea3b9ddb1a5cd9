/*
 * Turns the intent of a row into steering, throttle and brake values and then moves its car with
 * them. The speed and steering functions fill the row's m_control, and ai_apply_car_control hands
 * that block to the motion model, so it has to run after them to act on the current frame's
 * values. ai_chunk_track then books the road chunk the car has reached. They share the row in
 * g_fsm_table and its car in main_objects, so the row must hold an object before it is driven.
 */
#include "game/ai_ctrl.h"

#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "engine/tmg_main.h"
#include "game/ai_fsm.h"
#include "game/ai_geom.h"
#include "game/ai_lane.h"
#include "game/ai_main.h"
#include "game/ai_race.h"
#include "game/car_drive.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"

#include <cfloat>
#include <cmath>

int g_racer_max_distance[RACER_DISTANCES];

namespace
{
constexpr int k_closed_lane_trigger = 2;

float frame_time()
{
    return g_timer.get_elapsed();
}
c_obj_main& car_of(int row)
{
    return main_objects[g_fsm_table[row].m_object];
}

// The rate is in units per second, so pedal travel does not depend on the frame rate: at 200 a
// pedal goes from 0 to its ceiling of 100 in half a second.
float grow(float value, float rate)
{
    return std::fmin(100.0f, value + rate * frame_time());
}

// Clears the brake at once while the throttle builds up gradually; brake() mirrors this, so a
// change of pedal starts again from 0.
void accelerate(t_car_control& c, float rate)
{
    c.m_throttle = grow(c.m_throttle, rate);
    c.m_brake = 0;
}

void brake(t_car_control& c, float rate)
{
    c.m_brake = grow(c.m_brake, rate);
    c.m_throttle = 0;
}

// Proportional up to 200 angle units, then full lock. An error of 60 gives 30, and 200 gives 100,
// so the value does not jump where the limit takes over.
float steering_for(int angle)
{
    if (angle > 200) return 100.0f;
    if (angle < -200) return -100.0f;
    return static_cast<float>(angle) * 0.5f;
}

// The racer in race position p, -1 when no racer holds it.
int racer_in_position(int p)
{
    for (int i = 0; i < RACER_COUNT; ++i)
        if (g_racers[i].m_position == p && g_fsm_table[i].m_object >= 0) return i;
    return -1;
}

// Bleeds off forward speed and, eight times faster, yaw while a collision hold runs. With a frame
// of 0.02 s, 0.5% of the speed and 4% of the spin are lost. It also counts the hold timer down,
// which is how the row gets its steering back.
void coast(int row)
{
    c_obj_main& o = car_of(row);
    float& hold = g_fsm_table[row].m_hold_timer;
    const float dt = frame_time();
    o.m_velocity[0] -= 0.25f * dt * o.m_velocity[0];
    o.m_angular_velocity[1] -= 2.0f * dt * o.m_angular_velocity[1];
    hold -= dt;
}
} // namespace

void ai_drive_to_point(int row, int candidate, float x, float y, float z)
{
    ai_speed_control(row, candidate);
    ai_steer_to_point(row, x, y, z);
}

// The larger the heading error, the lower the speed. With the default divisor 19, an error of 190
// gives 70 - 10 = 60, and the largest error of 500 gives about 43.7. A stored divisor of 0 means
// "not set" and must not reach the division.
float ai_corner_speed(int row, float a)
{
    const float divisor = g_fsm_table[row].m_control.m_corner_divisor;
    return 70.0f - a / (divisor != 0.0f ? divisor : AI_DEFAULT_CORNER_DIVISOR);
}

// Takes the lowest of the limits that apply, then presses one pedal. The bend is measured at the
// waypoint six steps ahead, so the car slows before it gets there.
void ai_speed_control(int row, int candidate)
{
    t_fsm_row& r = g_fsm_table[row];
    const int car = r.m_object;
    const D3DVECTOR p = g_driver_map[ai_look_ahead_waypoint(car)].m_position;
    const float a = std::fmin(
        500.0f, std::fabs(static_cast<float>(car_drive_angle_to_point(car, p.x, p.y, p.z))));
    float v = std::fmin(ai_corner_speed(row, a), ai_racer_follow_speed(row));
    const float lane_speed = g_lane_candidates[candidate].m_speed;
    // During the grace period (negative stuck timer) the lane's speed is ignored, so a slow
    // candidate cannot hold the car back.
    if (v > lane_speed && r.m_stuck_timer >= 0.0f) v = lane_speed;
    // A pushing car is held to its target's forward speed. This comes after the lane limit, so it
    // also applies during the grace period.
    if ((r.m_state == AI_STATE_PUSH_PLAYER_A || r.m_state == AI_STATE_PUSH_PLAYER_B) &&
        r.m_target >= 0)
        v = std::fmin(v, main_objects[r.m_target].m_velocity[2]);
    if (v > main_objects[car].m_velocity[2])
        accelerate(r.m_control, r.m_control.m_throttle_ramp);
    else
        brake(r.m_control, 200.0f);
}

void ai_steer_to_point(int row, float x, float y, float z)
{
    if (row >= FSM_ROWS)
        fatal_error("%s:%d Illegal entry %d in FSM table", SRC_FILE, __LINE__, row);
    const int car = g_fsm_table[row].m_object;
    ai_normalise_heading(car);
    g_fsm_table[row].m_control.m_steering = steering_for(car_drive_angle_to_point(car, x, y, z));
}

void CalculateStearing(int row, float x, float y, float z)
{
    if (row > FSM_ROWS - 1) fatal_error("Out of FSM array index. Function: CalculateStearing");
    g_fsm_table[row].m_control.m_steering =
        steering_for(car_drive_angle_to_point(g_fsm_table[row].m_object, x, y, z));
}

// Below 40 both kinds of row accelerate. From there on a police car's speed is set to exactly 40,
// while a racer is slowed through its brake. The point is not used.
void ai_speed_ramp(int row, float, float, float)
{
    c_obj_main& o = car_of(row);
    t_car_control& c = g_fsm_table[row].m_control;
    if (o.m_velocity[2] < AI_POLICE_TOP_RAMP_SPEED)
        accelerate(c, 75.0f);
    else if (!ai_is_racer_row(row))
        o.m_velocity[2] = AI_POLICE_TOP_RAMP_SPEED;
    else
        c.m_brake = grow(c.m_brake, 200.0f);
}

// The racer motion model's order: the forward step, the row's own step
// (coasting while the collision hold runs, else steering), then the sway.
void ai_apply_car_control(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    const int car = r.m_object;
    car_drive_racer_longitudinal(car, r.m_control);
    if (r.m_hold_timer > 0.0f)
        coast(row);
    else
        car_drive_racer_steer(car, r.m_control, row);
    car_drive_roll_wobble(car);
    car_drive_pitch_wobble(car);
    if (!ai_is_racer_row(row)) car_drive_follow_ground(car);
    // Only the reverse state may leave a car with a negative forward speed; elsewhere braking ends
    // at a standstill.
    if (r.m_state != AI_STATE_REVERSE && main_objects[car].m_velocity[2] < 0.0f)
        main_objects[car].m_velocity[2] = 0.0f;
}

// Applies only to a racer placed ahead of the player and not boosting. If its gap to the racer one
// place behind exceeds the limit for its position, it is told to go 5 slower than that racer: with
// a limit of 10 chunks, a gap of 12 and a follower at 50, the result is 45.
float ai_racer_follow_speed(int row)
{
    if (!ai_is_racer_row(row)) return FLT_MAX;
    const t_fsm_row& r = g_fsm_table[row];
    const int p = g_racers[row].m_position;
    if (!(p < g_player_race_position) || r.m_active_boost != -1) return FLT_MAX;
    const int behind = racer_in_position(p + 1);
    // A distance of 0 was never read from the track (the reading refuses 0).
    if (behind < 0 || p < 0 || p >= RACER_DISTANCES || g_racer_max_distance[p] <= 0) return FLT_MAX;
    const c_obj_main& other = main_objects[g_fsm_table[behind].m_object];
    // A follower below 20 is ignored, otherwise one that crashed or stopped would bring the leader
    // almost to a halt too.
    if (other.m_velocity[2] < 20.0f) return FLT_MAX;
    if (rceng_chunk_distance(car_of(row).m_chunk, other.m_chunk) > g_racer_max_distance[p])
        return other.m_velocity[2] - 5.0f;
    return FLT_MAX;
}

int ai_look_ahead_waypoint(int object)
{
    int w = ai_lane_waypoint(object, main_objects[object].m_obstacle_waypoint);
    for (int i = 0; i < 6; ++i)
        w = ai_lane_successor(w, object);
    return w;
}

int ai_lane_waypoint(int object, int w)
{
    if (g_driver_map[w].m_trigger != k_closed_lane_trigger) return w;
    const c_obj_main& o = main_objects[object];
    const c_chunk& c = g_chunks[g_road.m_chunks[o.m_chunk]];
    const int lanes = o.m_side == 0 ? c.m_left_count : c.m_right_count;
    for (int lane = 0; lane < lanes; ++lane)
    {
        const int open = rceng_get_waypoint_index(o.m_chunk, lane, o.m_side);
        if (g_driver_map[open].m_trigger != k_closed_lane_trigger) return open;
    }
    // With every lane of this side closed there is nothing better, so the caller keeps the
    // waypoint it passed in.
    return w;
}

void ai_chunk_track(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    t_chunk_tracker& t = r.m_tracker;
    const int chunk = car_of(row).m_chunk;
    if (chunk == t.m_current_chunk) return;
    t.m_previous_chunk = t.m_current_chunk;
    t.m_current_chunk = chunk;
    // Reaching a new chunk proves the car is moving, so the count restarts. A negative value is
    // left alone, or the first chunk change would end the grace period early.
    if (r.m_stuck_timer >= 0.0f) r.m_stuck_timer = 0.0f;
    if (!ai_is_racer_row(row)) return;
    const int d = rceng_chunk_distance(t.m_previous_chunk, t.m_current_chunk);
    // Progress is signed: two chunks forward add 2, and rolling back over them takes the 2 away
    // again, so driving to and fro gains nothing.
    ai_state_of(r.m_object).m_progress +=
        ai_chunk_ahead(t.m_current_chunk, t.m_previous_chunk) ? d : -d;
}

void ai_reset_car_control(t_car_control& control)
{
    const int record = control.m_vehicle_record;
    control = t_car_control{};
    control.m_vehicle_record = record;
    control.m_throttle_ramp = 200.0f;
    // 0 makes ai_corner_speed use its default divisor until a real one is stored.
    control.m_corner_divisor = 0.0f;
    control.m_speed_factor = 1.0f;
}

void ai_reset_chunk_tracker(t_chunk_tracker& tracker, int row)
{
    tracker = t_chunk_tracker{};
    const int object = g_fsm_table[row].m_object;
    // A racer starts from its own chunk, so its first tracking call does not count the distance
    // from some other place as progress. Other rows start from the player's chunk, and no progress
    // is counted for them.
    tracker.m_current_chunk =
        ai_is_racer_row(row) && object >= 0 ? main_objects[object].m_chunk : g_player_chunk;
}
