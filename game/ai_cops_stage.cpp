/*
 * Drives a police car through one frame of a tactic stage. Each stage compares the car's position
 * with the target's, by chunk offset and often by angle, then sets a lane preference and uses one
 * of three ways of driving: level with the target, catching up or falling back. The stage timer
 * grows only in the frames a stage accepts as in position, and ai_cops_run_tactic ends the stage
 * by that timer. A positive offset means that the police car is ahead.
 */
#include "game/ai_cops_stage.h"
#include "engine/obj_main.h"
#include "engine/rd_drmap.h"
#include "engine/tmg_main.h"
#include "game/ai_cops.h"
#include "game/ai_cops_chase.h"
#include "game/ai_ctrl.h"
#include "game/ai_fsm.h"
#include "game/ai_geom.h"
#include "game/ai_lane.h"
#include "game/ai_map.h"
#include "game/ai_racer.h"
#include "game/ai_radio.h"
#include "game/car_drive.h"
#include "game/plr_car.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"

#include <algorithm>

namespace
{
// Indexed by stage type for the log, so the order must follow the AI_STAGE_ values.
const char* const k_stage_names[AI_STAGE_TYPES] = {
    "BESIDE", "SIGN", "INTO", "MEGAPHONE", "HANDBRAKE", "FRONT", "ROAD_BLOCK", "PUSHING", "STATUS"};

float frame_time()
{
    return g_timer.get_elapsed();
}

float speed(int o)
{
    return main_objects[o].m_velocity[2];
}

int chunk(int o)
{
    return main_objects[o].m_chunk;
}

// The chosen candidate and the point to drive for.
int choose(int row, D3DVECTOR& p, int& w)
{
    const int c = ai_choose_lane(row);
    w = g_lane_candidates[c].m_waypoint;
    // A candidate may have no waypoint; the car then heads for the look-ahead waypoint, while the
    // candidate's index is still returned for the drive call.
    if (w < 0) w = ai_look_ahead_waypoint(g_fsm_table[row].m_object);
    p = g_driver_map[w].m_position;
    return c;
}

void brake_hard(t_car_control& c)
{
    c.m_throttle = 0;
    // Full braking is reached in a quarter of a second, at 400 a second. It must be set before
    // finish_drive, which applies the controls.
    c.m_brake = std::min(100.0f, c.m_brake + 400 * frame_time());
}

void finish_drive(int row)
{
    ai_apply_car_control(row);
    // Every driven frame counts toward being stuck; the handbrake slide does not come through here
    // and so adds nothing.
    g_fsm_table[row].m_stuck_timer += frame_time();
}

// Drive in lane; in a PUSHING stage the point drifts toward the target.
void drive_lane(int row, bool pushing)
{
    t_fsm_row& r = g_fsm_table[row];
    D3DVECTOR p;
    int w;
    const int c = choose(row, p, w);
    if (pushing)
    {
        const D3DVECTOR off = ai_side_offset(row, w);
        p.x += off.x, p.y += off.y, p.z += off.z;
    }
    ai_drive_to_point(row, c, p.x, p.y, p.z);
    if (speed(r.m_target) < speed(r.m_object)) brake_hard(r.m_control);
    finish_drive(row);
}

// Catch up, braking only when far faster than the target close ahead.
void drive_ahead(int row, int stage)
{
    t_fsm_row& r = g_fsm_table[row];
    D3DVECTOR p;
    int w;
    const int c = choose(row, p, w);
    ai_drive_to_point(row, c, p.x, p.y, p.z);
    r.m_control.m_handbrake = 0;
    if (stage != AI_STAGE_ROAD_BLOCK && stage != AI_STAGE_HANDBRAKE)
    {
        const int o = ai_chunk_offset(chunk(r.m_object), chunk(r.m_target));
        // The speed allowed above the target's shrinks as the car closes in: 11 at two chunks
        // behind, 5 in the same chunk, 2 at one ahead, 0 from two ahead. Two chunks behind a
        // target doing 30, it brakes only above 41.
        const int m = std::max(0, 5 - 3 * o);
        if (speed(r.m_target) + static_cast<float>(m) < speed(r.m_object)) brake_hard(r.m_control);
    }
    finish_drive(row);
}

// Fall back behind the target.
void drive_behind(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    D3DVECTOR p;
    int w;
    const int c = choose(row, p, w);
    ai_drive_to_point(row, c, p.x, p.y, p.z);
    // Brakes until the car is at least 5 slower than the target: behind a target doing 30 it slows
    // to 25, so the target catches up.
    if (speed(r.m_target) - 5 < speed(r.m_object)) brake_hard(r.m_control);
    finish_drive(row);
}

void toward(int row)
{
    g_fsm_table[row].m_lane_preference = wmap_lane_toward_target(row);
}

void away(int row)
{
    const int p = wmap_lane_toward_target(row);
    // Swaps preferences 1 and 2; other values, such as 0 for keeping the lane, pass unchanged.
    g_fsm_table[row].m_lane_preference = p == 1 ? 2 : p == 2 ? 1 : p;
}

void keep_lane(int row)
{
    g_fsm_table[row].m_lane_preference = 0;
}

void count_time(int row)
{
    g_fsm_table[row].m_stage_timer += frame_time();
}

int angle_to_target(int row)
{
    const t_fsm_row& r = g_fsm_table[row];
    const D3DVECTOR& t = _d3d_objects[main_objects[r.m_target].m_object3d].m_position;
    return ai_angle_to_point(r.m_object, t.x, t.y, t.z);
}

int offset(int row)
{
    const t_fsm_row& r = g_fsm_table[row];
    return ai_chunk_offset(chunk(r.m_object), chunk(r.m_target));
}

// A full turn is 4096, so the ranges lie 256, or 22.5 degrees, either side of a quarter turn
// (1024) and of three quarters (3072): the target is to one side, not ahead or behind.
bool beside_angle(int a)
{
    return (a > 768 && a < 1280) || (a > 2816 && a < 3328);
}

// The wanted place is exactly one chunk ahead of the target; only there does the stage time run.
void stage_front(int row)
{
    const int o = offset(row);
    if (o <= 0)
    {
        keep_lane(row);
        drive_ahead(row, AI_STAGE_FRONT);
    }
    else if (o >= 2)
    {
        toward(row);
        drive_behind(row);
    }
    else
    {
        toward(row);
        drive_lane(row, false);
        count_time(row);
    }
}

void stage_beside(int row, bool pushing)
{
    const int o = offset(row);
    // Pushing accepts one chunk of difference either way, since the cars may touch across a chunk
    // border.
    const bool near = pushing ? o > -2 && o < 2 : o == 0;
    if (near && beside_angle(angle_to_target(row)))
    {
        drive_lane(row, pushing);
        // Set after this frame's lane has been chosen, so it counts from the next frame.
        away(row);
        count_time(row);
        if (pushing) g_fsm_table[row].m_side_timer += frame_time();
        return;
    }
    // The side timer measures unbroken contact, so losing the position starts it again from 0.
    if (pushing) g_fsm_table[row].m_side_timer = 0;
    keep_lane(row);
    if (o > 0)
        drive_behind(row);
    else
        drive_ahead(row, pushing ? AI_STAGE_PUSHING : AI_STAGE_BESIDE);
}

// Has no position to reach, so the stage time runs from its first frame.
void stage_follow(int row, bool move_toward)
{
    move_toward ? toward(row) : keep_lane(row);
    drive_lane(row, false);
    count_time(row);
}

void stage_into(int row)
{
    const t_fsm_row& r = g_fsm_table[row];
    const int a = angle_to_target(row);
    // Wider than for BESIDE: 512 either side, so the target may be up to 45 degrees off a right
    // angle.
    if (chunk(r.m_object) == chunk(r.m_target) && ((a > 512 && a < 1536) || (a > 2560 && a < 3584)))
    {
        stage_follow(row, true);
        return;
    }
    keep_lane(row);
    if (chunk(r.m_object) < chunk(r.m_target))
        drive_ahead(row, AI_STAGE_INTO);
    else
        drive_behind(row);
}

int lane_in_chunk(int o)
{
    return wmap_lane_of_waypoint(chunk(o), main_objects[o].m_obstacle_waypoint);
}

// Two chunks ahead in the target's lane, then across the road in front of it.
void stage_handbrake(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    const int o = offset(row);
    // The handbrake doubles as the mark that the slide has begun. Once it is on, the three
    // position tests are passed over, so the car does not break off when the offset changes in
    // mid-slide.
    if (o < 2 && !r.m_control.m_handbrake)
    {
        keep_lane(row);
        drive_ahead(row, AI_STAGE_HANDBRAKE);
        return;
    }
    const bool same_lane = lane_in_chunk(r.m_object) == lane_in_chunk(r.m_target);
    if (!same_lane && !r.m_control.m_handbrake)
    {
        toward(row);
        // The offset is at least 2 here, so anything else than 2 means too far ahead.
        o == 2 ? drive_lane(row, false) : drive_behind(row);
        return;
    }
    if (o != 2 && !r.m_control.m_handbrake)
    {
        toward(row);
        drive_behind(row);
        return;
    }
    r.m_control.m_handbrake = 1;
    r.m_control.m_steering = 100;
    // Steers directly instead of through a drive function, which would choose a lane and replace
    // the full steering.
    car_drive_racer_steer(r.m_object, r.m_control, row);
    count_time(row);
}

// Takes a single frame: it asks for a roadblock if the target is the player, then moves on whether
// or not one was placed.
void stage_road_block(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    if (r.m_target >= 0 && r.m_target == g_player_object)
        ai_cops_find_roadblock_chunk(chunk(g_player_object));
    ++r.m_tactic_stage;
    ai_cops_log_stage(row);
    // As the last stage it sends the car off at once, before ai_cops_run_tactic can meet the end
    // mark.
    if (r.m_tactic[r.m_tactic_stage].m_type == AI_STAGE_END) r.m_state = AI_STATE_CRUISE_OFF;
}
} // namespace

void ai_cops_run_stage(int row, int type)
{
    switch (type)
    {
    case AI_STAGE_BESIDE:
        stage_beside(row, false);
        break;
    case AI_STAGE_SIGN:
        stage_follow(row, true);
        break;
    case AI_STAGE_INTO:
        stage_into(row);
        break;
    case AI_STAGE_MEGAPHONE:
        stage_follow(row, false);
        // Posted in every frame of the stage, and only for the player.
        if (g_fsm_table[row].m_target == g_player_object && g_player_object >= 0)
            g_cop_radio.post_event(RADIO_MEGAPHONE, g_player_object);
        break;
    case AI_STAGE_HANDBRAKE:
        stage_handbrake(row);
        break;
    case AI_STAGE_FRONT:
        stage_front(row);
        break;
    case AI_STAGE_ROAD_BLOCK:
        stage_road_block(row);
        break;
    case AI_STAGE_PUSHING:
        stage_beside(row, true);
        break;
    case AI_STAGE_STATUS:
        stage_follow(row, false);
        break;
    default:
        break;
    }
}

// Leaves the controls unapplied, so that the caller can still change throttle and brake.
void ai_cops_drive_chosen_lane(int row)
{
    D3DVECTOR p;
    int w;
    const int c = choose(row, p, w);
    ai_drive_to_point(row, c, p.x, p.y, p.z);
}

void ai_cops_log_stage(int row)
{
    const t_fsm_row& r = g_fsm_table[row];
    // A row without a tactic is logged as END, like one at its end mark.
    const int type = r.m_tactic ? r.m_tactic[r.m_tactic_stage].m_type : AI_STAGE_END;
    log_printf("Cop %d tactic stage %d: %s\n", r.m_object, r.m_tactic_stage,
               type >= 0 && type < AI_STAGE_TYPES ? k_stage_names[type] : "END");
}
