// The roadblock: two police cars placed across the road ahead of the player.
#include "engine/obj_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "engine/tmg_main.h"
#include "game/ai_cops.h"
#include "game/ai_cops_chase.h"
#include "game/ai_fsm.h"
#include "game/ai_geom.h"
#include "game/ai_map.h"
#include "game/ai_radio.h"
#include "game/car_phys.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/process.h"

#include <algorithm>

namespace
{
constexpr int k_roadblock_ahead = 50; // chunks ahead of the player

// The waypoint list a roadblock stands on: the left one on British tracks,
// whatever the driving direction (not the track's driving side, which the
// direction turns round).
int roadblock_side()
{
    return g_british == 1 ? 0 : 1;
}

int roadblock_side_lanes(int chunk)
{
    const c_chunk& c = g_chunks[g_road.m_chunks[chunk]];
    return roadblock_side() == 0 ? c.m_left_count : c.m_right_count;
}

bool occupied_around(int chunk)
{
    return wmap_chunk_occupied(rceng_wrap_chunk(chunk - 1)) || wmap_chunk_occupied(chunk) ||
           wmap_chunk_occupied(rceng_wrap_chunk(chunk + 1));
}

void place_car(int car, int chunk, int lane, bool corner_alignment)
{
    const int w = rceng_get_waypoint_index(chunk, lane, roadblock_side());
    c_obj_main& m = main_objects[car];
    _d3d_objects[m.m_object3d].m_position = g_driver_map[w].m_position;
    m.m_active = 1;
    m.m_chunk = chunk;
    // Filed in the obstacle lists of the lanes it blocks.
    m.m_side = roadblock_side();
    m.m_flags |= OBJ_FLAG_OBSTACLE;
    m.m_obstacle_waypoint = w;
    if (corner_alignment) m.m_alignment_handler = car_phys_corner_alignment;
    ai_cops_place_roadblock_row(car, g_player_object);
}

// Across the road: turned from the road's direction by a quarter turn.
void turn_across(int car)
{
    c_obj_main& m = main_objects[car];
    if (!m.m_active) return;
    const c_waypoint& w = g_driver_map[m.m_obstacle_waypoint];
    const int link = w.m_next >= 0 ? w.m_next : w.m_previous;
    if (link < 0) return;
    const D3DVECTOR& p = g_driver_map[link].m_position;
    c_3dobject& body = _d3d_objects[m.m_object3d];
    body.m_rotation[1] += static_cast<float>(ai_angle_to_point(car, p.x, p.y, p.z)) + 1024;
    obj3d_calc_matrix(m.m_object3d);
}
} // namespace

// The first chunk from 50 ahead on that is free of cars around it and whose
// next chunk has two lanes on the driving side; none in a whole lap places
// nothing.
void ai_cops_find_roadblock_chunk(int chunk)
{
    const int n = g_road.m_chunks.m_size;
    const int start = rceng_wrap_chunk(rceng_wrap_chunk(chunk) + k_roadblock_ahead % n);
    for (int k = 0; k < n; ++k)
    {
        const int c = rceng_wrap_chunk(start + k);
        if (occupied_around(c) || roadblock_side_lanes(rceng_wrap_chunk(c + 1)) < 2) continue;
        ai_cops_make_roadblock(c);
        return;
    }
}

void ai_cops_make_roadblock(int chunk)
{
    for (int car : g_roadblock_cars)
        if (car < 0 || ai_fsm_find_row(car) >= 0) return;
    const int n = roadblock_side_lanes(chunk);
    if (n < 1) return;
    if (n < 3)
        place_car(g_roadblock_cars[0], chunk, n == 2 ? plat::rand() % 2 : 0, false);
    else
    {
        place_car(g_roadblock_cars[0], chunk, 0, true);
        place_car(g_roadblock_cars[1], chunk, 2, true);
    }
    log_printf("Roadblock placed in chunk %d\n", chunk);
    g_cop_radio.post_event(RADIO_ROADBLOCK, g_player_object);
    for (int car : g_roadblock_cars)
        turn_across(car);
}

void ai_cops_place_roadblock_row(int car, int target)
{
    for (int r = FSM_FIRST_POLICE_ROW; r < FSM_ROWS; ++r)
    {
        t_fsm_row& row = g_fsm_table[r];
        if (row.m_object != -1) continue;
        ai_cops_take_row(r, car, AI_STATE_ROADBLOCK_WAIT, target);
        // After an arrest it drives off as the police model it is.
        row.m_control.m_vehicle_record = 6 + std::max(0, ai_cops_cop_type(car));
        main_objects[car].m_object_handler = ai_cop_handler;
        main_objects[car].m_on_track = 0;
        return;
    }
    log_printf("Could not place roadblock cop %d with target object %d\n", car, target);
}

void ai_state_roadblock_wait(int r)
{
    t_fsm_row& row = g_fsm_table[r];
    const int car = row.m_object;
    c_obj_main& m = main_objects[car];
    const float k = 5 * g_timer.get_elapsed();
    m.m_velocity[2] -= k * m.m_velocity[2];
    m.m_velocity[0] -= k * m.m_velocity[0];
    m.m_angular_velocity[1] -= k * m.m_angular_velocity[1];
    if (g_player_object < 0) return;
    // Left behind by the player: the car waits inactive for the next roadblock.
    if (ai_chunk_offset(m.m_chunk, main_objects[g_player_object].m_chunk) < -g_visible_chunks)
    {
        ai_cops_release_row(r);
        m.m_active = 0;
        m.m_object_handler = nullptr;
    }
}
