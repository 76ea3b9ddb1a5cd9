/*
 * Runs a police car from its patrol to its release. The handler lets a car without a row in
 * g_fsm_table look for speeders, and steps the state machine for a car that has one.
 * ai_cops_assign takes a free police row, picks a tactic and starts the pursuit, which
 * ai_cops_run_tactic plays stage by stage. A pursuit ends in an arrest, which stops all chasers of
 * that target, or in the car cruising off until it is far enough from the player to be released. A
 * police row is free exactly when its m_object is -1, so that field must be cleared last, after
 * everything that still needs the car.
 */
#include "game/ai_cops_chase.h"
#include "engine/obj_main.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "engine/tmg_main.h"
#include "game/ai_cops.h"
#include "game/ai_cops_stage.h"
#include "game/ai_ctrl.h"
#include "game/ai_fsm.h"
#include "game/ai_geom.h"
#include "game/ai_main.h"
#include "game/ai_racer.h"
#include "game/ai_radio.h"
#include "game/ai_traffic.h"
#include "game/car_cops.h"
#include "game/car_drive.h"
#include "game/car_light.h"
#include "game/car_phys.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/plr_state.h"
#include "game/winmain.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/process.h"

namespace
{
constexpr float k_police_corner_divisor = 19.0f;
// A pursuit starts its stuck timer below zero, so three seconds of driving are added up before the
// timer even reaches 0.
constexpr float k_stuck_grace = -3.0f;
// About 7.1 as a speed, so the target need not stand quite still: 5 forward and 4 sideways give 25
// + 16 = 41, which is slow enough.
constexpr float k_arrest_speed_squared = 50.0f;
constexpr float k_arrest_distance_squared = 25000.0f; // world units: 15.8 m
constexpr float k_siren_off_seconds = 4.0f;
constexpr float k_cruise_off_speed = 16.0f;
constexpr int k_release_distance = 30; // chunks from the player

float frame_time()
{
    return g_timer.get_elapsed();
}

c_obj_main& object(int o)
{
    return main_objects[o];
}

// Forward, sideways and yaw velocities fall by 5 x dt x their value.
void brake_to_rest(int o)
{
    c_obj_main& m = object(o);
    // The share lost per frame: at 0.02 s k is 0.1, so a tenth of each velocity goes and the car
    // slows smoothly instead of stopping dead.
    const float k = 5 * frame_time();
    m.m_velocity[2] -= k * m.m_velocity[2];
    m.m_velocity[0] -= k * m.m_velocity[0];
    m.m_angular_velocity[1] -= k * m.m_angular_velocity[1];
}

int chunk_count()
{
    return g_road.m_chunks.m_size;
}

int first_free_police_row()
{
    for (int r = FSM_FIRST_POLICE_ROW; r < FSM_ROWS; ++r)
        if (g_fsm_table[r].m_object == -1) return r;
    return -1;
}

bool is_player(int o)
{
    // The sign test keeps a target of -1 from matching a player object that does not exist.
    return o >= 0 && o == g_player_object;
}

// The speed limit in m/s of a speed sign, 0 for none.
float sign_limit(int sign)
{
    const t_violation_limits& v = g_violation_limits;
    switch (sign)
    {
    case 4:
        return v.m_max_speed60;
    case 5:
        return v.m_max_speed80;
    case 6:
        return v.m_max_speed120;
    case 8:
        return v.m_no_max_speed;
    default:
        return 0;
    }
}

int cops_allowed(int target)
{
    const t_intel_general& g = g_intel_general;
    if (is_player(target))
        return g_difficulty == 0 ? g.m_cops_per_player_easy : g.m_cops_per_player_hard;
    return g.m_cops_per_racer;
}

// Returns a reference because the callers both read the timer and set it back. The player's timer
// lives outside the table; a target that is neither the player nor a racer is fatal.
float& chase_timer_of(int target)
{
    if (is_player(target)) return g_player_chase_timer;
    const int r = ai_racer_index(target);
    if (r < 0) fatal_error("%s:%d Target object is not a racer", SRC_FILE, __LINE__);
    return g_fsm_table[r].m_chase_timer;
}

// On a circuit a target that was just chased is left alone for a while: the
// longer ago, the more likely a new chase is refused. Below one second the
// timer counts as one second (the gate then always lets the chase start).
bool chase_gate_refuses(int target)
{
    if (g_track_info[g_etappe].m_circuit != 1) return false;
    // The lower bound of 1 also keeps the modulo from dividing by zero.
    const int seconds = std::max(1, static_cast<int>(chase_timer_of(target)));
    // With 10 seconds and a frame of 0.02 s the right side is 100, so a draw of 0 lets the chase
    // start and 1 to 9 (200 and more) refuse it. With 1 second the draw can only be 0.
    return 200.0f * static_cast<float>(plat::rand() % seconds) > 5000.0f * frame_time();
}

// Cars cruising off no longer count, so a new one may take their place. Every other state does
// count, including a roadblock car waiting for this target.
int cops_on(int target)
{
    int n = 0;
    for (int r = FSM_FIRST_POLICE_ROW; r < FSM_ROWS; ++r)
        if (g_fsm_table[r].m_object >= 0 && g_fsm_table[r].m_target == target &&
            g_fsm_table[r].m_state != AI_STATE_CRUISE_OFF)
            ++n;
    return n;
}

void take_over_car(int cop)
{
    c_obj_main& m = object(cop);
    m.m_flags |= OBJ_FLAG_OBSTACLE | OBJ_FLAG_RECOLOUR;
    if (g_player_object >= 0) m.m_side = object(g_player_object).m_side;
    car_cops_set_siren(cop, 1);
    // Only a car that is also in the traffic table has a flag to set there.
    const int traffic = ai_nwtrf_traffic_index(cop);
    if (traffic >= 0) g_traffic_table[traffic].m_flags |= TRF_POLICE_CAR;
    m.m_object_handler = ai_cop_handler;
    m.m_on_track = 0;
    m.m_alignment_handler = car_phys_corner_alignment;
}

// The rows change whatever their state, so the arresting car itself and waiting roadblock cars
// with this target stop too.
void stop_chasers_of(int target)
{
    for (int r = FSM_FIRST_POLICE_ROW; r < FSM_ROWS; ++r)
        if (g_fsm_table[r].m_object >= 0 && g_fsm_table[r].m_target == target)
            g_fsm_table[r].m_state = AI_STATE_STOP_AFTER_ARREST;
}
} // namespace

// A row that an earlier police car gave back starts from cleared fields.
t_fsm_row& ai_cops_take_row(int r, int cop, int state, int target)
{
    t_fsm_row& row = g_fsm_table[r];
    ai_fsm_reset_row(row, state);
    ai_reset_car_control(row.m_control);
    ai_reset_chunk_tracker(row.m_tracker, r);
    row.m_object = cop;
    row.m_target = target;
    // Only ai_cops_assign gives the row a tactic afterwards. The pursue state reads through this
    // pointer without a test, so no other caller may start a row in that state.
    row.m_tactic = nullptr;
    row.m_tactic_stage = 0;
    row.m_stage_timer = 0;
    return row;
}

void ai_cop_handler(int o)
{
    const int row = ai_fsm_find_row(o);
    object(o).m_flags |= OBJ_FLAG_RECOLOUR;
    // While frozen the car only brakes; its state machine and timers stand still and go on from
    // the same point later.
    if (g_ai_frozen)
    {
        brake_to_rest(o);
        return;
    }
    if (row < 0)
    {
        // A pursuit assigned here gets its first step on the next frame, when the row is found;
        // until then the lights stay off.
        ai_cops_spot_speeders(o);
        car_drive_damp_velocities(o);
        car_set_cop_lights(o, 0);
        return;
    }
    ai_fsm_step(row);
    HandleAIObject(row);
    const t_fsm_row& r = g_fsm_table[row];
    // The step may have released the row, so the lights go on only if the row still belongs to
    // this car.
    car_set_cop_lights(o, r.m_object == o && r.m_state != AI_STATE_CRUISE_OFF ? 1 : 0);
}

// Looks at the chunk two behind the police car, so a speeder is caught just after passing on its
// way up. Racers are tried before the player, and the first speeding racer ends the search even if
// the assignment is refused.
void ai_cops_spot_speeders(int cop)
{
    int c = object(cop).m_chunk - 2;
    // Wraps round the start of the track: on 300 chunks, a car in chunk 1 looks at chunk 299.
    if (c < 0) c += chunk_count();
    if (ai_fsm_find_row(cop) >= 0) return;
    for (int r = 0; r < FSM_RACER_ROWS; ++r)
    {
        const t_fsm_row& racer = g_fsm_table[r];
        // A racer that has finished is out of the race: nobody chases it.
        if (racer.m_object < 0 || racer.m_state == AI_STATE_FINISHED) continue;
        const c_obj_main& car = object(racer.m_object);
        if (car.m_chunk == c && car.m_velocity[2] >= racer.m_tracker.m_speed_limit)
        {
            ai_cops_assign(cop, racer.m_object);
            return;
        }
    }
    if (g_player_object < 0 || c != g_player_chunk) return;
    int sign = 0, lanes = 0;
    ai_backtrack_triggers(cop, sign, lanes);
    // The player is measured against the sign found by searching back from the police car; without
    // a sign the limit is 0 and the player is left alone.
    const float limit = sign_limit(sign);
    if (limit > 0 && object(g_player_object).m_velocity[2] > limit)
        ai_cops_assign(cop, g_player_object);
}

// All refusals come before the row is touched, so a result of 0 leaves the table and the car
// unchanged. Cop type 2 takes part only when g_league is 2.
int ai_cops_assign(int cop, int target)
{
    const int type = ai_cops_cop_type(cop);
    if (!g_police || (type == 2 && g_league != 2)) return 0;
    const int limit = cops_allowed(target);
    if (chase_gate_refuses(target)) return 0;
    const int r = first_free_police_row();
    if (r < 0 || cops_on(target) >= limit) return 0;
    // Must come before the settings below, because taking the row clears its car control, tactic
    // and timers.
    t_fsm_row& row = ai_cops_take_row(r, cop, AI_STATE_PURSUE, target);
    row.m_control.m_corner_divisor = k_police_corner_divisor;
    log_printf("Cop %d chases object %d\n", cop, target);
    if (is_player(target)) g_cop_radio.post_event(RADIO_PURSUIT_START, target);
    chase_timer_of(target) = 1.0f;
    take_over_car(cop);
    row.m_tactic = ai_cops_choose_tactic(cop);
    // Types 0 to 2 select the records 6 to 8.
    row.m_control.m_vehicle_record = type + 6;
    row.m_stuck_timer = k_stuck_grace;
    ai_cops_log_stage(r);
    return 1;
}

void ai_cops_run_tactic(int r)
{
    if (r < 0 || r >= FSM_ROWS)
        fatal_error("%s:%d Invalid entry in the FSM table %d", SRC_FILE, __LINE__, r);
    t_fsm_row& row = g_fsm_table[r];
    const t_tactic_stage& stage = row.m_tactic[row.m_tactic_stage];
    // A tactic whose last stage ended while the car was reversing or turning
    // round comes back here at its end mark: the tactic is over.
    if (stage.m_type == AI_STAGE_END)
    {
        row.m_state = AI_STATE_GIVE_UP;
        return;
    }
    if (stage.m_type < 0 || stage.m_type >= AI_STAGE_TYPES)
        fatal_error("%s:%d Unknown tactic stage %d", SRC_FILE, __LINE__, stage.m_type);
    ai_cops_run_stage(r, stage.m_type);
    // A stage can end the pursuit by itself, as ROAD_BLOCK does when it is the last one; the timer
    // check must then not advance the tactic past its end mark.
    if (row.m_state != AI_STATE_PURSUE) return;
    // Read again instead of using the reference above, since a ROAD_BLOCK stage has already moved
    // on to the next one.
    const t_tactic_stage& now = row.m_tactic[row.m_tactic_stage];
    // Most stages add to the timer only while the car is in position, so a stage of 5 seconds may
    // take much longer. The comparison is strict: a duration of 0 ends once some time has been
    // counted.
    if (static_cast<float>(now.m_duration) < row.m_stage_timer)
    {
        row.m_stage_timer = 0;
        ++row.m_tactic_stage;
        // The HANDBRAKE stage uses this as its mark that the slide has begun, so it must not carry
        // over into a later stage.
        row.m_control.m_handbrake = 0;
        ai_cops_log_stage(r);
    }
}

int ai_cond_arrest(int r)
{
    const t_fsm_row& row = g_fsm_table[r];
    if (row.m_target < 0) return 0;
    const c_obj_main& t = object(row.m_target);
    const float v2 = t.m_velocity[2] * t.m_velocity[2] + t.m_velocity[0] * t.m_velocity[0];
    const D3DVECTOR& a = _d3d_objects[object(row.m_object).m_object3d].m_position;
    const D3DVECTOR& b = _d3d_objects[t.m_object3d].m_position;
    // Height is ignored. A target 100 units away along both axes gives 20000 and is within reach;
    // 120 along both gives 28800 and is not.
    const float dx = a.x - b.x, dz = a.z - b.z;
    return v2 < k_arrest_speed_squared && dx * dx + dz * dz < k_arrest_distance_squared ? 1 : 0;
}

void ai_state_arrest(int r)
{
    t_fsm_row& row = g_fsm_table[r];
    row.m_side_timer = 0;
    const int target = row.m_target;
    log_printf("Cop %d arrests object %d\n", row.m_object, target);
    if (is_player(target))
    {
        // Outside the racing state the game state and the radio are left alone, but the chasers
        // below stop all the same.
        if (g_game_state == GS_RACING)
        {
            set_game_state(GS_ARRESTED);
            g_cop_radio.post_event(RADIO_ARREST, target);
        }
    }
    else
    {
        const int racer = ai_racer_index(target);
        if (racer < 0) fatal_error("An illegal racer was arrested in %s %d", SRC_FILE, __LINE__);
        // Caught up with after its finish, it stays finished; the chase ends.
        if (g_fsm_table[racer].m_state != AI_STATE_FINISHED)
            g_fsm_table[racer].m_state = AI_STATE_ARRESTED;
    }
    stop_chasers_of(target);
}

void ai_state_stop_after_arrest(int r)
{
    brake_to_rest(g_fsm_table[r].m_object);
}

void ai_state_arrested(int r)
{
    t_fsm_row& row = g_fsm_table[r];
    c_obj_main& m = object(row.m_object);
    // Zeroed every frame, unlike the gradual braking of the police cars; only the ground and
    // wobble steps still move the body.
    row.m_control.m_throttle = 0;
    row.m_control.m_brake = 0;
    m.m_velocity[2] = 0;
    m.m_velocity[0] = 0;
    m.m_angular_velocity[1] = 0;
    car_drive_follow_ground(row.m_object);
    car_drive_roll_wobble(row.m_object);
    car_drive_pitch_wobble(row.m_object);
}

void ai_state_give_up(int r)
{
    log_printf("Cop %d gives up\n", g_fsm_table[r].m_object);
    g_cop_radio.post_event(RADIO_PURSUIT_GIVEN_UP, 0);
    ai_apply_car_control(r);
}

void ai_state_cruise_off(int r)
{
    t_fsm_row& row = g_fsm_table[r];
    const int cop = row.m_object;
    c_obj_main& m = object(cop);
    m.m_on_track = 0;
    // Sets the controls without applying them, so the changes below still reach this frame's
    // ai_apply_car_control.
    ai_cops_drive_chosen_lane(r);
    row.m_control.m_handbrake = 0;
    if (m.m_velocity[2] > k_cruise_off_speed)
    {
        row.m_control.m_throttle = 0;
        // Rises by 200 a second up to 100, so full braking takes half a second; at 0.02 s each
        // frame adds 4.
        row.m_control.m_brake = std::min(100.0f, row.m_control.m_brake + 200 * frame_time());
    }
    ai_apply_car_control(r);
    row.m_stuck_timer += frame_time();
    car_set_cop_lights(cop, 0);
    // Without a player object the car is not released here and goes on cruising.
    if (g_player_object >= 0 &&
        rceng_chunk_distance(m.m_chunk, object(g_player_object).m_chunk) > k_release_distance)
        row.m_state = AI_STATE_RELEASE;
}

void ai_state_release(int r)
{
    t_fsm_row& row = g_fsm_table[r];
    object(row.m_object).m_active = 0;
    log_printf("Cop %d released\n", row.m_object);
    // Has to happen while the row still holds its target, before ai_cops_release_row resets it.
    chase_timer_of(row.m_target) = 1.0f;
    ai_cops_release_row(r);
}

void ai_cops_release_row(int r)
{
    if (r < FSM_FIRST_POLICE_ROW)
        fatal_error("Illegal cop, this is a racer: %s %d", SRC_FILE, __LINE__);
    t_fsm_row& row = g_fsm_table[r];
    // The entry is looked up by the row's object, so this must come before m_object is set to -1.
    const int entry = car_cops_find_active(row.m_object);
    if (entry >= 0) g_active_cops[entry] = -1;
    row.m_object = -1;
    ai_fsm_reset_row(row, -1);
}

int ai_cops_join_from_path(int cop, int path)
{
    const int r = first_free_police_row();
    if (r < 0) return 0;
    t_fsm_row& row = ai_cops_take_row(r, cop, AI_STATE_FOLLOW_PATH, g_player_object);
    // The same record a pursuing car of cop type 0 gets.
    row.m_control.m_vehicle_record = 6;
    row.m_path = path;
    row.m_tracker.m_path_point = 0;
    c_obj_main& m = object(cop);
    m.m_flags |= OBJ_FLAG_OBSTACLE | OBJ_FLAG_RECOLOUR;
    m.m_alignment_handler = car_phys_corner_alignment;
    return 1;
}

int ai_cops_path_in_use(int path)
{
    for (const t_fsm_row& row : g_fsm_table)
        if (row.m_object >= 0 && row.m_path == path) return 1;
    return 0;
}

int ai_cops_find_chaser(int o)
{
    for (int r = FSM_FIRST_POLICE_ROW; r < FSM_ROWS; ++r)
        if (g_fsm_table[r].m_object >= 0 && g_fsm_table[r].m_target == o)
            return g_fsm_table[r].m_object;
    return -1;
}
