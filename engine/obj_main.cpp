#include "engine/obj_main.h"

#include "engine/obj_dmg.h"
#include "engine/obj_mstx.h"
#include "engine/rd_main.h"
#include "engine/rd_query.h"
#include "engine/tmg_main.h"
#include "libraries/dx3d/animsys.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dx3d/text.h"
#include "libraries/dxdraw/msg.h"

#include <cmath>

T_ARRAY<c_obj_main> main_objects("main_objects", "c_obj_main");
t_alpha_list g_alpha_list;
const t_blend_pair g_blend_table[3] = {
    {plat::BLEND_ONE, plat::BLEND_ZERO},
    {plat::BLEND_SRCALPHA, plat::BLEND_INVSRCALPHA},
    {plat::BLEND_ONE, plat::BLEND_INVSRCCOLOR},
};

namespace
{
int g_drawn_triangles = 0;
int g_drawn_vertices = 0;

// A reused slot starts from the constructor's defaults: a removed object's
// handlers, physics type or damaged mesh must not live on in the next one.
c_obj_main& take_slot(int& index)
{
    index = main_objects.get_new();
    c_obj_main& o = main_objects[index];
    o = c_obj_main{};
    return o;
}

void place_object3d(int index, int object3d)
{
    c_obj_main& o = main_objects[index];
    o.m_object3d = object3d;
    c_3dobject& d = _d3d_objects[object3d];
    d.m_owner = index;
    d.m_matrix_mode = OBJ3D_MATRIX_OWNER;
    d.m_visible = 1;
    obj3d_calc_matrix(object3d);
}

void hook_damage(c_obj_main& o)
{
    const int mesh = obj3d_mesh(o.m_object3d);
    dmg_load_for_mesh(mesh);
    if (dmg_get_model(mesh) == nullptr) return;
    o.m_damage_mesh = mesh;
    o.m_damaged_mesh = mesh_copy(mesh);
}

void add_sub_object(int object, int object3d)
{
    c_obj_main& o = main_objects[object];
    o.m_sub_objects[o.m_sub_object_count++] = object3d;
    c_3dobject& d = _d3d_objects[object3d];
    d.m_matrix_mode = OBJ3D_MATRIX_OWNER;
    d.m_owner = object;
    obj3d_calc_matrix(object3d);
}

void check_sub_object_room(const c_obj_main& o)
{
    if (o.m_sub_object_count >= OBJ_MAX_SUB_OBJECTS)
        fatal_error("%s[%d] : No more sub-objects available\n", SRC_FILE, __LINE__);
}

// The mesh the 3D object shows now: its own, or its animation frame's.
int current_mesh(int object3d)
{
    const c_3dobject& d = _d3d_objects[object3d];
    if (d.m_type == OBJ3D_MESH) return d.m_mesh;
    if (d.m_type == OBJ3D_ANIM) return frame3d_ptr[anim_frame_slot(d.m_anim, d.m_frame)].mesh;
    fatal_error("(%s):%d Invalid object type.", SRC_FILE, __LINE__);
}
} // namespace

int rceng_add_anim_object(float x, float y, float z, float rx, float ry, float rz, int anim,
                          int frame, t_obj_handler object_handler, t_obj_handler collision_handler,
                          int user1, int user2)
{
    int index = -1;
    c_obj_main& o = take_slot(index);
    o.m_user2 = user2;
    o.m_object_handler = object_handler;
    o.m_user1 = user1;
    o.m_collision_handler = collision_handler;
    o.m_flags = 0;
    place_object3d(index, obj3d_add_anim_object(x, y, z, rx, ry, rz, anim, frame, nullptr));
    hook_damage(main_objects[index]);
    return index;
}

int rceng_add_mesh_object(float x, float y, float z, float rx, float ry, float rz, int mesh,
                          int texture, t_obj_handler object_handler,
                          t_obj_handler collision_handler, int user1, int user2)
{
    int index = -1;
    c_obj_main& o = take_slot(index);
    log_printf("Adding main object (%d)\n", index);
    log_printf("\tmesh %d texture %d\n", mesh, texture);
    o.m_user2 = user2;
    o.m_object_handler = object_handler;
    o.m_user1 = user1;
    o.m_collision_handler = collision_handler;
    o.m_flags = 0;
    place_object3d(index, obj3d_add_mesh_object(x, y, z, rx, ry, rz, mesh, texture, nullptr));
    hook_damage(main_objects[index]);
    return index;
}

void rceng_remove_object(int object)
{
    c_obj_main& o = main_objects[object];
    main_objects.free(object);
    if (o.m_object3d < 0) return;
    _d3d_objects[o.m_object3d].m_visible = 0;
    obj3d_delete(o.m_object3d);
}

void rceng_init_object_physics(int object, float vx, float vy, float vz, float turn_rate,
                               float mass, float restitution, float box_a, float box_b)
{
    log_printf("Init physics for main-object (%d)\n", object);
    c_obj_main& o = main_objects[object];
    o.m_physics_type = 1;
    if (mass >= 0.1f)
    {
        o.m_inverse_mass = 1.0f / mass;
        o.m_inverse_inertia = 1.0f / ((box_a * box_a + box_b * box_b) * mass / 12.0f);
    }
    else
    {
        o.m_inverse_mass = 0;
        o.m_inverse_inertia = 0;
    }
    if (restitution < 0.0f || restitution > 1.0f)
        fatal_error("%s[%d] : Invalid coef. of restitution [%f]\n", SRC_FILE, __LINE__,
                    restitution);
    o.m_restitution = restitution;
    o.m_velocity[0] = vx;
    o.m_velocity[1] = vy;
    o.m_velocity[2] = vz;
    o.m_angular_velocity[1] = turn_rate;
}

void rceng_clear_object_forces(int object)
{
    c_obj_main& o = main_objects[object];
    o.m_force[0] = o.m_force[1] = o.m_force[2] = 0;
    o.m_torque = 0;
}

void rceng_add_object_force(int object, float fx, float fy, float fz, float px, float, float pz)
{
    c_obj_main& o = main_objects[object];
    o.m_force[0] += fx;
    o.m_force[1] += fy;
    o.m_force[2] += fz;
    o.m_torque += px * fz - pz * fx;
}

void rceng_add_anim_sub_object(int object, int anim, int frame, float x, float y, float z, float rx,
                               float ry, float rz)
{
    check_sub_object_room(main_objects[object]);
    add_sub_object(object, obj3d_add_anim_object(x, y, z, rx, ry, rz, anim, frame, nullptr));
}

void rceng_add_mesh_sub_object(int object, int mesh, int texture, float x, float y, float z,
                               float rx, float ry, float rz)
{
    check_sub_object_room(main_objects[object]);
    add_sub_object(object, obj3d_add_mesh_object(x, y, z, rx, ry, rz, mesh, texture, nullptr));
}

int rceng_get_sub_object(int object, int i)
{
    const c_obj_main& o = main_objects[object];
    if (i < 0 || i >= o.m_sub_object_count)
        fatal_error("%s[%d] : Sub-object not yet initialized (%d)\n", SRC_FILE, __LINE__, i);
    return o.m_sub_objects[i];
}

void rceng_free_sub_objects(int object)
{
    c_obj_main& o = main_objects[object];
    // An object holds up to OBJ_MAX_SUB_OBJECTS, and all of them can be freed.
    if (o.m_sub_object_count < 0 || o.m_sub_object_count > OBJ_MAX_SUB_OBJECTS)
        fatal_error("%s[%d] : Illegal amount of subobjects(%d) to free\n", SRC_FILE, __LINE__,
                    o.m_sub_object_count);
    for (int i = 0; i < o.m_sub_object_count; ++i)
    {
        _d3d_objects[o.m_sub_objects[i]].m_visible = 0;
        obj3d_delete(o.m_sub_objects[i]);
    }
    o.m_sub_object_count = 0;
}

int rceng_get_object_mesh(int object)
{
    return current_mesh(main_objects[object].m_object3d);
}

int rceng_get_damage_levels(int object)
{
    const c_damage* model = dmg_get_model(main_objects[object].m_damage_mesh);
    return model ? model->m_levels : 0;
}

void rceng_apply_damage(int object, int region, int level)
{
    if (level == -1) return;
    const c_obj_main& o = main_objects[object];
    if (o.m_damaged_mesh == -1 || o.m_damage_mesh == -1)
    {
        log_printf("%s(%d): Cannot apply damage to uninitialised object.\n", SRC_FILE, __LINE__);
        return;
    }
    log_printf("Checking object type...\n");
    const c_3dobject& d = _d3d_objects[o.m_object3d];
    log_printf(d.m_type == OBJ3D_MESH ? "Standard.\n" : "Anim.\n");
    if (current_mesh(o.m_object3d) != o.m_damage_mesh)
        fatal_error("%s(%d): Mesh used by object has changed!", SRC_FILE, __LINE__);
    c_damage* model = dmg_get_model(o.m_damage_mesh);
    const int levels = model ? model->m_levels : 0;
    if (level < 0 || level >= levels || region < 0 || region >= DMG_REGIONS)
        fatal_error("%s(%d): Invalid parameter: m_levels = %d, p_level = %d, p_region = %d.",
                    SRC_FILE, __LINE__, levels, level, region);
    const c_damage_changes* l_changes = model->get_changes(level, region);
    log_printf("l_changes->get_change_count() = %d.\n", l_changes->get_change_count());
    c_mesh& source = _d3d_mesh_ptr[o.m_damage_mesh];
    c_mesh& target = _d3d_mesh_ptr[o.m_damaged_mesh];
    for (int i = 0; i < l_changes->get_change_count(); ++i)
    {
        const t_damage_change& c = l_changes->get_change(i);
        if (source.m_type == MESH_TYPE_LVERTEX)
        {
            D3DLVERTEX v = source.get_lvertex(c.m_vertex);
            v.x += c.m_dx;
            v.y += c.m_dy;
            v.z += c.m_dz;
            target.set_vertex(c.m_vertex, v);
        }
        else
        {
            D3DVERTEX v = source.get_vertex(c.m_vertex);
            v.x += c.m_dx;
            v.y += c.m_dy;
            v.z += c.m_dz;
            target.set_vertex(c.m_vertex, v);
        }
    }
}

int rceng_get_drawn_triangles()
{
    return g_drawn_triangles;
}
int rceng_get_drawn_vertices()
{
    return g_drawn_vertices;
}

// Drawing comes with the road's textures; until then the objects stay undrawn.
void c_obj_main::draw() {}
void rceng_draw_objects(int, int, int, int)
{
    g_drawn_triangles = 0;
    g_drawn_vertices = 0;
}

int rceng_objects_touch(int a, int b)
{
    const c_obj_main& oa = main_objects[a];
    const c_obj_main& ob = main_objects[b];
    const float ra = _d3d_mesh_ptr[current_mesh(oa.m_object3d)].m_bbox.m_radius;
    const float rb = _d3d_mesh_ptr[current_mesh(ob.m_object3d)].m_bbox.m_radius;
    const D3DVECTOR& pa = _d3d_objects[oa.m_object3d].m_position;
    const D3DVECTOR& pb = _d3d_objects[ob.m_object3d].m_position;
    const float dx = pa.x - pb.x, dz = pa.z - pb.z;
    return (ra + rb) * (ra + rb) > dx * dx + dz * dz ? 1 : 0;
}

int rceng_objects_near(int a, int b)
{
    const c_obj_main& oa = main_objects[a];
    const c_obj_main& ob = main_objects[b];
    const float ra = _d3d_mesh_ptr[current_mesh(oa.m_object3d)].m_bbox.m_radius;
    const float rb = _d3d_mesh_ptr[current_mesh(ob.m_object3d)].m_bbox.m_radius;
    const D3DVECTOR& pa = _d3d_objects[oa.m_object3d].m_position;
    const D3DVECTOR& pb = _d3d_objects[ob.m_object3d].m_position;
    const float bx = pb.x + 0.5f * ob.m_velocity[0];
    const float bz = pb.z + 0.5f * ob.m_velocity[2];
    const float w = 1.25f * ra + 1.25f * rb + 0.5f * (ob.m_velocity[1] + ob.m_velocity[0]);
    const float dx = pa.x - bx, dz = pa.z - bz;
    return w * w > dx * dx + dz * dz ? 1 : 0;
}

int rceng_get_object_chunk(int object)
{
    return object >= 0 ? main_objects[object].m_chunk : 0;
}

void rceng_take_chunk_as_previous(int object)
{
    if (object >= 0) main_objects[object].m_previous_chunk = main_objects[object].m_chunk;
}
