/*
 * Turns a contact reported in g_collision into its effects: traffic cars pause, computer cars hit
 * by the player coast, meshes are dented by region, and the player gets damage, sound and sparks.
 * mesh_damage_collision_func is the entry point and passes the contact on to the others. Contact
 * points are kept at a tenth of mesh units, relative to the first car, so the second car needs an
 * inverted copy. The strength is read from g_collision throughout, which must still hold the
 * contact while these functions run.
 */
#include "game/car_dmg.h"
#include "engine/obj_main.h"
#include "game/ai_fsm.h"
#include "game/ai_race.h"
#include "game/ai_traffic.h"
#include "game/ai_trfdrv.h"
#include "game/gm_settings.h"
#include "game/par_main.h"
#include "game/plr_car.h"
#include "game/plr_state.h"
#include "game/winmain.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/clock.h"
#include "platform/core/process.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// Limits on the collision impulse. Below the soft limit a hit does no damage, the soft and middle
// limits separate the three crash sound classes, and the cap bounds the damage calculation.
constexpr int k_soft_limit = 18000;
constexpr int k_mid_limit = 25000;
constexpr int k_strength_cap = 35000;
constexpr std::uint32_t k_scrape_ms = 300;

// The game frame of each car's last regional damage, by main-object index
// (-1 none): a car takes regional damage at most once a frame.
std::vector<int> g_damage_frames;

// Grows the table on demand, with -1 for new cars; the index must not be negative. The reference
// is valid only until a call with a higher index resizes the vector, so use it at once.
int& damage_frame(int car)
{
    if (car >= static_cast<int>(g_damage_frames.size())) g_damage_frames.resize(car + 1, -1);
    return g_damage_frames[car];
}

// Far enough back that the first crash of a race is never taken as a scrape.
std::uint32_t g_last_crash_sound = 0;
// Until the first crash the stored time is ignored, so a small tick count at the start cannot look
// like a recent crash.
bool g_crash_sound_played = false;
// The engine calls the handlers of both cars of one contact; the second call
// must not count the same crash again.
struct t_last_pair
{
    int m_frame = -1;
    int m_first = -1;
    int m_second = -1;
} g_last_pair;

struct t_zone_region
{
    int m_zone;
    int m_region;
};
// Zones are the z part plus ten times the x part, each -1, 0 or 1. Regions run around the car from
// the +z edge by way of +x: 10 + 1 = 11 is the +z, +x corner and region 1, and 10 - 1 = 9 is the
// -z, +x corner and region 3. Zone 0, the middle, has no entry.
const t_zone_region k_zone_regions[] = {{1, 0},  {11, 1},  {10, 2},  {9, 3},
                                        {-1, 4}, {-11, 5}, {-10, 6}, {-9, 7}};

// Rounds away from zero to a whole number, as the rotation takes an integer angle: 10.2 gives 11
// and -10.2 gives -11.
int heading_of(int object)
{
    const float h = _d3d_objects[main_objects[object].m_object3d].m_rotation[1];
    return static_cast<int>(h > 0 ? std::ceil(h) : std::floor(h));
}

const D3DVECTOR& position_of(int object)
{
    return _d3d_objects[main_objects[object].m_object3d].m_position;
}

bool object_valid(int object)
{
    return object >= 0 && object < main_objects.m_size && main_objects.m_used[object];
}

// State 3 is TRF_STATE_COLLISION. Objects without a traffic entry are left alone, so the caller
// can pass either car of a contact.
void pause_traffic_car(int object)
{
    const int entry = ai_nwtrf_traffic_index(object);
    if (entry < 0) return;
    // A car that stands is not thrown off its course by a touch: in a pile
    // the standing cars touch again and again and would never drive on.
    if (ai_nwtrf_standing(object)) return;
    g_traffic_table[entry].m_contact_paused = 1;
    g_traffic_table[entry].m_state = 3;
    g_traffic_table[entry].m_timer = 2.0f;
    main_objects[object].m_on_track = 0;
}

// A computer car hit by the player coasts for a while.
void hold_if_hit_by_player(int driver, int other, float strength)
{
    // The second test matters without a player: g_player_object is then negative and must not
    // match an invalid object. The hold grows with the impulse: 20000 sets the timer to 2.
    if (other != g_player_object || g_player_object < 0) return;
    const int row = ai_fsm_find_row(driver);
    if (row >= 0) g_fsm_table[row].m_hold_timer = strength * 0.0001f;
}

// A point in the middle of the box: the zone of the edge it lies nearest,
// each side measured against its own extent; 0 for the very centre.
int nearest_edge_zone(float px, float pz, float x_max, float x_min, float z_max, float z_min)
{
    // Distance from the centre as a fraction of the half extent on that side. The minimum is
    // negative, so it is negated to give a length; an extent of 0 gives 0 and avoids the division.
    auto share = [](float p, float plus, float minus)
    {
        const float edge = p > 0 ? plus : -minus;
        return edge > 0 ? std::fabs(p) / edge : 0.0f;
    };
    const float sx = share(px, x_max, x_min), sz = share(pz, z_max, z_min);
    if (sx == 0 && sz == 0) return 0;
    // The larger fraction wins, and a tie goes to the x sides. At px 0.5 of x_max 1 and pz 0.6 of
    // z_max 2 the fractions are 0.5 and 0.3, so the zone is 10 although pz is the larger number.
    if (sx >= sz) return px > 0 ? 10 : -10;
    return pz > 0 ? 1 : -1;
}

// The car's regional damage arrays, or none.
bool damage_arrays(int car, float*& values, int*& levels)
{
    if (car == g_player_object)
    {
        values = g_player_damage_value;
        levels = g_player_damage_mesh;
        return true;
    }
    if (!g_opponents) return false;
    for (t_racer_info& r : g_racers)
        if (r.m_object == car)
        {
            values = r.m_val;
            levels = r.m_dam;
            return true;
        }
    return false;
}
} // namespace

int dmg_region_of_zone(int zone)
{
    for (const t_zone_region& z : k_zone_regions)
        if (z.m_zone == zone) return z.m_region;
    return -1;
}

int dmg_damage_frame(int car)
{
    return damage_frame(car);
}

// After this every car reads -1 again, so a frame number kept from before cannot match a later
// frame and suppress damage.
void dmg_forget_damage_frames()
{
    g_damage_frames.clear();
}

// Swaps the two cars and moves the contact point from the first car's frame into the second's: out
// to world space through heading and position of the first, then back through those of the second.
// With both headings 0, x 0.2 becomes 2; with the cars at 100 and 104 it lies at -2 from the
// second, stored as -0.2. The remaining fields are copied. Source and destination must be
// different records, since source is still read after destination is written.
void invert_collision(c_collision& destination, const c_collision& source)
{
    log_printf("-> Inverting collision structure.\n");
    log_printf("Source: object1 = %d, object 2 = %d.\n", source.m_object1, source.m_object2);
    log_printf("Source: point = (%f, %f, %f).\n", source.m_point.x, source.m_point.y,
               source.m_point.z);
    destination = source;
    destination.m_object1 = source.m_object2;
    destination.m_object2 = source.m_object1;
    const int first_heading = heading_of(source.m_object1);
    log_printf("Object1 y-angle = %f.\n", static_cast<float>(first_heading));
    const D3DVECTOR scaled{source.m_point.x * 10, source.m_point.y * 10, source.m_point.z * 10};
    D3DVECTOR v;
    rotate_vector_y(v, scaled, first_heading);
    // The turn is about the y axis, so the height is carried over unchanged here and after the
    // second rotation.
    v.y = scaled.y;
    log_printf("Rotating: vector = (%f, %f, %f).\n", v.x, v.y, v.z);
    const D3DVECTOR& p1 = position_of(source.m_object1);
    v.x += p1.x;
    v.y += p1.y;
    v.z += p1.z;
    log_printf("Translating: position = (%f, %f, %f), vector = (%f, %f, %f).\n", p1.x, p1.y, p1.z,
               v.x, v.y, v.z);
    const D3DVECTOR& p2 = position_of(source.m_object2);
    v.x -= p2.x;
    v.y -= p2.y;
    v.z -= p2.z;
    log_printf("Translating: position2 = (%f, %f, %f), vector = (%f, %f, %f).\n", p2.x, p2.y, p2.z,
               v.x, v.y, v.z);
    const int second_heading = heading_of(source.m_object2);
    D3DVECTOR back;
    rotate_vector_y(back, v, -second_heading);
    back.y = v.y;
    log_printf("Rotating: angle = %f, vector = (%f, %f, %f).\n",
               static_cast<float>(-second_heading), back.x, back.y, back.z);
    destination.m_point = D3DVECTOR{back.x * 0.1f, back.y * 0.1f, back.z * 0.1f};
}

// Finds which of eight regions the contact point lies in, adds the crash damage to that region and
// shows the matching dent level. The point must be in this car's own frame, at a tenth of mesh
// units.
void handle_mesh_damage(int car, const c_collision& record)
{
    log_printf("Entering handle_mesh_damage(%d).\n", car);
    c_obj_main& o = main_objects[car];
    if (o.m_damage_mesh == -1)
    {
        log_printf("Object has no damage frames, returning...\n");
        return;
    }
    log_printf("Checking for previous update in current frame...\n");
    int& frame = damage_frame(car);
    if (frame == g_frame_count) return;
    log_printf("Storing current frame number.\n");
    // Marked before the region is known, so a hit in the very centre also uses up the car's turn
    // for this frame.
    frame = g_frame_count;
    log_printf("Getting original mesh.\n");
    const c_mesh& mesh = _d3d_mesh_ptr[o.m_damage_mesh];

    log_printf("Finding edges.\n");
    float x_max = 0, x_min = 0, z_max = 0, z_min = 0;
    // These four corners supply the extents in x and z. A positive coordinate sets the maximum,
    // any other the minimum, so the box is expected to reach to both sides of its origin.
    for (const int c : {0, 1, 5, 4})
    {
        const D3DVECTOR& corner = mesh.m_bbox.m_corners[c];
        (corner.x > 0 ? x_max : x_min) = corner.x;
        (corner.z > 0 ? z_max : z_min) = corner.z;
    }
    log_printf("Edges: l_x_max = %f, l_x_min = %f, l_z_max = %f, l_z_min = %f.\n", x_max, x_min,
               z_max, z_min);
    log_printf("Other stuff.\n");
    const float px = record.m_point.x * 10.0f, pz = record.m_point.z * 10.0f;
    log_printf("Collision point: x = %f, z = %f.\n", record.m_point.x, record.m_point.z);
    // The outer 40 percent of each half counts as an edge. With x_max 10 a px of 7 lies beyond 6
    // and gives width zone 1; with pz in the middle the zone is 10 and the region 2.
    const int width_zone = px < 0.6f * x_min ? -1 : (px > 0.6f * x_max ? 1 : 0);
    const int height_zone = pz < 0.6f * z_min ? -1 : (pz > 0.6f * z_max ? 1 : 0);
    const int zone = height_zone + 10 * width_zone;
    log_printf("l_width_zone = %d, l_height_zone = %d, l_zone = %d.\n", width_zone, height_zone,
               zone);

    // Half the crash damage as a fraction: 11 adds 0.055 to the region. A soft hit adds 0.
    const float amount = static_cast<float>(plr_crash_damage()) * 0.01f * 0.5f;
    log_printf("Determining area.\n");
    log_printf("l_zone = %d.\n", zone);
    int region = dmg_region_of_zone(zone);
    if (zone == 0)
    {
        // Two cars that run into each other can meet inside the middle of a
        // box: still a hit, on the side the point lies nearest.
        log_printf("%s(%d): Impossible collision! (Center of object).\n", SRC_FILE, __LINE__);
        region = dmg_region_of_zone(nearest_edge_zone(px, pz, x_max, x_min, z_max, z_min));
        if (region < 0)
        {
            log_printf("Collision point in the very centre, no regional damage.\n");
            return;
        }
    }
    if (region < 0)
        fatal_error("%s(%d): Something went really wrong here! (l_zone = %d)", SRC_FILE, __LINE__,
                    zone);
    log_printf("Applying regional damage to object %d, region %d, level %d.\n", car, region, 0);

    float* values = nullptr;
    int* levels = nullptr;
    // Cars without damage arrays stop here, before anything is written through the pointers.
    if (!damage_arrays(car, values, levels)) return;
    const int level_count = rceng_get_damage_levels(car);
    values[region] += amount;
    if (level_count <= 0) return;
    // Damage keeps adding up past the worst dent; the mesh stays at the last level.
    const int level = std::min(static_cast<int>(static_cast<float>(level_count) * values[region]),
                               level_count - 1);
    rceng_apply_damage(car, region, level);
    levels[region] = level;
}

void plr_crash_sound()
{
    const int s = static_cast<int>(g_collision.m_impulse);
    const std::uint32_t now = plat::tick_count();
    // Within 300 ms of the previous contact no full crash sound starts; only a soft contact with
    // the world requests sound -1.
    if (g_crash_sound_played && now - g_last_crash_sound < k_scrape_ms)
    {
        if (g_collision.m_kind == 0 && s < k_soft_limit) plr_start_crash_sound(-1);
    }
    else
    {
        const int strength_class = s < k_soft_limit ? 0 : (s < k_mid_limit ? 1 : 2);
        // Two sounds belong to each strength class: an impulse of 20000 is class 1 and picks 2 or
        // 3.
        plr_start_crash_sound(strength_class * 2 + plat::rand() % 2);
    }
    // Renewed by every contact, even a silent one, so a long scrape stays a scrape until 300 ms
    // pass without contact.
    g_last_crash_sound = now;
    g_crash_sound_played = true;
}

// Maps the impulse to whole damage points, cutting off fractions twice. 18000 gives n = 51, which
// is 6 points at difficulty 1 and 3 otherwise. At the cap n is 99, giving 11 or 5, so the limit m
// itself is not reached.
int plr_crash_damage()
{
    int s = static_cast<int>(g_collision.m_impulse);
    if (s < k_soft_limit) return 0;
    s = std::min(s, k_strength_cap);
    // The constants are single precision, the products are not rounded back
    // to it: 35000 x (float)(1/350) is 99.99999..., which a float product
    // would round up to 100.
    const int n = static_cast<int>(static_cast<double>(s) * static_cast<double>(1.0f / 350.0f));
    const int m = g_difficulty == 1 ? 12 : 6;
    const int d = static_cast<int>(static_cast<double>(m) * static_cast<double>(0.01f) * n);
    return std::clamp(d, 0, m);
}

void player_car_collision(int player_car)
{
    plr_crash_sound();
    const int d = plr_crash_damage();
    add_damage(d);
    // A contact without damage makes a single spark system, a damaging one four.
    const int systems = d == 0 ? 1 : 4;
    for (int i = 0; i < systems; ++i)
        create_spark_system_at(player_car, player_car);
}

// Handles a contact with the world for car, or a contact of two objects for both cars in one call;
// car matters only in the first case. Pausing and holding come before the repeat check because
// they set values, whereas damage adds up and must be applied once.
void mesh_damage_collision_func(int car)
{
    const c_collision& c = g_collision;
    // False for world contacts and when the second object is not in use, so m_object2 is not used
    // as an index then.
    const bool objects = c.m_kind == 1 && object_valid(c.m_object2);
    if (object_valid(c.m_object1)) pause_traffic_car(c.m_object1);
    if (objects)
    {
        pause_traffic_car(c.m_object2);
        hold_if_hit_by_player(c.m_object1, c.m_object2, c.m_impulse);
        hold_if_hit_by_player(c.m_object2, c.m_object1, c.m_impulse);
    }

    log_printf("\nEntering -> mesh_damage_collision_func(%d).\n", car);
    if (!c.m_collided) fatal_error("%s(%d) :collision not active error\n", SRC_FILE, __LINE__);
    if (c.m_kind == 0)
    {
        log_printf("World-type collision.\n");
        log_printf("Handling damage for object %d.\n", car);
        // A rail contact keeps its corner in world units; the regions are
        // found in metres, as for two cars.
        c_collision record = c;
        record.m_point = D3DVECTOR{c.m_point.x * 0.1f, c.m_point.y * 0.1f, c.m_point.z * 0.1f};
        handle_mesh_damage(car, record);
        log_printf("Passing control to player_car_collision.\n");
        if (c.m_object1 == g_player_object && g_player_object >= 0)
            player_car_collision(g_player_object);
    }
    else if (c.m_kind == 1 && objects)
    {
        if (g_last_pair.m_frame == g_frame_count && g_last_pair.m_first == c.m_object1 &&
            g_last_pair.m_second == c.m_object2)
        {
            log_printf("Returning.\n");
            return;
        }
        // Stored before the damage is handled. The match needs the same frame and the same order
        // of objects, so a contact with another car in the same frame is still handled.
        g_last_pair = t_last_pair{g_frame_count, c.m_object1, c.m_object2};
        log_printf("Object-type collision.\n");
        log_printf("Struct.object1 = %d, Struct.object2 = %d.\n", c.m_object1, c.m_object2);
        // A car is dented only if this function is its own collision handler; the test is made for
        // each car separately.
        if (main_objects[c.m_object1].m_collision_handler == mesh_damage_collision_func)
        {
            log_printf("Handling damage for object1 [%d].\n", c.m_object1);
            handle_mesh_damage(c.m_object1, c);
        }
        if (main_objects[c.m_object2].m_collision_handler == mesh_damage_collision_func)
        {
            log_printf("Object2 has collision function...\n");
            c_collision inverted;
            invert_collision(inverted, c);
            log_printf("Handling damage for object2 [%d].\n", c.m_object2);
            handle_mesh_damage(c.m_object2, inverted);
        }
        log_printf("Passing control to player_car_collision.\n");
        // Reached once for each pair in a frame, so the player's damage, sound and sparks are not
        // doubled by the second handler call.
        if (g_player_object >= 0 &&
            (c.m_object1 == g_player_object || c.m_object2 == g_player_object))
            player_car_collision(g_player_object);
    }
    log_printf("Returning.\n");
}
