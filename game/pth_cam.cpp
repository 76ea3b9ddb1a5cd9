#include "game/pth_cam.h"
#include "engine/cam_main.h"
#include "engine/obj_main.h"
#include "game/cm_main.h"
#include "game/ev_main.h"
#include "game/plr_car.h"
#include "game/pth_types.h"
#include "game/winmain.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "platform/core/clock.h"

#include <cmath>

int g_fly_by_phase = 0;
std::uint32_t g_fly_by_start = 0;

namespace
{
constexpr int k_race_start_state = 1;
constexpr std::uint32_t k_wait_ms = 1000;
constexpr float k_arrived = 1.0f;
constexpr float k_glide_share = 0.1f;

void start_count_down()
{
    start_game_action(GA_COUNT_DOWN, countdown_start, countdown_poll, countdown_end);
}

// Behind the car as the player camera stands there (its offset read
// directly: the player camera may be in a mode without a position lock).
D3DVECTOR player_camera_aim(int car3d)
{
    const c_camera& player_cam = cameras[g_camera_slots[CAM_PLAYER]];
    const c_3dobject& car = _d3d_objects[car3d];
    return vector_add(vector_rotate(player_cam.m_position_lock_offset, car.m_world),
                      car.m_position);
}
} // namespace

int pth_camera_activate(int path)
{
    if (g_game_state != k_race_start_state) return 0;
    t_path& p = g_paths[pth_check_path_index(path)];
    p.m_time += 1000;
    t_path_state s;
    s.m_running = 1;
    s.m_tension = 0.5f;
    s.m_object = main_objects[g_player_object].m_object3d;
    s.m_camera = g_camera_slots[CAM_ANY];
    s.m_path = path;
    const int slot = pth_start_active_path(s);
    if (slot < 0)
    {
        // No slot to fly in: the race must still start.
        start_count_down();
        return 0;
    }
    c_camera& cam = cameras[s.m_camera];
    cam.release_position_lock();
    cam.release_target_lock();
    cam.m_use_orientation_up = 0;
    change_active_camera(CAM_ANY);
    const D3DVECTOR at = pth_state_position(g_active_paths[slot].m_state, 0);
    cam.set_position(at.x, at.y, at.z);
    // The offset the release left (the getter refuses an unlocked camera).
    const D3DVECTOR offset = cam.m_target_lock_offset;
    cam.set_target_lock(s.m_object, offset.x, offset.y, offset.z);
    // The game clock, so the wait is the same however fast frames come.
    g_fly_by_start = plat::tick_count();
    g_fly_by_phase = 0;
    return 1;
}

int pth_camera_update(t_path_state& s)
{
    c_camera& cam = cameras[s.m_camera];
    switch (g_fly_by_phase)
    {
    case 0:
        if (plat::tick_count() - g_fly_by_start >= k_wait_ms) g_fly_by_phase = 1;
        return 0;
    case 1:
    {
        const D3DVECTOR at = pth_state_position(s, s.m_step % s.m_step_count);
        ++s.m_step;
        if (s.m_step >= s.m_step_count - 2)
            g_fly_by_phase = 2;
        else
            cam.set_position(at.x, at.y, at.z);
        return 0;
    }
    default:
    {
        const D3DVECTOR d = vector_subtract(player_camera_aim(s.m_object), cam.m_position);
        if (std::sqrt(vector_dot(d, d)) <= k_arrived)
        {
            s.m_running = 0;
            return 1;
        }
        cam.set_position(cam.m_position.x + d.x * k_glide_share,
                         cam.m_position.y + d.y * k_glide_share,
                         cam.m_position.z + d.z * k_glide_share);
        return 0;
    }
    }
}

void pth_camera_end(t_path_state&)
{
    start_count_down();
}
