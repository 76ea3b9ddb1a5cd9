#include "game/pth_cop.h"
#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "engine/rd_main.h"
#include "engine/rd_query.h"
#include "game/ai_cops_chase.h"
#include "game/ai_geom.h"
#include "game/car_cops.h"
#include "game/car_dmg.h"
#include "game/car_light.h"
#include "game/car_phys.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/pth_types.h"
#include "game/snd_main.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"

#include <array>

namespace
{
constexpr float k_mass = 1200.0f, k_restitution = 0.2f;

// A path whose car waits for a free police row: the activation is tried
// again every frame while the player stays in its chunk, and says so once.
std::array<bool, PATH_COUNT> g_waiting_for_row{};

void check_path(int path)
{
    if (path < 0 || path >= g_paths_available)
        fatal_error("%s (%d) Path does not exist! \nPath: %d, paths available: %d", SRC_FILE,
                    __LINE__, path, g_paths_available);
}

// At the first point, on its chunk, facing the second point.
void place_at_start(int car, const t_path& p)
{
    c_obj_main& m = main_objects[car];
    c_3dobject& body = _d3d_objects[m.m_object3d];
    const t_path_point& first = p.m_points[0];
    body.m_position = {first.x, first.y, first.z};
    body.m_rotation[1] = 0;
    if (p.m_point_count > 1)
    {
        const t_path_point& next = p.m_points[1];
        body.m_rotation[1] = static_cast<float>(ai_angle_to_point(car, next.x, next.y, next.z));
    }
    obj3d_calc_matrix(m.m_object3d);
    m.m_chunk = m.m_previous_chunk = g_road.find_chunk(g_player_chunk, first.x, first.y, first.z);
    // The driving side, as for the stage's own police cars.
    m.m_side = track_driving_side();
    m.m_obstacle_waypoint = find_nearest_waypoint(car, m.m_side);
    for (float& v : m.m_velocity)
        v = 0;
}
} // namespace

void pth_cop_init(int path)
{
    const int o = pth_add_mover(path, "MPOLIZEI", "POLITIE_SIRENE");
    c_obj_main& m = main_objects[o];
    m.m_collision_handler = mesh_damage_collision_func;
    rceng_init_object_physics(o, 0, 0, 0, 0, k_mass, k_restitution, 4.0f, 1.0f);
    get_free_physics_list_entry(o);
    m.m_on_track = 1;
    m.m_active = 0;
    m.m_alignment_handler = car_phys_corner_alignment;
    // The police handler switches the roof lights every frame.
    car_init_cop_lights(o);
    check_path(path);
    g_waiting_for_row[path] = false;
}

int init_cop_path_type(int path)
{
    const bool retry = g_waiting_for_row[pth_check_path_index(path)];
    if (!retry) log_printf("Handling init_cop_path_type\n");
    if (ai_cops_path_in_use(path)) return 1;
    const t_path& p = g_paths[path];
    const int car = p.m_object;
    // Every police row busy: the car stays parked and the path is not started.
    g_waiting_for_row[path] = !ai_cops_join_from_path(car, path);
    if (g_waiting_for_row[path])
    {
        if (!retry) log_printf("No free police row for the path police car %d\n", car);
        return 0;
    }
    c_obj_main& m = main_objects[car];
    place_at_start(car, p);
    m.m_alignment_handler = car_phys_corner_alignment;
    m.m_active = 1;
    // Driven by the police state machine from now on.
    m.m_object_handler = ai_cop_handler;
    car_cops_set_siren(car, 1);
    return 1;
}
