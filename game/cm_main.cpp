// Placeholder until this module is built.
#include "game/cm_main.h"

#include "engine/cam_main.h"

int g_camera_slots[20] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
int g_active_camera_slot = 0;
void handle_game_cameras() {}
void change_active_camera(int slot) { g_active_camera_slot = slot; }
void set_player_camera_mode(int) {}
void set_camera_object(int) {}
void active_camera_view(float& x, float& y, float& z)
{
    const c_camera& c = cameras[g_camera_slots[g_active_camera_slot]];
    x = c.m_target[0] - c.m_position[0];
    y = c.m_target[1] - c.m_position[1];
    z = c.m_target[2] - c.m_position[2];
}
void init_game_cameras() {}
