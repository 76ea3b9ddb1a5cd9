/*
 * Puts traffic cars on paths in two ways. A route car is moved here, one spline step per update,
 * and can start over with a new look; a handed-over car is only placed at its first point and then
 * entered in the traffic table, whose driver moves it. Both kinds find their car through the
 * path's m_object, which the init functions fill, so init must come before activation.
 */
#include "game/pth_trfc.h"
#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "engine/rd_main.h"
#include "engine/tmg_main.h"
#include "game/ai_traffic.h"
#include "game/anm_main.h"
#include "game/car_data.h"
#include "game/car_dmg.h"
#include "game/car_light.h"
#include "game/car_phys.h"
#include "game/plr_car.h"
#include "game/pth_types.h"
#include "game/snd_main.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/process.h"

#include <cmath>

namespace
{
constexpr float k_mass = 1300.0f, k_restitution = 0.2f;
// Traffic states and types the traffic driver gives the handed-over cars.
constexpr int k_wait_type = 2, k_wait_state = 4;
constexpr int k_join_type = 3, k_join_state = 5;

// random_vehicle takes a remainder by g_traffic_count, so a count of 0 must stop the game before
// any vehicle is drawn.
void require_traffic_types(int line)
{
    if (g_traffic_count == 0) fatal_error("%s (%d) No traffic types available", SRC_FILE, line);
}

// A random traffic type's vehicle.
const t_vehicle_data& random_vehicle()
{
    const int type = plat::rand() % g_traffic_count;
    return vehicle_data_get(g_vehicle_data, g_traffic_types[type].m_name);
}

int vehicle_anim(const t_vehicle_data& v)
{
    return g_anim_system.find_anim_name_index(v.AnimName.c_str());
}

int add_car(int path, t_obj_handler handler, t_obj_handler collision, const t_vehicle_data& v)
{
    const int o =
        rceng_add_anim_object(0, 0, 0, 0, 0, 0, vehicle_anim(v), 0, handler, collision, 0, 0);
    g_paths[path].m_object = o;
    return o;
}

// The route's direction: rows from f as the traffic cars carry them (the
// side row is not normalised). A step of no length keeps the last orientation.
void orient(D3DMATRIX& world, const D3DVECTOR& p, const D3DVECTOR& q)
{
    if (pth_step_has_direction(p, q, true))
    {
        const D3DVECTOR d = vector_subtract(q, p);
        // The direction test has already ruled out steps of 0.01 or shorter, so this never divides
        // by zero.
        const D3DVECTOR f = vector_divide(d, std::sqrt(vector_dot(d, d)));
        // Side is horizontal and at right angles to f: for f = (0, 0, 1) it is (1, 0, 0), and up
        // becomes (0, 1, 0).
        const D3DVECTOR side = {f.z, 0.0f, -f.x};
        const D3DVECTOR up = vector_cross(f, side);
        matrix_set_row0(world, side.x, side.y, side.z);
        matrix_set_row1(world, up.x, up.y, up.z);
        matrix_set_row2(world, f.x, f.y, f.z);
    }
    world._41 = p.x;
    world._42 = p.y;
    world._43 = p.z;
}

// A new look and a new pass of 5 to 9 seconds.
void respawn(t_path_state& s)
{
    _d3d_objects[main_objects[s.m_object].m_object3d].m_anim = vehicle_anim(random_vehicle());
    const float seconds = static_cast<float>(plat::rand() % 5 + 5);
    // The pass length is fixed from the elapsed time at this moment: 5 seconds at 0.02 per frame
    // give 250 steps before rounding. Later changes in frame time do not alter the count.
    s.m_step_count = static_cast<int>(seconds / g_timer.get_elapsed());
    pth_round_step_count(s);
    s.m_step = 0;
}

// At the route's first point on its chunk, switched on for the traffic driver.
void place_at_start(int path)
{
    const t_path& p = g_paths[pth_check_path_index(path)];
    c_obj_main& m = main_objects[p.m_object];
    const t_path_point& first = p.m_points[0];
    _d3d_objects[m.m_object3d].m_position = {first.x, first.y, first.z};
    m.m_active = 1;
    m.m_alignment_handler = car_phys_corner_alignment;
    m.m_chunk = g_road.find_chunk(g_player_chunk, first.x, first.y, first.z);
}

// A car still in the traffic table is driving its route (or the traffic):
// starting it again would give one car two traffic entries.
bool in_traffic(int path)
{
    return ai_nwtrf_traffic_index(g_paths[path].m_object) >= 0;
}
} // namespace

void pth_traffic_init(int path)
{
    require_traffic_types(__LINE__);
    const t_vehicle_data& v = random_vehicle();
    // No handlers are needed, because pth_traffic_update moves this car itself.
    const int o = add_car(path, nullptr, nullptr, v);
    snd_set_object_sound(o, "HOOG4");
    c_obj_main& m = main_objects[o];
    m.m_active = 0;
    m.m_flags = OBJ_FLAG_RECOLOUR;
    car_add_lights(v.CarType, o);
}

int pth_traffic_update(t_path_state& s)
{
    require_traffic_types(__LINE__);
    snd_play_object_sound(s.m_object, 1);
    D3DVECTOR p{}, q{};
    // Both points are taken before the step is advanced, and the same limit is tested again
    // afterwards. With 100 steps, the update at step 97 computes them but moves on to 98 and drops
    // them, so step 96 is the last one shown. The zero points set above are therefore never
    // applied.
    if (s.m_step < s.m_step_count - 2)
    {
        p = pth_state_position(s, s.m_step);
        q = pth_state_position(s, s.m_step + 1);
    }
    ++s.m_step;
    c_obj_main& m = main_objects[s.m_object];
    if (s.m_step < s.m_step_count - 2)
    {
        c_3dobject& body = _d3d_objects[m.m_object3d];
        orient(body.m_world, p, q);
        body.m_position = p;
        m.m_chunk = g_road.find_chunk(g_player_chunk, p.x, p.y, p.z);
    }
    else if (s.m_respawn)
        respawn(s);
    return pth_end_chunk_reached(s);
}

// Unlike the route car, this one gets the traffic and collision handlers and a physics entry,
// since the traffic driver takes it over on activation. It stays inactive until place_at_start
// switches it on.
void pth_traffic_car_init(int path)
{
    require_traffic_types(__LINE__);
    const t_vehicle_data& v = random_vehicle();
    const int o = add_car(path, ai_traffic_handler, mesh_damage_collision_func, v);
    rceng_init_object_physics(o, 0, 0, 0, 0, k_mass, k_restitution, 4.0f, 1.0f);
    get_free_physics_list_entry(o);
    snd_set_object_sound(o, "HOOG4");
    c_obj_main& m = main_objects[o];
    m.m_on_track = 1;
    m.m_active = 0;
    m.m_flags = OBJ_FLAG_OBSTACLE | OBJ_FLAG_RECOLOUR;
    car_add_lights(v.CarType, o);
}

int pth_wait_car_activate(int path)
{
    if (in_traffic(path)) return 1;
    // The car must stand on its first point and chunk before the traffic driver receives it.
    place_at_start(path);
    ai_nwtrf_add_traffic(g_paths[path].m_object, k_wait_type, k_wait_state, -1, path);
    return 1;
}

int pth_join_car_activate(int path)
{
    if (in_traffic(path)) return 1;
    place_at_start(path);
    main_objects[g_paths[path].m_object].m_side = -1;
    ai_nwtrf_add_traffic(g_paths[path].m_object, k_join_type, k_join_state, -1, path);
    return 1;
}
