// A small world for the object tests, without a renderer: a straight road of
// chunks along +z, an optional crash rail beside it, box meshes for cars, and
// main objects placed on the road.
#pragma once
#include "engine/obj_main.h"
#include "engine/obj_phys.h"
#include "engine/rd_chunk.h"
#include "engine/rd_drmap.h"
#include "engine/rd_main.h"
#include "engine/rd_rail.h"
#include "engine/tmg_main.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"

#include <cmath>

namespace obj_test
{
constexpr int k_chunks = 60;
constexpr float k_chunk_length = 20.0f;
constexpr float k_degree = 4096.0f / 360.0f; // table units

// Chunk i at (0, 0, 20 i); every chunk lists the rails given.
inline void make_straight(int rails)
{
    g_chunks.alloc(k_chunks);
    g_road.m_chunks.alloc(k_chunks);
    g_driver_map.alloc(1);
    g_driver_map.get_new();
    g_driver_map[0] = c_waypoint{};
    for (int i = 0; i < k_chunks; ++i)
    {
        const int slot = g_chunks.get_new();
        c_chunk& c = g_chunks[slot];
        c = c_chunk{};
        c.m_position = {0.0f, 0.0f, k_chunk_length * static_cast<float>(i)};
        c.m_rail_count = rails;
        for (int r = 0; r < rails; ++r)
            c.m_rails[r] = r;
        g_road.m_chunks[g_road.m_chunks.get_new()] = slot;
    }
    g_road.calc_frames();
}

// A rail along +z at x, from z0 to z1: its box is the slab x - 10 .. x.
inline void make_rail(float x, float z0, float z1)
{
    g_rails.alloc(1);
    g_rails[g_rails.get_new()].set({x, 0.0f, z0}, {0.0f, 0.0f, z1 - z0});
}

// A box of half-width w and half-length l from y = bottom to h, lit
// vertices, 12 triangles.
inline int box_mesh(float w, float l, float h = 12.0f, float bottom = 0.0f)
{
    const int m = _d3d_mesh_ptr.get_new();
    c_mesh& mesh = _d3d_mesh_ptr[m];
    mesh.release_arrays();
    mesh.set_type(MESH_TYPE_LVERTEX);
    mesh.allocate(8, 36);
    for (int i = 0; i < 8; ++i)
    {
        D3DLVERTEX v;
        v.x = (i & 1) ? w : -w;
        v.y = (i & 2) ? h : bottom;
        v.z = (i & 4) ? l : -l;
        v.color = 0xffffffff;
        mesh.set_vertex(i, v);
    }
    static const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},
                                     {0, 1, 4}, {1, 5, 4}, {2, 6, 3}, {3, 6, 7},
                                     {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (int f = 0; f < 12; ++f)
        for (int k = 0; k < 3; ++k)
            mesh.set_index(3 * f + k, static_cast<std::int16_t>(faces[f][k]));
    mesh.m_name.assign("BOX.MSH");
    mesh.calc_bounding_box();
    return m;
}

inline int chunk_at(float z)
{
    const int c = static_cast<int>(std::floor(z / k_chunk_length));
    return c < 0 ? 0 : (c >= k_chunks ? k_chunks - 1 : c);
}

// A moving box car at (x, z), heading in degrees (0 drives along +z,
// positive turns towards -x), forward speed in m/s, in the physics list.
inline int add_car(int mesh, float x, float z, float heading_degrees, float speed,
                   float restitution = 0.5f, float mass = 1000.0f)
{
    const int o = rceng_add_mesh_object(x, 0, z, 0, heading_degrees * k_degree, 0, mesh, -1,
                                        nullptr, nullptr, 0, 0);
    rceng_init_object_physics(o, 0, 0, speed, 0, mass, restitution, 18, 44);
    main_objects[o].m_chunk = main_objects[o].m_previous_chunk = chunk_at(z);
    get_free_physics_list_entry(o);
    return o;
}

inline D3DVECTOR world_velocity(int o)
{
    const c_obj_main& m = main_objects[o];
    D3DVECTOR v;
    rotate_xz_y(v, m.m_velocity[0], m.m_velocity[2],
                static_cast<int>(std::floor(_d3d_objects[m.m_object3d].m_rotation[1])));
    return v;
}

// The largest x of the object's four box corners in the world.
inline float max_corner_x(int o)
{
    const c_obj_main& m = main_objects[o];
    const c_3dobject& d = _d3d_objects[m.m_object3d];
    const t_bounding_box& bb = _d3d_mesh_ptr[d.m_mesh].m_bbox;
    float best = -1e30f;
    for (int i : {0, 1, 5, 4})
    {
        D3DVECTOR p;
        rotate_xz_y(p, bb.m_corners[i].x, bb.m_corners[i].z,
                    static_cast<int>(d.m_rotation[1] > 0 ? std::ceil(d.m_rotation[1])
                                                         : std::floor(d.m_rotation[1])));
        best = std::fmax(best, p.x + d.m_position.x);
    }
    return best;
}

// One frame of dt seconds, centred on the object's chunk.
inline void frame(int centre_object, int player, float dt)
{
    g_timer.m_elapsed = dt;
    rceng_physics_step(main_objects[centre_object].m_chunk, 30, player);
}

// Fresh tables for each test.
inline void reset_world(int rails)
{
    math3d_init(4096);
    obj3d_init(200);
    mesh_init(50);
    main_objects.alloc(50);
    for (auto& e : g_physics_list)
        e = t_physics_entry{};
    g_collision = c_collision{};
    g_collision_detection = 1;
    make_straight(rails);
}
} // namespace obj_test
