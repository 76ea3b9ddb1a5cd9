/*
 * Hangs wheels, lights and a reflecting window on a car's body as sub-objects, moves them each
 * frame, and can draw the waypoint network for inspection. The set-up functions append parts in a
 * fixed order, and the update functions find them again by index, so wheels must be added before
 * lights and lights before the window. An update sets a part's rotation or scale and then
 * recalculates its matrix, since the matrix is what carries the change. Light glow depends on the
 * active camera and the body's world matrix, which should be current by then. Police roof lights
 * are handled apart, as sub-objects 0 and 1.
 */
#include "game/car_light.h"
#include "engine/cam_main.h"
#include "engine/obj_main.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "engine/rd_query.h"
#include "engine/tmg_main.h"
#include "game/anm_main.h"
#include "game/cm_main.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "game/winmain.h"
#include "libraries/dx3d/animsys.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/process.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// A wheel or light lies on the car: 100 m (in tenths of a metre) from its
// centre is far beyond any body.
constexpr float k_max_part_offset = 1000;

// The waypoint marker, made once however many cars get wheels.
int g_waypoint_marker = -1;
// Read from game.ini whenever a car gets its wheels; 0 keeps draw_waypoints from doing anything.
int g_draw_waypoints = 0;

c_3dobject& body(int car)
{
    return _d3d_objects[main_objects[car].m_object3d];
}
c_3dobject& sub(int car, int i)
{
    return _d3d_objects[main_objects[car].m_sub_objects[i]];
}
// The part appended last. Call it right after an add, as the car must have at least one
// sub-object.
int last_sub(int car)
{
    return main_objects[car].m_sub_objects[main_objects[car].m_sub_object_count - 1];
}

int body_anim(int car)
{
    return body(car).m_anim;
}
int anim_frames(int anim)
{
    return anims3d_ptr[anim].frame_count;
}

// `need` is a frame count, one more than the highest frame index the caller uses: wheels are frame
// 1, the window 2, front lights 3 and rear lights 4.
void check_type(int car_type, int car, int frames, int need, const char* what)
{
    if (car_type < 0)
        fatal_error("%s[%d] : Illegal car type (%d) \n", SRC_FILE, __LINE__, car_type);
    if (frames < need)
        fatal_error("%s[%d] : car type (%d) doesn't have %s \n", SRC_FILE, __LINE__, car_type,
                    what);
    (void)car;
}

t_car_positions read_positions(int car_type, const char* section, const char* count_text)
{
    set_ini_filename("CAR_CFG.INI");
    char key[16], value[200] = {};
    std::snprintf(key, sizeof key, "%d", car_type);
    read_ini_string_setting(section, key, value, 199);
    if (value[0] == 0)
        fatal_error("(car_cfg.ini) %s(%d) : No valid ini settings for cartype %d", SRC_FILE,
                    __LINE__, car_type);
    // This call splits the value into the arguments that read_float_arg then fetches by number, so
    // no other ini line may be split before the loop ends. The order is front x, y, z, then rear
    // x, y, z.
    if (get_ini_arguments_online(value) != 6) fatal_error(count_text, SRC_FILE, __LINE__, car_type);
    float f[6];
    for (int i = 0; i < 6; ++i)
    {
        // The test below is written as "not within the limit" because a NaN fails every comparison
        // and would slip through a plain "greater than".
        read_float_arg(i, &f[i]);
        // "%f" takes "nan", "inf" and 1e38 too: a wheel there puts the car at
        // NaN height and its sub-objects' matrices beyond every conversion.
        if (!(std::fabs(f[i]) <= k_max_part_offset))
            fatal_error("(car_cfg.ini) %s(%d) : Bad number %g in [%s] for cartype %d (allowed "
                        "-%g to %g)",
                        SRC_FILE, __LINE__, static_cast<double>(f[i]), section, car_type,
                        static_cast<double>(k_max_part_offset),
                        static_cast<double>(k_max_part_offset));
    }
    return {{f[0], f[1], f[2]}, {f[3], f[4], f[5]}};
}

bool lights_shown()
{
    return g_gfx_alpha_blending && g_hardware_3d;
}

D3DVECTOR camera_forward()
{
    const c_camera& c = cameras[g_camera_slots[g_active_camera_slot]];
    return {c.m_orientation._31, c.m_orientation._32, c.m_orientation._33};
}

D3DVECTOR forward_of(const D3DMATRIX& m)
{
    return {m._31, m._32, m._33};
}

// A light glows when it faces the camera, from 60 percent on.
void update_light(c_3dobject& light, const D3DVECTOR& c, const D3DVECTOR& v)
{
    // The product is negative when the light points at the camera. Head-on (-1) gives a glow of
    // 1.4, -0.8 gives 0.7, and from -0.6 upwards it is 0, which shrinks the light to nothing. The
    // flare also turns as it grows.
    const float d = vector_dot(c, v);
    const float g = std::max(0.0f, (std::fabs(std::min(d, 0.0f)) - 0.6f) * 3.5f);
    light.m_rotation[2] = 1500 * g;
    light.m_scale[0] = light.m_scale[1] = light.m_scale[2] = g;
}

// Expects four lights in a row from index `first`, the front pair and then the rear pair. The rear
// pair is measured against the reversed forward direction, and `rear_visible` switches that pair
// alone. Without blending or 3D hardware all four are hidden.
void update_four_lights(int car, int first, int rear_visible)
{
    const D3DVECTOR c = camera_forward();
    const D3DVECTOR f = forward_of(body(car).m_world);
    const D3DVECTOR back{-f.x, -f.y, -f.z};
    const int* subs = main_objects[car].m_sub_objects;
    for (int i = 0; i < 4; ++i)
    {
        update_light(_d3d_objects[subs[first + i]], c, i < 2 ? f : back);
        obj3d_calc_matrix(subs[first + i]);
    }
    _d3d_objects[subs[first + 2]].m_visible = static_cast<std::uint8_t>(rear_visible != 0);
    _d3d_objects[subs[first + 3]].m_visible = static_cast<std::uint8_t>(rear_visible != 0);
    if (!lights_shown())
        for (int i = 0; i < 4; ++i)
            _d3d_objects[subs[first + i]].m_visible = 0;
}

void spin_wheels(int car)
{
    const c_obj_main& o = main_objects[car];
    if (o.m_sub_object_count < 4)
        fatal_error("%s[%d] : object (%d) doesn't have wheel subobjects\n", SRC_FILE, __LINE__,
                    car);
    const float r = car_wheel_radius(car);
    if (r <= 0) return; // a flat wheel mesh cannot roll
    // A smaller wheel turns faster for the same speed. With 4096 table entries, radius 3, 20 m/s
    // and 0.02 s the step is about 273 units; in reverse it changes sign.
    const float step = g_timer.get_elapsed() * (nb_table_entries / (2 * r)) * o.m_velocity[2];
    for (int i = 0; i < 4; ++i)
        sub(car, i).m_rotation[0] -= step;
}

void wheel_matrices(int car)
{
    for (int i = 0; i < 4; ++i)
        obj3d_calc_matrix(main_objects[car].m_sub_objects[i]);
}

// The marker object is shared and made on the first call, but the DRAWWP setting is read again on
// every call.
void make_waypoint_marker()
{
    if (g_waypoint_marker < 0)
        g_waypoint_marker = obj3d_add_anim_object(0, 0, 0, 0, 0, 0, 1, 0, nullptr);
    set_ini_filename("game.ini");
    g_draw_waypoints = read_ini_value_setting("OPTIONS", "DRAWWP");
}

// Largest u and v of a mesh's vertices (0 counts as 1).
void largest_uv(c_mesh& m, float& u, float& v)
{
    u = v = 0;
    const bool lit = m.m_type == MESH_TYPE_LVERTEX;
    const int n = lit ? m.m_lvertex_count : m.m_vertex_count;
    for (int i = 0; i < n; ++i)
    {
        u = std::max(u, lit ? m.m_lvertices[i].tu : m.m_vertices[i].tu);
        v = std::max(v, lit ? m.m_lvertices[i].tv : m.m_vertices[i].tv);
    }
    // Both results are used as divisors in scale_uv, so a mesh with no positive coordinate must
    // not yield 0.
    if (u == 0) u = 1;
    if (v == 0) v = 1;
}

template <class V> void scale_uv(V* vertices, int n, float u, float v)
{
    for (int i = 0; i < n; ++i)
    {
        vertices[i].tu /= u;
        vertices[i].tv /= v;
    }
}

template <class V>
void reflect_uv(V* vertices, int n, const D3DMATRIX& m, float mx, float mz, float cx, float cz)
{
    for (int i = 0; i < n; ++i)
    {
        const D3DVECTOR p = vector_rotate({vertices[i].x, vertices[i].y, vertices[i].z}, m);
        // Vertices are turned with the car and mapped from -mx..mx to 0..1, so half of mx lands on
        // 0.75. The car's position is added on top, one whole texture per 7500 units, which makes
        // the reflection slide over the window as the car drives.
        vertices[i].tu = (p.x / mx + 1) * 0.5f + cx * 0.000133333f;
        vertices[i].tv = (p.z / mz + 1) * 0.5f + cz * 0.000133333f;
    }
}
} // namespace

// Needs an ini value already split by get_ini_arguments_online. Text that does not start with a
// number gives false and leaves 0 in `out`.
bool read_float_arg(int i, float* out)
{
    char text[200] = {};
    get_ini_argument_string(i, text, 200);
    *out = 0;
    return std::sscanf(text, "%f", out) == 1;
}

t_car_positions car_read_wheel_positions(int car_type)
{
    return read_positions(car_type, "WHEEL_POSITIONS",
                          "(car_cfg.ini) %s(%d) : Not the right number of args (wheels or "
                          "lights) for cartype %d");
}

t_car_positions car_read_light_positions(int car_type)
{
    return read_positions(car_type, "LIGHT_POSITIONS",
                          "(car_cfg.ini) %s(%d) : Not the right number of wheel-args for "
                          "cartype %d");
}

// Measured on sub-object 0, so the wheels must already be there. The lowest corner of the mesh's
// box lies one radius below the origin, provided the mesh is centred on its axle.
float car_wheel_radius(int car)
{
    const t_bounding_box& b = _d3d_mesh_ptr[obj3d_mesh(main_objects[car].m_sub_objects[0])].m_bbox;
    float lowest = b.m_corners[0].y;
    for (const D3DVECTOR& c : b.m_corners)
        lowest = std::min(lowest, c.y);
    return std::fabs(lowest);
}

// On a car without earlier sub-objects this order gives wheels 0 to 3, front lights 4 and 5, rear
// lights 6 and 7 and the window 8, the layout the update functions count on.
void car_add_wheels_and_lights(int car_type, int car)
{
    car_add_wheels(car_type, car);
    car_add_lights(car_type, car);
    car_add_reflection(car_type, car);
}

void car_add_wheels(int car_type, int car)
{
    const int anim = body_anim(car);
    check_type(car_type, car, anim_frames(anim), 2, "wheels");
    const t_car_positions p = car_read_wheel_positions(car_type);
    // The file gives one position per axle and the other side is its mirror image in x. The front
    // wheels come first because the steering code turns sub-objects 0 and 1.
    const D3DVECTOR at[4] = {{-p.front.x, p.front.y, p.front.z},
                             {p.front.x, p.front.y, p.front.z},
                             {-p.rear.x, p.rear.y, p.rear.z},
                             {p.rear.x, p.rear.y, p.rear.z}};
    for (const D3DVECTOR& w : at)
        rceng_add_anim_sub_object(car, anim, 1, w.x, w.y, w.z, 0, 0, 0);
    make_waypoint_marker();
}

void car_add_lights(int car_type, int car)
{
    const int anim = body_anim(car);
    const int frames = anim_frames(anim);
    check_type(car_type, car, frames, 4, "front lights");
    check_type(car_type, car, frames, 5, "rear lights");
    const t_car_positions p = car_read_light_positions(car_type);
    // Half a turn about the vertical axis, given to the front lights so that they face the
    // opposite way to the rear ones.
    const float half = static_cast<float>(nb_table_entries / 2);
    for (float sx : {-1.0f, 1.0f})
    {
        rceng_add_anim_sub_object(car, anim, 3, sx * p.front.x, p.front.y, p.front.z, 0, half, 0);
        _d3d_objects[last_sub(car)].m_blend_mode = 2;
    }
    for (float sx : {-1.0f, 1.0f})
    {
        rceng_add_anim_sub_object(car, anim, 4, sx * p.rear.x, p.rear.y, p.rear.z, 0, 0, 0);
        _d3d_objects[last_sub(car)].m_blend_mode = 2;
    }
}

void car_add_reflection(int car_type, int car)
{
    const int anim = body_anim(car);
    check_type(car_type, car, anim_frames(anim), 3, "a window");
    const int window = frame3d_ptr[anim_frame_slot(anim, 2)].mesh;
    const int reflect = g_anim_system.find_anim_name_index("CAR_REFLECT");
    const int texture = frame3d_ptr[anim_frame_slot(reflect, 0)].texture;
    // The car's own copy: its texture coordinates change with the car.
    const int mesh = mesh_copy(window);
    rceng_add_mesh_sub_object(car, mesh, texture, 0, 0, 0, 0, 0, 0);
    _d3d_objects[last_sub(car)].m_blend_mode = 1;
    c_mesh& m = _d3d_mesh_ptr[mesh];
    float u, v;
    // Scales the copy's coordinates so that the largest becomes 1. The player's window gets new
    // ones every frame in car_update_reflection; other cars keep these.
    largest_uv(m, u, v);
    if (m.m_type == MESH_TYPE_LVERTEX)
        scale_uv(m.m_lvertices, m.m_lvertex_count, u, v);
    else
        scale_uv(m.m_vertices, m.m_vertex_count, u, v);
}

void car_update_player_wheels_and_lights(int car, int lights)
{
    car_update_player_wheels(car);
    car_update_lights(car, lights);
    car_update_reflection(car);
}

void car_update_racer_wheels_and_lights(int car, int lights)
{
    car_update_racer_wheels(car);
    car_update_lights(car, lights);
    car_update_reflection(car);
}

void car_update_player_wheels(int car)
{
    spin_wheels(car);
    // Full steering of 100 turns the front wheels by a twelfth of a turn, 30 degrees.
    const float turn = -g_player_steer * nb_table_entries / 12 * 0.01f;
    sub(car, 0).m_rotation[1] = sub(car, 1).m_rotation[1] = turn;
    wheel_matrices(car);
}

void car_update_racer_wheels(int car)
{
    spin_wheels(car);
    // Computer cars show their yaw rate instead of a steering value. The limit of 500 units, about
    // 44 degrees, is reached at 1.25 rad/s.
    const float turn = std::clamp(main_objects[car].m_angular_velocity[1] * 400, -500.0f, 500.0f);
    sub(car, 0).m_rotation[1] = sub(car, 1).m_rotation[1] = turn;
    wheel_matrices(car);
}

void car_update_lights(int car, int lights)
{
    if (main_objects[car].m_sub_object_count < 8)
        fatal_error("%s[%d] : object (%d) doesn't have lights subobjects\n", SRC_FILE, __LINE__,
                    car);
    update_four_lights(car, CAR_SUB_FRONT_LIGHTS, lights);
}

// For a car whose sub-objects 0 to 3 are the lights themselves, with no wheels before them. `on`
// is passed as the visibility of the second pair, sub-objects 2 and 3.
void car_set_front_lights(int car, int on)
{
    if (main_objects[car].m_sub_object_count < 4)
        fatal_error("%s[%d] : object (%d) doesn't have lights subobjects\n", SRC_FILE, __LINE__,
                    car);
    update_four_lights(car, 0, on);
}

void car_init_cop_lights(int car)
{
    const int anim = g_anim_system.find_anim_name_index("COPLIGHTS");
    // One random start angle per car keeps several police cars from flashing in step. The two
    // lights share it but sit half a turn apart.
    const float a = static_cast<float>(plat::rand() % 1024 + 1024);
    rceng_add_anim_sub_object(car, anim, 0, -3.2f, 15.0f, -2.8f, 0,
                              static_cast<float>(nb_table_entries / 2) + a, 0);
    _d3d_objects[last_sub(car)].m_blend_mode = 2;
    rceng_add_anim_sub_object(car, anim, 1, 3.2f, 15.0f, -2.8f, 0, a, 0);
    _d3d_objects[last_sub(car)].m_blend_mode = 2;
}

void car_set_cop_lights(int car, int on)
{
    const c_obj_main& o = main_objects[car];
    if (o.m_sub_object_count < 2)
        fatal_error("%s[%d] : object (%d) doesn't have lights subobjects\n", SRC_FILE, __LINE__,
                    car);
    const D3DVECTOR c = camera_forward();
    // 6000 units per second, cut to whole units: 120 in a frame of 0.02 s.
    const float turn = std::trunc(6000 * g_timer.get_elapsed());
    for (int i = 0; i < 2; ++i)
    {
        c_3dobject& light = sub(car, i);
        light.m_rotation[1] += turn;
        // Last frame's glow is still in the scale and may be 0. It has to be 1 while the direction
        // is measured, or the forward vector would be shortened or vanish and the light could not
        // come back.
        light.m_scale[0] = light.m_scale[1] = light.m_scale[2] = 1;
        obj3d_calc_matrix(o.m_sub_objects[i]);
        D3DMATRIX world;
        matrix_multiply(world, body(car).m_world, light.m_world); // the light's, then the car's
        // The absolute value makes a light flare twice per turn, facing the camera and facing
        // away: 4.8 when fully aligned, 0 at 0.6 or less.
        const float g = std::max(0.0f, (std::fabs(vector_dot(c, forward_of(world))) - 0.6f) * 12);
        light.m_scale[0] = light.m_scale[1] = light.m_scale[2] = g;
        // Calculated a second time so that the matrix holds the glow and not the measuring scale
        // of 1.
        obj3d_calc_matrix(o.m_sub_objects[i]);
        light.m_visible = static_cast<std::uint8_t>(on != 0 && lights_shown());
    }
}

void car_update_reflection(int car)
{
    const c_obj_main& o = main_objects[car];
    if (o.m_sub_object_count < 9)
        fatal_error("%s[%d] : object (%d) doesn't have window subobject\n", SRC_FILE, __LINE__,
                    car);
    c_3dobject& window = sub(car, CAR_SUB_WINDOW);
    // Moving reflections are worked out for the player's car alone; on other cars only the
    // window's matrix is renewed.
    if (car == g_player_object)
    {
        c_mesh& m = _d3d_mesh_ptr[window.m_mesh];
        float mx = 0, mz = 0;
        for (const D3DVECTOR& c : m.m_bbox.m_corners)
        {
            mx = std::max(mx, c.x);
            mz = std::max(mz, c.z);
        }
        // A box with no extent on the positive side would otherwise make reflect_uv divide by 0.
        if (mx == 0) mx = 1;
        if (mz == 0) mz = 1;
        const c_3dobject& b = body(car);
        if (m.m_type == MESH_TYPE_LVERTEX)
            reflect_uv(m.m_lvertices, m.m_lvertex_count, b.m_world, mx, mz, b.m_position.x,
                       b.m_position.z);
        else
            reflect_uv(m.m_vertices, m.m_vertex_count, b.m_world, mx, mz, b.m_position.x,
                       b.m_position.z);
    }
    obj3d_calc_matrix(o.m_sub_objects[CAR_SUB_WINDOW]);
    if (!lights_shown()) window.m_visible = 0;
}

void draw_waypoints()
{
    if (!g_draw_waypoints || g_road.m_chunks.m_size == 0) return;
    int from1, to1, from2, to2;
    // The visible stretch can come back as two ranges; from2 and to2 are used only if the result
    // is not 0.
    const int two =
        calc_start_and_end_chunk(first_visible_chunk(2), g_visible_chunks, from1, to1, from2, to2);
    for (int c = from1; c <= to1; ++c)
        draw_chunk_waypoints(c);
    if (two)
        for (int c = from2; c <= to2; ++c)
            draw_chunk_waypoints(c);
}

namespace
{
void draw_waypoint(int index, int pilon)
{
    const c_waypoint& w = g_driver_map[index];
    D3DMATRIX m = identity_matrix;
    m._41 = w.m_position.x, m._42 = w.m_position.y, m._43 = w.m_position.z;
    d3d_device.set_world_transform(m);
    const frame3d_t& f = frame3d_ptr[anim_frame_slot(pilon, 0)];
    mesh_draw_textured(f.mesh, f.texture);
    // The line ends are already world coordinates, so the marker's translation must be taken off
    // first.
    d3d_device.set_world_transform(identity_matrix);
    // Room for four links of two points each; a further link in the loop below needs a larger
    // array.
    D3DLVERTEX line[8];
    int n = 0;
    // Lines start 5 units above their own waypoint and end at the linked one's own height, so on
    // level ground they slope down towards the target.
    const D3DVECTOR from{w.m_position.x, w.m_position.y + 5, w.m_position.z};
    for (int link : {w.m_next, w.m_side_b, w.m_side_a, w.m_previous})
    {
        if (link == -1) continue;
        const D3DVECTOR& to = g_driver_map[link].m_position;
        line[n].x = from.x, line[n].y = from.y, line[n].z = from.z;
        line[n + 1].x = to.x, line[n + 1].y = to.y, line[n + 1].z = to.z;
        line[n].color = line[n + 1].color = 0xffff0000;
        n += 2;
    }
    if (n == 0) return;
    const HRESULT r = d3d_device.device()->draw_primitive(plat::PT_LINELIST, plat::VT_LVERTEX, line,
                                                          static_cast<std::uint32_t>(n), 0);
    if (failed(r))
    {
        set_log_output(0, 1);
        log_printf("%s[%d] : D3DError DrawPrimitive\n[%s]\n", SRC_FILE, __LINE__,
                   d3d_error_text(r));
        set_log_output(0, 0);
    }
}
} // namespace

void draw_chunk_waypoints(int chunk)
{
    const c_chunk& c = g_chunks[g_road.m_chunks[chunk]];
    if (c.m_left_count + c.m_right_count == 0) return;
    // Looked up each time: the animation system may have been set up again
    // since the last frame, with the marker's animation at another index.
    const int pilon = g_anim_system.find_anim_name_index("TEST_PILON");
    for (int i = 0; i < c.m_left_count; ++i)
        draw_waypoint(c.m_left_waypoints[i], pilon);
    for (int i = 0; i < c.m_right_count; ++i)
        draw_waypoint(c.m_right_waypoints[i], pilon);
}
