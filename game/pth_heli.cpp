#include "game/pth_heli.h"
#include "engine/obj_main.h"
#include "game/anm_main.h"
#include "game/plr_car.h"
#include "game/pth_types.h"
#include "game/snd_main.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"

#include <cmath>

namespace
{
constexpr float k_rotor_turn = 512; // angle units per frame

// Kept within a turn, so that a long race loses no precision.
void turn_rotor(float& angle)
{
    angle = std::fmod(angle + k_rotor_turn, table_entries_float);
}

void check_path(int path)
{
    if (path < 0 || path >= g_paths_available)
        fatal_error("%s (%d) Path does not exist! \nPath: %d, paths available: %d", SRC_FILE,
                    __LINE__, path, g_paths_available);
}

// Rows side, up and forward from the direction of flight; a step of no
// length leaves the orientation as it was rather than making it NaN.
void orient(D3DMATRIX& world, const D3DVECTOR& p, const D3DVECTOR& q)
{
    if (pth_step_has_direction(p, q, true))
    {
        const D3DVECTOR f = vector_normalise(vector_subtract(q, p));
        D3DVECTOR s = vector_normalise({f.z, 0.0f, -f.x});
        // Straight up or down: the side stays the one of the last frame.
        if (s.x == 0.0f && s.z == 0.0f) s = {world._11, world._12, world._13};
        const D3DVECTOR u = vector_cross(f, s);
        matrix_set_row0(world, s.x, s.y, s.z);
        matrix_set_row1(world, u.x, u.y, u.z);
        matrix_set_row2(world, f.x, f.y, f.z);
    }
    world._41 = p.x;
    world._42 = p.y;
    world._43 = p.z;
}
} // namespace

void pth_heli_init(int path)
{
    const int o = pth_add_mover(path, "C_HELI", nullptr);
    rceng_add_anim_sub_object(o, g_anim_system.find_anim_name_index("C_LBLADE"), 0, 0, 0, 0, 0, 0,
                              0);
    rceng_add_anim_sub_object(o, g_anim_system.find_anim_name_index("C_SBLADE"), 0, 0.026f, 7.06f,
                              -77.584f, 0, 0, 0);
    main_objects[o].m_active = 0;
    snd_set_object_sound(o, "HELI");
    check_path(path);
}

int pth_heli_update(t_path_state& s)
{
    c_obj_main& m = main_objects[s.m_object];
    m.m_chunk = g_player_chunk;
    if (s.m_step < s.m_step_count - 2)
    {
        const D3DVECTOR p = pth_state_position(s, s.m_step);
        const D3DVECTOR q = pth_state_position(s, s.m_step + 1);
        c_3dobject& body = _d3d_objects[m.m_object3d];
        orient(body.m_world, p, q);
        body.m_position = p;
        ++s.m_step;
        turn_rotor(_d3d_objects[rceng_get_sub_object(s.m_object, 0)].m_rotation[1]);
        turn_rotor(_d3d_objects[rceng_get_sub_object(s.m_object, 1)].m_rotation[0]);
    }
    snd_play_object_sound(s.m_object, 1);
    return pth_end_chunk_reached(s);
}

void pth_heli_exit(int path)
{
    check_path(path);
    pth_mover_exit(path);
}
