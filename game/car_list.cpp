/*
 * Creates the cars of a race and answers questions about them: their size, the world place of a
 * sub-object, and whether they head the right way. The vehicle data gives a car its animation,
 * sound and mass; add_game_car joins these in one engine object and enters it in g_car_list and
 * the physics list. The object index it returns is what the measuring and direction functions
 * take. Sizes come from the bounding box of the object's current mesh.
 */
#include "game/car_list.h"
#include "engine/obj_main.h"
#include "engine/rd_drmap.h"
#include "game/ai_main.h"
#include "game/anm_main.h"
#include "game/ai_race.h"
#include "game/ai_rank.h"
#include "game/car_cops.h"
#include "game/car_data.h"
#include "game/car_dmg.h"
#include "game/car_phys.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/snd_main.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"

#include <algorithm>

t_car_list_entry g_car_list[CAR_LIST_SIZE];

namespace
{
// Starts from the first corner, so no extreme start value is needed, and widens the box by the
// others. The result is in mesh units along the object's own axes.
void mesh_extent(int object, D3DVECTOR& lo, D3DVECTOR& hi)
{
    const t_bounding_box& b = _d3d_mesh_ptr[rceng_get_object_mesh(object)].m_bbox;
    lo = hi = b.m_corners[0];
    for (const D3DVECTOR& c : b.m_corners)
    {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
    }
}

// These two kinds get the four-wheel alignment, which keeps spring state for the player's car and
// the racers alone.
bool has_wheels(int kind)
{
    return kind == CAR_KIND_PLAYER || kind == CAR_KIND_RACER;
}
} // namespace

int add_game_car(const char* ref_name, int chunk, int lane, int side, int direction,
                 t_obj_handler object_handler, t_obj_handler collision_handler, int kind)
{
    const t_vehicle_data& model = vehicle_data_get(g_vehicle_data, ref_name);
    chunk = rceng_wrap_chunk(chunk);
    const D3DVECTOR p = rceng_get_waypoint_position(chunk, lane, side);
    const int sound = g_snd_engine.m_Sources.AddByName(model.SoundType.c_str());
    const int anim = g_anim_system.find_anim_name_index(model.AnimName.c_str());
    const int car = rceng_add_anim_object(p.x, p.y, p.z, 0, 0, 0, anim, 0, object_handler,
                                          collision_handler, 0, sound);
    // Length and width are measured on the mesh, so the animation object has to exist by now.
    rceng_init_object_physics(car, 0, 0, 0, 0, static_cast<float>(model.Mass), 0.2f,
                              car_get_length(car), car_get_width(car));
    rceng_set_object_to_chunk_angle(car, chunk, direction);
    c_obj_main& o = main_objects[car];
    o.m_chunk = o.m_previous_chunk = chunk;
    o.m_side = side;
    if (kind != CAR_KIND_TRAFFIC) o.m_both_sides = 1;
    o.m_obstacle_waypoint = rceng_get_waypoint_index(chunk, lane, side);
    o.m_alignment_handler = has_wheels(kind) ? car_phys_wheel_alignment : car_phys_corner_alignment;
    rceng_add_object_in_waypoint_obstacle_list(car);
    car_set_shadow(car);
    car_list_add(car, kind);
    get_free_physics_list_entry(car);
    obj3d_calc_matrix(o.m_object3d);
    return car;
}

// The cars of a race, in the order the race field needs them.
void init_game_cars()
{
    init_player_car();
    init_traffic();
    init_racers();
    ai_init_race();
    init_cops();
}

// Empties the entries only; the engine objects they name are not removed here.
void clear_car_list()
{
    for (t_car_list_entry& e : g_car_list)
        e = t_car_list_entry{};
    dmg_forget_damage_frames();
}

// Returns the lowest unused index without marking it, so the caller has to fill the entry before
// asking again. A full list stops the program.
int get_free_car_list_entry()
{
    for (int i = 0; i < CAR_LIST_SIZE; ++i)
        if (!g_car_list[i].used) return i;
    fatal_error("(get_free_car_list_entry) no more free entry's");
}

void car_list_add(int object, int kind)
{
    g_car_list[get_free_car_list_entry()] = {1, object, kind};
}

void car_set_shadow(int object)
{
    main_objects[object].m_custom_draw = g_car_shadow_object;
}

float car_get_width(int object)
{
    D3DVECTOR lo, hi;
    mesh_extent(object, lo, hi);
    // Mesh units are ten to a metre: an extent of 18 gives 1.8.
    return (hi.x - lo.x) * 0.1f;
}

float car_get_length(int object)
{
    D3DVECTOR lo, hi;
    mesh_extent(object, lo, hi);
    return (hi.z - lo.z) * 0.1f;
}

// The sub-object's position is held in the body's frame, so it is turned by the body's axes first
// and then moved by the body's position.
D3DVECTOR car_get_sub_object_position(int object, int i)
{
    const c_3dobject& body = _d3d_objects[main_objects[object].m_object3d];
    const c_3dobject& s = _d3d_objects[rceng_get_sub_object(object, i)];
    return vector_add(vector_rotate(s.m_position, body.m_world), body.m_position);
}

int car_is_driving_forward(int object)
{
    if (object < 0) return 1; // no car yet: nothing drives the wrong way
    const int side = track_driving_side();
    const c_obj_main& o = main_objects[object];
    const int w = rceng_get_waypoint_index(o.m_chunk, 0, side);
    // A lane that ends in a merge has no next link: its way on is its side
    // link, which still says which way the road runs.
    const int next = ai_next_waypoint(w);
    const D3DVECTOR d = vector_subtract(g_driver_map[next].m_position, g_driver_map[w].m_position);
    const D3DMATRIX& m = _d3d_objects[o.m_object3d].m_world;
    // The sign of the dot product of road direction and forward axis in the ground plane: road (0,
    // 10) and forward (0, -1) give -10, so 0. A car square across the road counts as forward.
    return d.x * m._31 + d.z * m._33 >= 0 ? 1 : 0;
}
