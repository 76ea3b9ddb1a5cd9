/*
 * Turns the trigger ids met by an AI car into changes of its state-machine row. The per-frame
 * functions collect three ids and hand each to the racer or the police handler. A racer's id sets
 * the speed limit, marks half way or goes to the finish-line code, which on a circuit counts a lap
 * only if the half-way mark was met first. Laps and mark live in the row and so last from frame to
 * frame.
 */
#include "game/ai_rowtr.h"

#include "engine/obj_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "game/ai_fsm.h"
#include "game/ai_main.h"
#include "game/ai_race.h"
#include "game/car_cops.h"
#include "game/gm_settings.h"
#include "game/winmain.h"

namespace
{
bool on_circuit()
{
    return g_track_info[g_etappe].m_circuit != 0;
}

// The chunk's two ids, then the id of the car's waypoint.
template <class F> void for_each_trigger(int row, F handle)
{
    const c_obj_main& o = main_objects[g_fsm_table[row].m_object];
    const c_chunk& c = g_chunks[g_road.m_chunks[o.m_chunk]];
    const int ids[3] = {c.m_triggers[0], c.m_triggers[1],
                        g_driver_map[o.m_obstacle_waypoint].m_trigger};
    for (int id : ids)
        handle(row, id);
}

void finish(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    t_racer_info& racer = g_racers[row];
    // The trigger can act on many frames, so racer_finished is called only while m_finished is
    // still 0.
    if (!racer.m_finished) racer_finished(r.m_object);
    racer.m_finished = 1;
    r.m_state = AI_STATE_FINISHED;
}

void count_lap(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    r.m_laps += 1;
    // Overwriting the half-way mark keeps the next frame on the same trigger from counting another
    // lap.
    r.m_tracker.m_last_lap_trigger = AI_TRIGGER_FINISH;
    if (r.m_laps >= g_nr_laps) finish(row);
    if (r.m_laps == 1 && (r.m_type_flags & AI_TYPE_SLOW_START))
        r.m_control.m_corner_divisor += 3.0f;
    // With three laps the second count gives 2 == 3 - 1, the start of the last lap. With two laps
    // the first count can meet both tests and add 6 in all.
    if (r.m_laps == g_nr_laps - 1 && (r.m_type_flags & AI_TYPE_FINAL_LAP))
        r.m_control.m_corner_divisor += 3.0f;
}

void finish_line(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    if (!on_circuit())
    {
        finish(row);
        return;
    }
    const int chunk = main_objects[r.m_object].m_chunk;
    // Arriving from a chunk that is not lower drops the half-way mark in the else branch, so half
    // way must be met again before a lap counts.
    if (r.m_tracker.m_last_lap_trigger == AI_TRIGGER_HALF_WAY &&
        r.m_tracker.m_previous_chunk < chunk)
        count_lap(row);
    else
        r.m_tracker.m_last_lap_trigger = AI_TRIGGER_FINISH;
}
} // namespace

void ai_row_racer_trigger(int row, int id)
{
    t_chunk_tracker& t = g_fsm_table[row].m_tracker;
    switch (id)
    {
    case AI_TRIGGER_SPEED_60:
        t.m_speed_limit = g_violation_limits.m_max_speed60;
        break;
    case AI_TRIGGER_SPEED_80:
        t.m_speed_limit = g_violation_limits.m_max_speed80;
        break;
    case AI_TRIGGER_SPEED_120:
        t.m_speed_limit = g_violation_limits.m_max_speed120;
        break;
    case AI_TRIGGER_NO_LIMIT:
        t.m_speed_limit = g_violation_limits.m_no_max_speed;
        break;
    case AI_TRIGGER_HALF_WAY:
        t.m_last_lap_trigger = AI_TRIGGER_HALF_WAY;
        break;
    case AI_TRIGGER_FINISH:
        finish_line(row);
        break;
    default:
        break;
    }
}

void ai_row_racer_triggers(int row)
{
    for_each_trigger(row, ai_row_racer_trigger);
}

void ai_row_police_trigger(int row, int id)
{
    if ((id == AI_TRIGGER_FINISH || id == AI_TRIGGER_HALF_WAY) && !on_circuit())
        g_fsm_table[row].m_state = AI_STATE_FINISHED;
}

void ai_row_police_triggers(int row)
{
    if (g_game_state == 3 || g_game_state == 6) car_cops_set_siren(g_fsm_table[row].m_object, 0);
    for_each_trigger(row, ai_row_police_trigger);
}
