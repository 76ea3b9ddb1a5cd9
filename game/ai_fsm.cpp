/*
 * Drives each computer car through a table of states. ai_fsm_step looks in the racer or police
 * table for a rule that leaves the row's state, and HandleAIObject runs the action of the state
 * the row is in, followed by chunk tracking and road triggers. The two meet only in g_fsm_table,
 * where the row number decides which table and which triggers apply. The transition tables have to
 * be filled before the first step, since an empty entry never fires.
 */
#include "game/ai_fsm.h"

#include "engine/obj_main.h"
#include "engine/tmg_main.h"
#include "game/ai_cond.h"
#include "game/ai_cops_chase.h"
#include "game/ai_ctrl.h"
#include "game/ai_racer.h"
#include "game/ai_rowtr.h"
#include "game/ai_scan.h"
#include "game/car_cops.h"
#include "game/gm_settings.h"
#include "game/snd_main.h"
#include "game/winmain.h"
#include "libraries/dxdraw/msg.h"

t_fsm_row g_fsm_table[FSM_ROWS];
t_fsm_transition g_racer_transitions[FSM_TRANSITIONS];
t_fsm_transition g_police_transitions[FSM_TRANSITIONS];

namespace
{
// Writes over whatever the entry held. The entry number is also the rule's priority, because
// take_transition searches from 0 upward.
int set_transition(t_fsm_transition* table, int entry, int from, int to, int expected,
                   t_fsm_condition condition)
{
    if (entry > FSM_TRANSITIONS - 1 || entry < 0) return 0;
    table[entry] = {from, to, expected, condition};
    return 1;
}

// A police car that is finished or cruising off falls silent.
void stop_car_sound(int object)
{
    // m_user2 is used as an index into the sound sources; a value outside the list means there is
    // nothing to stop.
    const int source = main_objects[object].m_user2;
    if (source >= 0 && source < g_snd_engine.m_Sources.m_Count)
        g_snd_engine.m_Sources.Get(source)->Stop();
}

void update_sound(int row)
{
    const t_fsm_row& r = g_fsm_table[row];
    if (r.m_object < 0) return;
    const bool silent = !ai_is_racer_row(row) &&
                        (r.m_state == AI_STATE_FINISHED || r.m_state == AI_STATE_CRUISE_OFF);
    if (silent)
        stop_car_sound(r.m_object);
    else
        snd_play_object_sound(r.m_object, 1);
}

// Tries the rules in table order and stops at the first whose condition returns exactly the
// expected value. A condition is called only for rules that leave the current state, but it may be
// called several times a step when several rules use it. The new state's own rules wait for the
// next step.
void take_transition(int row, const t_fsm_transition* table)
{
    t_fsm_row& r = g_fsm_table[row];
    for (int i = 0; i < FSM_TRANSITIONS; ++i)
    {
        const t_fsm_transition& t = table[i];
        // Skipping -1 also keeps a released row, whose state is -1, from matching the empty
        // entries.
        if (t.m_from == -1 || t.m_from != r.m_state || !t.m_condition) continue;
        if (t.m_condition(row) == t.m_expected)
        {
            r.m_state = t.m_to;
            return;
        }
    }
}

// Runs the action of the row's state; false when the dispatcher returns
// without tracking (state 8, and a roadblock row that released itself).
bool run_action(int row)
{
    switch (g_fsm_table[row].m_state)
    {
    case AI_STATE_RACER_DRIVE:
    case AI_STATE_RACER_DRIVE_2:
    case AI_STATE_PATH_COP_DRIVE:
        ai_state_racer_drive(row);
        return true;
    case 2:
    case 4:
    case 11:
    case 16:
    case 17:
        return true; // nothing enters these states
    case AI_STATE_ARREST:
        ai_state_arrest(row);
        return true;
    case AI_STATE_STOP_AFTER_ARREST:
        ai_state_stop_after_arrest(row);
        return true;
    case AI_STATE_ARRESTED:
        ai_state_arrested(row);
        return true;
    case AI_STATE_RELEASE:
        ai_state_release(row);
        return false;
    case AI_STATE_FINISHED:
    case AI_STATE_TURN_ROUND:
        ai_state_spin(row);
        return true;
    case AI_STATE_REVERSE:
        ai_state_reverse(row);
        return true;
    case AI_STATE_SCAN_PURSUIT:
        ai_state_scan_pursuit(row);
        return true;
    case AI_STATE_GIVE_UP:
        ai_state_give_up(row);
        return true;
    case AI_STATE_FOLLOW_PATH:
        ai_state_follow_path(row);
        return true;
    case AI_STATE_FOLLOW_PLAYER:
    case AI_STATE_BLOCK_PLAYER:
        ai_state_follow_player(row);
        return true;
    case AI_STATE_PUSH_PLAYER_A:
    case AI_STATE_PUSH_PLAYER_B:
        ai_state_push_player(row);
        return true;
    case AI_STATE_PURSUE:
        ai_cops_run_tactic(row);
        return true;
    case AI_STATE_CRUISE_OFF:
        ai_state_cruise_off(row);
        return true;
    case AI_STATE_ROADBLOCK_WAIT:
        ai_state_roadblock_wait(row);
        // The wait action can free the row, so the object is read again after the call; a freed
        // row must not be tracked.
        return g_fsm_table[row].m_object >= 0;
    default:
        // States without a case end here, including the -1 of a released row, so such a row must
        // not be dispatched.
        fatal_error("Illegal state. Function: HandleAIObject");
    }
}
} // namespace

void ai_fsm_step(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    // Runs before the transition, so the sound follows the state the row had on entry; a police
    // car that turns to cruising off in this step falls silent in the next.
    update_sound(row);
    if (ai_is_racer_row(row))
        r.m_chase_timer += g_timer.get_elapsed();
    else if (g_texture_copy != 0)
        car_cops_update_blink();
    take_transition(row, ai_is_racer_row(row) ? g_racer_transitions : g_police_transitions);
}

void HandleAIObject(int row)
{
    if (!g_player_input_on || !g_game_running) return;
    if (row < 0) fatal_error("(%s):%d. Illegal entry in FSM Table", SRC_FILE, __LINE__);
    if (!run_action(row)) return;
    // The action just run may have given up the car, and ai_chunk_track indexes main_objects with
    // it.
    if (g_fsm_table[row].m_object >= 0) ai_chunk_track(row);
    if (ai_is_racer_row(row))
        ai_row_racer_triggers(row);
    else
        ai_row_police_triggers(row);
}

int ai_fsm_set_racer_transition(int entry, int from, int to, int expected,
                                t_fsm_condition condition)
{
    return set_transition(g_racer_transitions, entry, from, to, expected, condition);
}

int ai_fsm_set_police_transition(int entry, int from, int to, int expected,
                                 t_fsm_condition condition)
{
    return set_transition(g_police_transitions, entry, from, to, expected, condition);
}

void ai_fsm_fill_racer_transitions()
{
    // Order matters: from state 0 the stuck test comes before the attacks, so a jammed racer backs
    // out rather than starting one.
    ai_fsm_set_racer_transition(0, 0, 10, 1, ai_cond_stuck);
    ai_fsm_set_racer_transition(1, 10, 0, 1, ai_cond_reverse_done);
    // One condition serves four rules, its result selecting the attack: 1 to 4 lead to states 20
    // to 23. A result of 3 fails entries 2 and 4 and matches entry 6, giving state 22; 0 matches
    // none, and the racer drives on.
    ai_fsm_set_racer_transition(2, 0, 20, 1, ai_cond_attack_player);
    // The expected value is 0 here: the attack ends once the condition no longer holds.
    ai_fsm_set_racer_transition(3, 20, 0, 0, ai_cond_keep_attacking);
    ai_fsm_set_racer_transition(4, 0, 21, 2, ai_cond_attack_player);
    ai_fsm_set_racer_transition(5, 21, 0, 0, ai_cond_keep_attacking);
    ai_fsm_set_racer_transition(6, 0, 22, 3, ai_cond_attack_player);
    ai_fsm_set_racer_transition(7, 22, 0, 0, ai_cond_keep_attacking);
    ai_fsm_set_racer_transition(8, 0, 23, 4, ai_cond_attack_player);
    ai_fsm_set_racer_transition(9, 23, 0, 0, ai_cond_keep_attacking);
    // No rule in this table leads into state 7, so it has to be set from outside; this is only the
    // way back to driving.
    ai_fsm_set_racer_transition(10, 7, 0, 1, ai_cond_siren_off_after_4s);
    // An attacker pinned against the player (or anything else) backs out as
    // a driving racer does; its attack never ends while the player stands.
    ai_fsm_set_racer_transition(11, 20, 10, 1, ai_cond_stuck);
    // Reversing always returns to state 0 through entry 1, so an interrupted attack has to be
    // chosen afresh.
    ai_fsm_set_racer_transition(12, 21, 10, 1, ai_cond_stuck);
    ai_fsm_set_racer_transition(13, 22, 10, 1, ai_cond_stuck);
    ai_fsm_set_racer_transition(14, 23, 10, 1, ai_cond_stuck);
}

void ai_fsm_fill_police_transitions()
{
    // For a pursuing car (24) the entry numbers rank the exits: stuck, overshot, tactic finished,
    // arrest, target lost. If a tactic finishes in the step in which an arrest is possible, the
    // car gives up.
    ai_fsm_set_police_transition(0, 24, 10, 1, ai_cond_stuck_target_fast);
    ai_fsm_set_police_transition(1, 10, 24, 1, ai_cond_reverse_done);
    ai_fsm_set_police_transition(2, 24, 18, 1, ai_cond_overshot_target);
    // The same condition as the entry before with the opposite result, so the car turns round for
    // exactly as long as it is past its target.
    ai_fsm_set_police_transition(3, 18, 24, 0, ai_cond_overshot_target);
    ai_fsm_set_police_transition(4, 24, 15, 1, ai_cond_tactic_finished);
    ai_fsm_set_police_transition(5, 25, 8, 1, ai_cond_far_from_player);
    ai_fsm_set_police_transition(6, 24, 5, 1, ai_cond_arrest);
    // States 5 and 15 are left through ai_cond_always, yet each is kept until a later step because
    // only one transition is taken at a time. That gives their actions a chance to run.
    ai_fsm_set_police_transition(7, 5, 6, 1, ai_cond_always);
    ai_fsm_set_police_transition(8, 6, 25, 1, ai_cond_siren_off_after_4s);
    ai_fsm_set_police_transition(9, 26, 5, 1, ai_cond_arrest);
    ai_fsm_set_police_transition(10, 24, 15, 1, ai_cond_target_lost);
    ai_fsm_set_police_transition(11, 15, 25, 1, ai_cond_always);
}

void ai_fsm_reset_row(t_fsm_row& row, int state)
{
    row.m_state = state;
    row.m_target = -1;
    row.m_laps = 0;
    row.m_second_counter = 0;
    row.m_side_timer = 0;
    // Negative means grace: ai_chunk_track does not reset it, and ai_speed_control ignores the
    // lane speed until it reaches 0.
    row.m_stuck_timer = -10.0f;
    row.m_path = -1;
    row.m_lane_preference = 0;
    // Only the previous chunk is cleared; the current one keeps its value until
    // ai_reset_chunk_tracker or the next tracking call.
    row.m_tracker.m_previous_chunk = -1;
    row.m_active_boost = -1;
    for (t_boost_entry& b : row.m_boosts)
        b = {-1, -1};
    row.m_chase_timer = 1.0f;
}

int ai_fsm_find_row(int object)
{
    // Free rows hold -1, so without this test a search for "no object" would return the first free
    // row.
    if (object < 0) return -1;
    for (int i = 0; i < FSM_ROWS; ++i)
        if (g_fsm_table[i].m_object == object) return i;
    return -1;
}

int ai_racer_index(int object)
{
    if (object < 0) return -1;
    for (int i = 0; i < FSM_RACER_ROWS; ++i)
        if (g_fsm_table[i].m_object == object) return i;
    return -1;
}

int ai_row_object(int row)
{
    return g_fsm_table[row].m_object;
}
