#include "game/ai_racer.h"

#include "game/ai_ctrl.h"
#include "game/ai_fsm.h"
#include "game/ai_lane.h"
#include "engine/obj_main.h"
#include "engine/rd_drmap.h"
#include "engine/tmg_main.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/process.h"

#include <cmath>

namespace
{
float frame_time()
{
    return g_timer.get_elapsed();
}

// Steers for the chosen lane's waypoint with speed control.
void drive_chosen_lane(int row)
{
    const int c = ai_choose_lane(row);
    const D3DVECTOR p = g_driver_map[g_lane_candidates[c].m_waypoint].m_position;
    ai_drive_to_point(row, c, p.x, p.y, p.z);
    ai_apply_car_control(row);
    g_fsm_table[row].m_stuck_timer += frame_time();
}
} // namespace

void ai_racer_handler(int object)
{
    const int row = ai_fsm_find_row(object);
    if (row < 0)
        fatal_error("(%s):%d. Given racer object is not active in Finite State Machine table\n",
                    SRC_FILE, __LINE__);
    ai_fsm_step(row);
    HandleAIObject(row);
}

void ai_racer_read_settings() {}

void ai_racer_boosts(int) {}

D3DVECTOR ai_side_offset(int, int)
{
    return {0, 0, 0};
}

void ai_state_racer_drive(int row)
{
    g_fsm_table[row].m_lane_preference = 0;
    drive_chosen_lane(row);
}

void ai_state_reverse(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    t_car_control& c = r.m_control;
    if (r.m_stuck_timer >= 2.0f)
    {
        c.m_throttle = 0;
        c.m_steering = static_cast<float>(50 - plat::rand() % 100);
        r.m_reverse_timer = 0;
        r.m_stuck_timer = -3.0f;
        ai_apply_car_control(row);
        return;
    }
    c.m_brake = std::fmin(100.0f, c.m_brake + 100.0f * frame_time());
    if (main_objects[r.m_object].m_velocity[2] < 2.0f) r.m_reverse_timer += frame_time();
    ai_apply_car_control(row);
}

void ai_state_follow_player(int row)
{
    drive_chosen_lane(row);
}

void ai_state_push_player(int row)
{
    drive_chosen_lane(row);
}
