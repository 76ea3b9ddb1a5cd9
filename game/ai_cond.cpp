/*
 * Tests on one row of g_fsm_table, answering 0 for no and another value for yes. Most compare the
 * row's car with the player or with its m_target by chunk, angle or speed. Several also act: a
 * started attack stores the target that later tests read, and others reset timers, change the
 * controls or switch the siren off. How often and in what order they are called therefore matters.
 */
#include "game/ai_cond.h"

#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "engine/tmg_main.h"
#include "game/ai_cops.h"
#include "game/ai_fsm.h"
#include "game/ai_geom.h"
#include "game/ai_map.h"
#include "game/ai_race.h"
#include "game/car_cops.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "libraries/dx3d/object3d.h"

#include <cstdlib>
#include <initializer_list>

namespace
{
const c_obj_main& object_of(int object)
{
    return main_objects[object];
}
const c_obj_main& car_of(int row)
{
    return object_of(g_fsm_table[row].m_object);
}
float speed_of(int object)
{
    return object_of(object).m_velocity[2];
}

D3DVECTOR position_of(int object)
{
    return _d3d_objects[object_of(object).m_object3d].m_position;
}

int angle_to(int row, int object)
{
    const D3DVECTOR p = position_of(object);
    return ai_angle_to_point(g_fsm_table[row].m_object, p.x, p.y, p.z);
}

int chunks_to_player(int row)
{
    return rceng_chunk_distance(car_of(row).m_chunk, object_of(g_player_object).m_chunk);
}

// The player lies behind this racer in the race.
bool player_behind(int row)
{
    return g_player_race_position > g_racers[row].m_position;
}

bool beside(int a)
{
    // Two windows of 1024 units centred on 1024 and 3072, bounds excluded.
    return (a > 512 && a < 1536) || (a > 2560 && a < 3584);
}

// The first type flag that is set decides the kind of attack.
int attack_kind(int row)
{
    const int flags = g_fsm_table[row].m_type_flags;
    for (int f : {AI_TYPE_IRRITATING, AI_TYPE_AGGRESSIVE, AI_TYPE_PUSHING})
        if (flags & f) return f;
    return 0;
}

int attack_irritating(int row)
{
    const int d = chunks_to_player(row);
    // Being in the same chunk, distance 0, does not count. The target is stored only once the
    // attack is granted.
    if (d <= 0 || d > 3 || !player_behind(row)) return 0;
    g_fsm_table[row].m_target = g_player_object;
    return 1;
}

int attack_aggressive(int row)
{
    if (car_of(row).m_chunk != object_of(g_player_object).m_chunk) return 0;
    const int a = angle_to(row, g_player_object);
    if (!(a < 1324 || a > 2772)) return 0;
    g_fsm_table[row].m_target = g_player_object;
    return 2;
}

int attack_pushing(int row)
{
    if (car_of(row).m_chunk != object_of(g_player_object).m_chunk ||
        !(speed_of(g_player_object) > 35.0f))
        return 0;
    const int a = angle_to(row, g_player_object);
    int result = 0;
    if (a > 512 && a < 1536)
        result = 3;
    else if (a > 2560 && a < 3584)
        result = 4;
    // 3 and 4 tell the caller which of the two windows the player is in; outside both, target and
    // timer stay untouched.
    if (result != 0)
    {
        g_fsm_table[row].m_side_timer = 0;
        g_fsm_table[row].m_target = g_player_object;
    }
    return result;
}
} // namespace

int ai_cond_always(int)
{
    return 1;
}

int ai_cond_stuck(int row)
{
    return g_fsm_table[row].m_stuck_timer > 2.0f ? 1 : 0;
}

int ai_cond_reverse_done(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    if (!(r.m_reverse_timer > 2.5f)) return 0;
    // A yes also changes the controls, so this is more than a question.
    r.m_control.m_brake = 0;
    r.m_control.m_throttle = 100;
    return 1;
}

int ai_cond_siren_off_after_4s(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    // The call itself adds the time, so two calls in one frame would count it twice. At most 0.1 s
    // goes in per call, so the wait takes some 40 calls or more. attack_pushing zeroes the same
    // timer.
    if (r.m_side_timer < 4.0f)
    {
        r.m_side_timer += g_timer.get_elapsed();
        return 0;
    }
    r.m_side_timer = 0;
    car_cops_set_siren(r.m_object, 0);
    return 1;
}

int ai_cond_attack_player(int row)
{
    // A negative number means there is no player; it must be caught before it serves as an index.
    if (g_player_object < 0) return 0;
    switch (attack_kind(row))
    {
    case AI_TYPE_IRRITATING:
        return attack_irritating(row);
    case AI_TYPE_AGGRESSIVE:
        return attack_aggressive(row);
    case AI_TYPE_PUSHING:
        return attack_pushing(row);
    default:
        return 0;
    }
}

int ai_cond_keep_attacking(int row)
{
    if (g_player_object < 0) return 0;
    const t_fsm_row& r = g_fsm_table[row];
    switch (attack_kind(row))
    {
    case AI_TYPE_IRRITATING:
    {
        const int d = chunks_to_player(row);
        // Looser than the start, which needs a distance of 3 or less: at 4 or 5 a running attack
        // goes on but no new one begins, so it does not flicker at the limit.
        return d > 0 && d <= 5 && player_behind(row) ? 1 : 0;
    }
    case AI_TYPE_AGGRESSIVE:
    {
        const int w = car_of(row).m_obstacle_waypoint;
        return wmap_player_on_waypoint(wmap_neighbour(w, WMAP_ONE_BACK_B)) ||
                       wmap_player_on_waypoint(wmap_neighbour(w, WMAP_ONE_BACK_A))
                   ? 1
                   : 0;
    }
    case AI_TYPE_PUSHING:
        if (r.m_target < 0) return 0;
        // Looser again: started above 35 in the same chunk, kept down to 30 and one chunk apart.
        return speed_of(r.m_target) >= 30.0f &&
                       rceng_chunk_distance(car_of(row).m_chunk, object_of(r.m_target).m_chunk) <=
                           1 &&
                       beside(angle_to(row, r.m_target))
                   ? 1
                   : 0;
    default:
        return 0;
    }
}

int ai_cond_stuck_target_fast(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    if (!(r.m_stuck_timer > 2.0f)) return 0;
    if (r.m_target >= 0 && speed_of(r.m_target) > 20.0f) return 1;
    // A slow or absent target restarts the wait, so the next yes needs the timer to pass 2 again.
    // On a yes it is left as it is.
    r.m_stuck_timer = 0;
    return 0;
}

int ai_cond_overshot_target(int row)
{
    const t_fsm_row& r = g_fsm_table[row];
    if (r.m_target < 0) return 0;
    const bool road_block =
        r.m_tactic && r.m_tactic[r.m_tactic_stage].m_type == AI_STAGE_ROAD_BLOCK;
    // The sign matters: an offset of 4 counts, 3 and -4 do not.
    return ai_chunk_offset(car_of(row).m_chunk, object_of(r.m_target).m_chunk) > 3 && !road_block
               ? 1
               : 0;
}

int ai_cond_tactic_finished(int row)
{
    const t_fsm_row& r = g_fsm_table[row];
    return r.m_tactic && r.m_tactic[r.m_tactic_stage].m_type == AI_STAGE_END ? 1 : 0;
}

int ai_cond_far_from_player(int row)
{
    return g_player_object >= 0 && chunks_to_player(row) > 30 ? 1 : 0;
}

int ai_cond_target_lost(int row)
{
    const t_fsm_row& r = g_fsm_table[row];
    if (r.m_target < 0) return 0;
    // Lost in either direction: 51 and -51 count, 50 does not.
    return std::abs(ai_chunk_offset(car_of(row).m_chunk, object_of(r.m_target).m_chunk)) > 50 ? 1
                                                                                              : 0;
}
