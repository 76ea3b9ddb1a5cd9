/*
 * Maps each path type to its handlers and supplies the movers that simply ride a spline. The table
 * is indexed by type number, and its columns run in the order init, activate, update, end and
 * exit. Init creates an inactive object and stores it in the path, activate starts a running state
 * for it, update advances that state, end switches the object off, and exit removes it. Other path
 * movers reuse the helpers for positions, headings and the end chunk.
 */
#include "game/pth_types.h"
#include "engine/obj_main.h"
#include "game/anm_main.h"
#include "game/plr_car.h"
#include "game/pth_cam.h"
#include "game/pth_cop.h"
#include "game/pth_heli.h"
#include "game/pth_spline.h"
#include "game/pth_trfc.h"
#include "game/snd_main.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int k_type_object = 3;

int finish_at_once(t_path_state&)
{
    return 1;
}

// The object has no sound, which is why pth_mover_update and pth_mover_end leave sound alone for
// k_type_object.
void init_object(int path)
{
    pth_add_mover(path, "e00_rond", nullptr);
}
void init_train(int path)
{
    pth_add_mover(path, "C_TREIN", "TRAIN");
}
void init_plane(int path)
{
    pth_add_mover(path, "a_VLIEGT", "PLANE");
}
int activate_plain(int path)
{
    return pth_mover_activate(path, 0);
}
int activate_respawning(int path)
{
    return pth_mover_activate(path, 1);
}
} // namespace

// The position of a row is its type number, so rows must not be reordered: row 6 is the route car,
// for example. Rows 9 and 10 have no update or end handler because the traffic driver moves those
// cars.
const t_path_type g_path_types[PATH_TYPE_COUNT] = {
    {nullptr, nullptr, finish_at_once, nullptr, nullptr},
    {nullptr, pth_camera_activate, pth_camera_update, pth_camera_end, nullptr},
    {pth_cop_init, init_cop_path_type, nullptr, nullptr, pth_mover_exit},
    {init_object, activate_plain, pth_mover_update, pth_mover_end, pth_mover_exit},
    {init_train, activate_plain, pth_mover_update, pth_mover_end, pth_mover_exit},
    {pth_heli_init, activate_respawning, pth_heli_update, pth_mover_end, pth_heli_exit},
    {pth_traffic_init, activate_respawning, pth_traffic_update, pth_mover_end, pth_mover_exit},
    {init_plane, activate_plain, pth_mover_update, pth_mover_end, pth_mover_exit},
    {pth_cop_init, init_cop_path_type, nullptr, nullptr, pth_mover_exit},
    {pth_traffic_car_init, pth_wait_car_activate, nullptr, nullptr, pth_mover_exit},
    {pth_traffic_car_init, pth_join_car_activate, nullptr, nullptr, pth_mover_exit},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int pth_add_mover(int path, const char* anim, const char* sound)
{
    const int index = g_anim_system.find_anim_name_index(anim);
    const int o = rceng_add_anim_object(0, 0, 0, 0, 0, 0, index, 0, nullptr, nullptr, 0, 0);
    main_objects[o].m_active = 0;
    snd_set_object_sound(o, sound);
    g_paths[path].m_object = o;
    return o;
}

// Needs a valid m_object in the path, so the type's init must have run first.
int pth_mover_activate(int path, int respawn)
{
    main_objects[g_paths[path].m_object].m_active = 1;
    t_path_state s;
    s.m_running = 1;
    // With 0.5 each tangent is half the distance between the neighbouring points, the usual
    // Catmull-Rom choice.
    s.m_tension = 0.5f;
    s.m_object = g_paths[path].m_object;
    s.m_camera = -1;
    s.m_path = path;
    s.m_respawn = respawn;
    s.m_loop = 0;
    pth_start_active_path(s);
    return 1;
}

void pth_mover_end(t_path_state& s)
{
    c_obj_main& m = main_objects[s.m_object];
    if (g_paths[s.m_path].m_type != k_type_object)
    {
        CSndSourceList& sources = g_snd_engine.m_Sources;
        // m_user2 is the index of the sound source, so it is checked against the list before use.
        if (sources.m_Items && m.m_user2 >= 0 && m.m_user2 < sources.m_Count)
            sources.Get(m.m_user2)->Stop();
    }
    m.m_active = 0;
}

// Frees the object that pth_mover_end merely switched off. Setting m_object to -1 makes a second
// call do nothing.
void pth_mover_exit(int path)
{
    t_path& p = g_paths[path];
    if (p.m_object < 0) return;
    // Lights and rotors are 3D objects of their own.
    if (main_objects[p.m_object].m_sub_object_count > 0) rceng_free_sub_objects(p.m_object);
    rceng_remove_object(p.m_object);
    p.m_object = -1;
}

// An end chunk of 0 means the path has none, so such a mover is never stopped here.
int pth_end_chunk_reached(t_path_state& s)
{
    const int end = g_paths[s.m_path].m_end_chunk;
    if (end == 0 || end != g_player_chunk) return 0;
    s.m_running = 0;
    return 1;
}

D3DVECTOR pth_state_position(const t_path_state& s, int step)
{
    return pth_get_position(s.m_path, s.m_step_count, step, s.m_tension, s.m_loop);
}

bool pth_step_has_direction(const D3DVECTOR& p, const D3DVECTOR& q, bool with_height)
{
    constexpr float k_min_step = 0.01f; // a millimetre
    const float dx = q.x - p.x, dy = with_height ? q.y - p.y : 0.0f, dz = q.z - p.z;
    // Comparing squares avoids a square root: a step of 0.02 gives 0.0004 and passes the limit of
    // 0.0001, while 0.005 gives 0.000025 and fails.
    return dx * dx + dy * dy + dz * dz > k_min_step * k_min_step;
}

float pth_heading(const D3DVECTOR& p, const D3DVECTOR& q)
{
    // The quarter turn taken off makes a step along +z heading 0 and one along +x minus a quarter
    // of the table. Results run from minus three quarters to plus one quarter of the table, so
    // they may be negative.
    const float a = std::atan2(q.z - p.z, q.x - p.x) - 0.5f * k_math_pi;
    return a * table_entries_float / (2 * k_math_pi);
}

int pth_mover_update(t_path_state& s)
{
    c_obj_main& m = main_objects[s.m_object];
    if (g_paths[s.m_path].m_type != k_type_object) snd_play_object_sound(s.m_object, 1);
    // Always with the player, so the mover is handled and drawn wherever it flies.
    m.m_chunk = g_player_chunk;
    // Two steps before the end the mover stays where it is.
    if (s.m_step < s.m_step_count - 2)
    {
        const D3DVECTOR p = pth_state_position(s, s.m_step);
        const D3DVECTOR q = pth_state_position(s, s.m_step + 1);
        ++s.m_step;
        // With 100 steps the last position set is that of step 97, and q then looks ahead to step
        // 98.
        c_3dobject& body = _d3d_objects[m.m_object3d];
        // A step of no length gives no direction: the mover keeps its heading.
        if (pth_step_has_direction(p, q, false)) body.m_rotation[1] = pth_heading(p, q);
        body.m_position = p;
        obj3d_calc_matrix(m.m_object3d);
    }
    return pth_end_chunk_reached(s);
}
