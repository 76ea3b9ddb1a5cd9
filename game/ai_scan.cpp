#include "game/ai_scan.h"

#include "game/ai_fsm.h"
#include "game/car_drive.h"
#include "engine/tmg_main.h"

#include <cmath>

int ScanPath(int, int, int depth, int, D3DVECTOR&, D3DVECTOR&)
{
    return depth > 25 ? -2 : -1;
}

// The car slides and turns until it stops: no forward step runs.
void ai_state_spin(int row)
{
    t_fsm_row& r = g_fsm_table[row];
    t_car_control& c = r.m_control;
    c.m_handbrake = 1;
    c.m_steering = std::fmin(100.0f, c.m_steering + 75.0f * g_timer.get_elapsed());
    c.m_throttle = 0;
    c.m_brake = 0;
    car_drive_racer_steer(r.m_object, c, row);
    car_drive_follow_ground(r.m_object);
    car_drive_pitch_wobble(r.m_object);
    car_drive_roll_wobble(r.m_object);
}

void ai_state_scan_pursuit(int) {}

void ai_state_follow_path(int) {}
