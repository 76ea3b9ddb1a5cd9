// Placeholder until this module is built: ten engine cameras, one per slot,
// and the player slot's camera held above the player's chunk, looking along
// the road, so that the road can be seen.
#include "game/cm_main.h"

#include "engine/cam_main.h"
#include "engine/rd_main.h"
#include "game/plr_car.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/math3d.h"

namespace
{
constexpr int k_slots = 10;
constexpr float k_height = 25.0f; // above the chunk's point
constexpr float k_back = 40.0f;   // behind it, against the road's direction
constexpr float k_ahead = 60.0f;  // the point looked at, ahead of it

void place_player_camera()
{
    if (g_road.m_chunks.m_state != 1 || g_road.m_chunks.m_size == 0) return;
    const c_chunk& c = g_chunks[g_road.m_chunks[g_player_chunk]];
    const D3DVECTOR p = c.m_position, d = c.m_direction;
    c_camera& cam = cameras[g_camera_slots[0]];
    cam.set_position(p.x - d.x * k_back, p.y + k_height, p.z - d.z * k_back);
    cam.set_target_lock(-1, p.x + d.x * k_ahead, p.y, p.z + d.z * k_ahead);
    cam.m_use_orientation_up = 0;
    cam.update();
    g_camera_slots[k_slots] = g_player_chunk;
}

void set_view_from_active_camera()
{
    if (!d3d_device.m_initialised) return;
    const c_camera& cam = cameras[g_camera_slots[g_active_camera_slot]];
    D3DMATRIX view;
    matrix_identity(view);
    d3du_view_matrix(view, cam.m_position, cam.m_target, D3DVECTOR{0.0f, 1.0f, 0.0f}, 0.0f);
    d3d_device.set_view_transform(view);
}
} // namespace

int g_camera_slots[20] = {};
int g_active_camera_slot = 0;

void handle_game_cameras()
{
    if (cameras.m_state != 1) return;
    if (g_active_camera_slot == 0) place_player_camera();
    set_view_from_active_camera();
}
void change_active_camera(int slot)
{
    g_active_camera_slot = slot;
}
void set_player_camera_mode(int) {}
void set_camera_object(int) {}
void active_camera_view(float& x, float& y, float& z)
{
    const c_camera& c = cameras[g_camera_slots[g_active_camera_slot]];
    x = c.m_target.x - c.m_position.x;
    y = c.m_target.y - c.m_position.y;
    z = c.m_target.z - c.m_position.z;
}
void init_game_cameras()
{
    init_cameras(k_slots);
    for (int i = 0; i < k_slots; ++i)
        g_camera_slots[i] = add_camera();
}
