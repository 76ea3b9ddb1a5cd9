#include "game/ai_rank.h"

#include "engine/obj_main.h"
#include "game/ai_cops.h"
#include "game/ai_ctrl.h"
#include "game/ai_fsm.h"
#include "game/ai_geom.h"
#include "game/ai_main.h"
#include "game/ai_map.h"
#include "game/ai_race.h"
#include "game/ai_racer.h"
#include "game/ai_rowtr.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/plr_state.h"
#include "libraries/dx3d/object3d.h"

namespace
{
int racer_object(int i)
{
    return g_fsm_table[i].m_object;
}
int progress(int i)
{
    return ai_state_of(racer_object(i)).m_progress;
}

// Whether car `other` counts as ahead of the car `self` at equal progress.
bool ahead_at_equal_progress(int self, int other)
{
    if (self < 0) return true;
    const D3DVECTOR p = _d3d_objects[main_objects[other].m_object3d].m_position;
    return !ai_point_behind_object(self, p.x, p.y, p.z);
}

int cars_ahead_of_player()
{
    int position = 0;
    for (int i = 0; i < RACER_COUNT; ++i)
    {
        if (racer_object(i) < 0) continue;
        const int p = progress(i);
        if (p > g_player_distance)
            ++position;
        else if (p == g_player_distance &&
                 ahead_at_equal_progress(g_player_object, racer_object(i)))
            ++position;
    }
    return position;
}

// Whether racer j is ahead of racer i at equal progress. Each pair is
// decided once, from the lower racer's car, so that exactly one of the two
// is ahead: asked from both cars, two racers side by side (or at one spot)
// could each see the other behind, or each in front, and share a place.
bool racer_ahead_at_equal_progress(int i, int j)
{
    if (i < j) return ahead_at_equal_progress(racer_object(i), racer_object(j));
    return !ahead_at_equal_progress(racer_object(j), racer_object(i));
}

int cars_ahead_of_racer(int i)
{
    int position = 0;
    const int mine = progress(i);
    for (int j = 0; j < RACER_COUNT; ++j)
    {
        if (j == i || racer_object(j) < 0) continue;
        const int p = progress(j);
        if (p > mine)
            ++position;
        else if (p == mine && racer_ahead_at_equal_progress(i, j))
            ++position;
    }
    // The player takes the place.
    if (position >= g_player_race_position) ++position;
    return position;
}

void set_up_racer_row(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    ai_reset_car_control(r.m_control);
    ai_fsm_reset_row(r, AI_STATE_RACER_DRIVE);
    ai_reset_chunk_tracker(r.m_tracker, row);
    if (r.m_object < 0) return;
    // A racer starts with the speed limit of its section.
    int speed = 0, lane = 0;
    ai_backtrack_triggers(r.m_object, speed, lane);
    ai_row_racer_trigger(row, speed);
}

void set_up_police_row(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    r.m_object = -1;
    ai_reset_car_control(r.m_control);
    ai_reset_chunk_tracker(r.m_tracker, row);
}
} // namespace

void ai_update_race_positions()
{
    if (!g_opponents)
    {
        g_player_race_position = 0;
        return;
    }
    if (!g_player_finished) g_player_race_position = cars_ahead_of_player();
    for (int i = 0; i < RACER_COUNT; ++i)
        if (racer_object(i) >= 0 && !g_racers[i].m_finished)
            g_racers[i].m_position = cars_ahead_of_racer(i);
}

void ai_init_race()
{
    for (int row = 0; row < FSM_RACER_ROWS; ++row)
        set_up_racer_row(row);
    ai_racer_read_settings();
    for (int row = FSM_FIRST_POLICE_ROW; row < FSM_ROWS; ++row)
        set_up_police_row(row);
    ai_cops_read_tactics();
    ai_fsm_fill_racer_transitions();
    ai_fsm_fill_police_transitions();
    wmap_reset_walkers();
}
