/*
 * Manages the game's main objects: each pairs a record here with a 3D object, optional sub-objects
 * and, where its mesh has a damage model, a private mesh copy that damage is written into. Adding
 * an object takes a slot, places the 3D object and hooks up damage, in that order. Drawing picks
 * the objects in the visible chunks, draws opaque ones at once and collects blended ones in
 * g_alpha_list for one sorted pass at the end. Outside a draw the 3D object refers to its base
 * mesh, which the damage code relies on.
 */
#include "engine/obj_main.h"

#include "engine/obj_dmg.h"
#include "engine/obj_mstx.h"
#include "engine/rd_main.h"
#include "engine/rd_query.h"
#include "engine/tmg_main.h"
#include "libraries/dx3d/animsys.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dx3d/text.h"
#include "libraries/dxdraw/msg.h"

#include <algorithm>
#include <cmath>

T_ARRAY<c_obj_main> main_objects("main_objects", "c_obj_main");
t_alpha_list g_alpha_list;
// Indexed by m_blend_mode, so the order is fixed. Mode 0 overwrites, mode 1 mixes by source alpha,
// and mode 2 adds while holding back what is already bright: source 0.5 on 0.5 gives 0.5 + 0.5 *
// (1 - 0.5) = 0.75.
const t_blend_pair g_blend_table[3] = {
    {plat::BLEND_ONE, plat::BLEND_ZERO},
    {plat::BLEND_SRCALPHA, plat::BLEND_INVSRCALPHA},
    {plat::BLEND_ONE, plat::BLEND_INVSRCCOLOR},
};

namespace
{
// Totals of the latest rceng_draw_objects() call, which sets them to zero at its start.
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
    // The owner and the matrix mode are set before the matrix is calculated, so the calculation
    // already sees them.
    d.m_owner = index;
    d.m_matrix_mode = OBJ3D_MATRIX_OWNER;
    d.m_visible = 1;
    obj3d_calc_matrix(object3d);
}

void hook_damage(c_obj_main& o)
{
    const int mesh = obj3d_mesh(o.m_object3d);
    dmg_load_for_mesh(mesh);
    // Only a mesh with a damage model is copied. The copy is per object, so a dent in one car does
    // not show on others that share the base mesh.
    if (dmg_get_model(mesh) == nullptr) return;
    o.m_damage_mesh = mesh;
    o.m_damaged_mesh = mesh_copy(mesh);
}

void add_sub_object(int object, int object3d)
{
    c_obj_main& o = main_objects[object];
    // Writes without a bounds test: callers run check_sub_object_room() first.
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
    // An animated object takes its mesh from the current frame, so the answer changes as the
    // animation runs.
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
    // Needs the 3D object placed above, since the mesh to look up is read from it.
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
    // A record that never got a 3D object only gives its slot back. Sub-objects are not deleted
    // here; rceng_free_sub_objects() does that and has to run before the slot is reused, because
    // reuse resets the list.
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
    // Mass and inertia are stored inverted, so an object lighter than 0.1 gets zeros and no force
    // or impulse scaled by them can move it. The inertia is that of a box about its vertical axis:
    // mass 12 with sides 2 and 4 gives (4 + 16) * 12 / 12 = 20, stored as 0.05.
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
    // Only the turn about the vertical axis is given a start value.
    o.m_angular_velocity[1] = turn_rate;
}

void rceng_clear_object_forces(int object)
{
    c_obj_main& o = main_objects[object];
    // Forces add up over calls, so they have to be cleared before a new sum is begun.
    o.m_force[0] = o.m_force[1] = o.m_force[2] = 0;
    o.m_torque = 0;
}

void rceng_add_object_force(int object, float fx, float fy, float fz, float px, float, float pz)
{
    c_obj_main& o = main_objects[object];
    o.m_force[0] += fx;
    o.m_force[1] += fy;
    o.m_force[2] += fz;
    // Only the torque about the vertical axis is kept, so the height of the point is not needed
    // and its parameter has no name. A force of 10 along z at px = 2 gives 20; the same force at
    // px = -2 gives -20.
    o.m_torque += px * fz - pz * fx;
}

void rceng_add_anim_sub_object(int object, int anim, int frame, float x, float y, float z, float rx,
                               float ry, float rz)
{
    // Tested before the 3D object is created, so a full list does not leave one behind without an
    // owner.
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
        // Hidden as well as deleted, as rceng_remove_object() does with the main 3D object.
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
    // 0 means the mesh has no model, so no level is valid for rceng_apply_damage().
    return model ? model->m_levels : 0;
}

void rceng_apply_damage(int object, int region, int level)
{
    // -1 is a request for no damage and leaves the mesh as it is.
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
    // The changes are vertex indices of the base mesh, so they mean nothing on another one. An
    // animated object passes only while it shows the frame it was hooked up with.
    if (current_mesh(o.m_object3d) != o.m_damage_mesh)
        fatal_error("%s(%d): Mesh used by object has changed!", SRC_FILE, __LINE__);
    c_damage* model = dmg_get_model(o.m_damage_mesh);
    const int levels = model ? model->m_levels : 0;
    if (level < 0 || level >= levels || region < 0 || region >= DMG_REGIONS)
        fatal_error("%s(%d): Invalid parameter: m_levels = %d, p_level = %d, p_region = %d.",
                    SRC_FILE, __LINE__, levels, level, region);
    // Level and region have been tested above; get_changes() itself does not check them.
    const c_damage_changes* l_changes = model->get_changes(level, region);
    log_printf("l_changes->get_change_count() = %d.\n", l_changes->get_change_count());
    // Positions come from the base mesh, so levels do not add up; the copy
    // keeps its other values, whose texture coordinates may already be
    // mapped into an accumulator cell.
    c_mesh& source = _d3d_mesh_ptr[o.m_damage_mesh];
    c_mesh& target = _d3d_mesh_ptr[o.m_damaged_mesh];
    for (int i = 0; i < l_changes->get_change_count(); ++i)
    {
        const t_damage_change& c = l_changes->get_change(i);
        if (source.m_type == MESH_TYPE_LVERTEX)
        {
            const D3DLVERTEX& from = source.get_lvertex(c.m_vertex);
            D3DLVERTEX v = target.get_lvertex(c.m_vertex);
            // With a base x of 1.0, a change of 0.1 at one level gives 1.1, and 0.3 at the next
            // gives 1.3, not 1.4. A vertex that the new level does not list stays where an earlier
            // one put it.
            v.x = from.x + c.m_dx;
            v.y = from.y + c.m_dy;
            v.z = from.z + c.m_dz;
            target.set_vertex(c.m_vertex, v);
        }
        else
        {
            const D3DVERTEX& from = source.get_vertex(c.m_vertex);
            D3DVERTEX v = target.get_vertex(c.m_vertex);
            v.x = from.x + c.m_dx;
            v.y = from.y + c.m_dy;
            v.z = from.z + c.m_dz;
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

namespace
{
int channel(std::uint32_t colour, int shift)
{
    // Shift 16 gives red, 8 green and 0 blue: 0x102030 at shift 8 is 0x20.
    return static_cast<int>((colour >> shift) & 0xff);
}

int clamp_channel(float value)
{
    // A channel outside 0..255 would spill into its neighbour when packed.
    if (value < 0.0f) return 0;
    if (value > 255.0f) return 255;
    return static_cast<int>(value);
}

std::uint32_t pack(int r, int g, int b)
{
    // Expects channels already clamped to 0..255. The top byte stays 0, which lets paint_mesh()
    // put each vertex's own alpha there.
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

void paint_mesh(int mesh, std::uint32_t rgb)
{
    c_mesh& m = _d3d_mesh_ptr[mesh];
    // Only this vertex type is painted; meshes of other types keep their look.
    if (m.m_type != MESH_TYPE_LVERTEX) return;
    for (int i = 0; i < m.m_lvertex_count; ++i)
        m.m_lvertices[i].color = (m.m_lvertices[i].color & 0xff000000u) | rgb;
}

// The object's colour moves towards the colour of the road triangle under
// it, faster the faster it drives; the ambient offsets of the stage are
// added for drawing.
void recolour(c_obj_main& o)
{
    // An object off the road's chunk list has no triangle to take a colour from and keeps the one
    // it has.
    if (o.m_chunk < 0 || o.m_chunk >= g_road.m_chunks.m_size) return;
    const c_chunk& ch = g_chunks[g_road.m_chunks[o.m_chunk]];
    const c_3dobject& d = _d3d_objects[o.m_object3d];
    int index = -1, kind = -1, triangle = -1;
    ch.find_plane(d.m_position.x, d.m_position.y, d.m_position.z, index, kind, triangle);
    const std::uint32_t target = ch.get_plane_colour(kind, index);
    // The share of the gap closed this frame is dt * k. At a speed of 40, k is 5; with dt 0.02 the
    // share is 0.1, so a channel at 100 with target 200 moves to 110.
    const float k = std::fabs(o.m_velocity[2]) * 0.1f + 1.0f;
    const float dt = g_timer.get_elapsed();
    int rgb[3];
    for (int c = 0; c < 3; ++c)
    {
        // c = 0, 1, 2 gives shifts 16, 8, 0: red, green, blue, the order pack() takes.
        const int shift = 16 - 8 * c;
        const float old = static_cast<float>(channel(o.m_colour, shift));
        rgb[c] = clamp_channel(old + dt * k * (static_cast<float>(channel(target, shift)) - old));
    }
    // Stored without the ambient offset. If the drawn value were kept, the offset would be added
    // again each frame and the colour would drift.
    o.m_colour = pack(rgb[0], rgb[1], rgb[2]);
    const std::uint32_t drawn =
        pack(clamp_channel(static_cast<float>(rgb[0]) + g_ambient_colour[0]),
             clamp_channel(static_cast<float>(rgb[1]) + g_ambient_colour[1]),
             clamp_channel(static_cast<float>(rgb[2]) + g_ambient_colour[2]));
    // The mesh drawn: the car's own damaged copy while it has one.
    paint_mesh(obj3d_mesh(o.m_object3d), drawn);
    // The rest concerns animated objects that carry frame 1 of their own animation as a
    // sub-object. That frame's mesh is painted too, so both parts match; one match is enough
    // because such sub-objects share the mesh.
    if (d.m_type != OBJ3D_ANIM) return;
    for (int i = 0; i < o.m_sub_object_count; ++i)
    {
        const c_3dobject& s = _d3d_objects[o.m_sub_objects[i]];
        if (s.m_type == OBJ3D_ANIM && s.m_anim == d.m_anim && s.m_frame == 1)
        {
            paint_mesh(frame3d_ptr[anim_frame_slot(d.m_anim, 1)].mesh, drawn);
            break;
        }
    }
}

// A full list keeps its last position for the latest entry, which is drawn.
void defer_alpha(int object3d)
{
    const int at = std::min(g_alpha_list.m_count, OBJ_MAX_ALPHA - 1);
    g_alpha_list.m_objects[at] = object3d;
    g_alpha_list.m_count = at + 1;
    if (g_alpha_list.m_count >= OBJ_MAX_ALPHA)
        log_printf("%s;(%d) num alphaobjects > max = %d", SRC_FILE, __LINE__, OBJ_MAX_ALPHA);
}

// Draws now or defers to the alpha pass, and counts what it draws.
void draw_or_defer(int object3d)
{
    const c_3dobject& d = _d3d_objects[object3d];
    // Mode 0 is opaque. For a deferred object visibility is tested later, in draw_alpha_list().
    if (d.m_blend_mode != 0)
        defer_alpha(object3d);
    else if (d.m_visible)
        obj3d_draw(object3d);
    // Counted for deferred and hidden objects as well. 36 indices add 12 triangles and 36
    // vertices, so a vertex shared by several triangles counts once for each.
    const int indices = _d3d_mesh_ptr[obj3d_mesh(object3d)].m_index_count;
    g_drawn_triangles += indices / 3;
    g_drawn_vertices += indices;
}

void set_zwrite(std::uint32_t on)
{
    const HRESULT hr = d3d_device.device()->set_render_state(plat::RS_ZWRITEENABLE, on);
    if (failed(hr))
        fatal_error(" %s(%d) : *ZBUFFER* error setting render state <%s>\n", SRC_FILE, __LINE__,
                    d3d_error_text(hr));
}

void draw_alpha_list()
{
    D3DMATRIX view;
    d3d_device.device()->get_transform(plat::TS_VIEW, &view._11);
    // Sorted here rather than on entry, when the list is complete and the view of this frame can
    // be read from the device.
    rceng_sort_alpha_list(view);
    // Blended objects leave the depth buffer alone, so one drawn earlier cannot hide another drawn
    // after it.
    set_zwrite(0);
    plat::RasterDevice* device = d3d_device.device();
    for (int i = 0; i < g_alpha_list.m_count; ++i)
    {
        const c_3dobject& d = _d3d_objects[g_alpha_list.m_objects[i]];
        // A mode outside the table falls back to 1, blending by source alpha, instead of reading
        // past its end.
        const int mode = d.m_blend_mode >= 0 && d.m_blend_mode <= 2 ? d.m_blend_mode : 1;
        device->set_render_state(plat::RS_SRCBLEND, g_blend_table[mode].m_source);
        device->set_render_state(plat::RS_DESTBLEND, g_blend_table[mode].m_destination);
        if (d.m_visible) obj3d_draw(g_alpha_list.m_objects[i]);
    }
    set_zwrite(1);
    // The road of the next frame is drawn opaque, with the states it expects.
    d3d_device.set_alpha_blending(0);
    device->set_render_state(plat::RS_SRCBLEND, g_blend_table[0].m_source);
    device->set_render_state(plat::RS_DESTBLEND, g_blend_table[0].m_destination);
    // Emptied after each pass, because the entries are indices of 3D objects that may be deleted
    // before the next frame.
    g_alpha_list.m_count = 0;
}

// The texture the 3D object shows now; -1 for a mesh object without one.
int current_texture(int object3d)
{
    const c_3dobject& d = _d3d_objects[object3d];
    if (d.m_type == OBJ3D_MESH) return d.m_texture;
    return obj3d_texture(object3d);
}

bool texture_in_accumulator(const c_obj_main& o)
{
    const int t = current_texture(o.m_object3d);
    // An object without a texture gives -1 and is answered before the texture array is touched.
    return t >= 0 && _d3d_texture_ptr[t].m_software != 0;
}

// Two inclusive chunk ranges. The defaults 0 to -1 are empty, since no chunk is both at least 0
// and at most -1.
struct t_visible_ranges
{
    int from[2] = {0, 0};
    int to[2] = {-1, -1};
    bool contains(int chunk) const
    {
        return (chunk >= from[0] && chunk <= to[0]) || (chunk >= from[1] && chunk <= to[1]);
    }
};

int last_used_slot()
{
    // Bounds the drawing loops, so a large array with few objects is not walked to its end. With
    // no objects it stays -1 and the loops do not run.
    int last = -1;
    for (int i = 0; i < main_objects.m_size; ++i)
        if (main_objects.m_used[i]) last = i;
    return last;
}
} // namespace

void rceng_sort_alpha_list(const D3DMATRIX& view)
{
    // Blended objects cover what lies behind them: the farthest is drawn first.
    auto depth = [&view](int object3d)
    {
        const D3DMATRIX& w = _d3d_objects[object3d].m_world;
        // The z part of the object's world position after the view transform, so only its origin
        // counts and not its size.
        return w._41 * view._13 + w._42 * view._23 + w._43 * view._33 + view._43;
    };
    int* list = g_alpha_list.m_objects;
    // Descending, so depth 50 comes before depth 10. Being stable, the sort keeps objects of equal
    // depth in the order they were deferred, which prevents them from swapping between frames.
    std::stable_sort(list, list + g_alpha_list.m_count,
                     [&](int a, int b) { return depth(a) > depth(b); });
}

void c_obj_main::draw()
{
    c_3dobject& d = _d3d_objects[m_object3d];
    const bool damaged = m_damaged_mesh != -1;
    const int own_mesh = d.m_mesh;
    // The texture cache is asked only for undamaged objects; a damaged one swaps in its private
    // mesh for the length of this draw.
    if (!damaged)
        g_txtcache.use_texture(current_texture(m_object3d));
    else
        d.m_mesh = m_damaged_mesh;
    // After the swap, so the paint lands on the mesh about to be drawn.
    if (m_flags & OBJ_FLAG_RECOLOUR) recolour(*this);
    draw_or_defer(m_object3d);
    // Puts the base mesh back, which rceng_apply_damage() compares against. An animated object
    // returns to -1, since its mesh comes from the frame.
    if (damaged) d.m_mesh = d.m_type == OBJ3D_MESH ? own_mesh : -1;
    for (int i = 0; i < m_sub_object_count; ++i)
    {
        const int sub = m_sub_objects[i];
        // Calculated afresh each time, because the multiplication below leaves the owner's
        // transform in m_world. Without this step it would be applied once more every frame.
        obj3d_calc_matrix(sub);
        c_3dobject& s = _d3d_objects[sub];
        // A copy, as m_world is also the destination of the multiplication.
        const D3DMATRIX local = s.m_world;
        // Its own transform first, then the owner's (matrix_multiply(r, a, b) is b x a).
        matrix_multiply(s.m_world, d.m_world, local);
        draw_or_defer(sub);
    }
}

void rceng_draw_objects(int first_chunk, int chunk_count)
{
    // Reset before the early return, so a call without an object array reports zero instead of the
    // previous frame's counts.
    g_drawn_triangles = 0;
    g_drawn_vertices = 0;
    if (main_objects.m_state != 1) return;
    t_visible_ranges r;
    // A zero result means that only the first range counts, so the second is made empty again.
    if (!calc_start_and_end_chunk(first_chunk, chunk_count, r.from[0], r.to[0], r.from[1], r.to[1]))
    {
        r.from[1] = 0;
        r.to[1] = -1;
    }
    // Fixed before any callback runs: an object that a callback adds in a higher slot is first
    // drawn in the next frame.
    const int last = last_used_slot();
    auto visible = [&](int i) -> c_obj_main*
    {
        if (!main_objects.m_used[i]) return nullptr;
        c_obj_main& o = main_objects[i];
        // Evaluated again in each pass, so an object that a callback switches off is not drawn by
        // a later pass.
        if (!o.m_active || !o.m_draw || !r.contains(o.m_chunk)) return nullptr;
        return &o;
    };
    // In mode 1 the callbacks of the visible objects run before the first object is drawn.
    if (g_road.m_draw_mode == 1)
    {
        log_printf("drawing normal\n");
        for (int i = 0; i <= last; ++i)
            if (c_obj_main* o = visible(i); o && o->m_custom_draw != -1)
                rceng_call_draw_callback(i);
        for (int i = 0; i <= last; ++i)
            if (c_obj_main* o = visible(i)) o->draw();
    }
    else
    {
        log_printf("drawing object textured\n");
        // Outside mode 1, objects whose texture lies in an accumulator are drawn first. The second
        // pass calls the callbacks, also for those already drawn, and draws the rest, so each
        // object is drawn once.
        for (int i = 0; i <= last; ++i)
            if (c_obj_main* o = visible(i); o && texture_in_accumulator(*o)) o->draw();
        for (int i = 0; i <= last; ++i)
            if (c_obj_main* o = visible(i))
            {
                if (o->m_custom_draw != -1) rceng_call_draw_callback(i);
                if (!texture_in_accumulator(*o)) o->draw();
            }
    }
    // Last, so that the opaque objects are already in the picture when blended ones are mixed over
    // it.
    draw_alpha_list();
    log_printf("Ready drawing\n");
}

// Compares circles in the ground plane, so height is ignored and a car on a bridge can touch one
// below. The radii come from the base meshes, so damage does not change the result.
int rceng_objects_touch(int a, int b)
{
    const c_obj_main& oa = main_objects[a];
    const c_obj_main& ob = main_objects[b];
    const float ra = _d3d_mesh_ptr[current_mesh(oa.m_object3d)].m_bbox.m_radius;
    const float rb = _d3d_mesh_ptr[current_mesh(ob.m_object3d)].m_bbox.m_radius;
    const D3DVECTOR& pa = _d3d_objects[oa.m_object3d].m_position;
    const D3DVECTOR& pb = _d3d_objects[ob.m_object3d].m_position;
    const float dx = pa.x - pb.x, dz = pa.z - pb.z;
    // Squares are compared to avoid a root. Radii 2 and 3 at an offset of (3, 4) give 25 > 25,
    // which is false: circles that just meet do not touch.
    return (ra + rb) * (ra + rb) > dx * dx + dz * dz ? 1 : 0;
}

// A wider, forward-looking test than rceng_objects_touch(). Only b is moved ahead by its velocity,
// so swapping the arguments can change the answer.
int rceng_objects_near(int a, int b)
{
    const c_obj_main& oa = main_objects[a];
    const c_obj_main& ob = main_objects[b];
    const float ra = _d3d_mesh_ptr[current_mesh(oa.m_object3d)].m_bbox.m_radius;
    const float rb = _d3d_mesh_ptr[current_mesh(ob.m_object3d)].m_bbox.m_radius;
    const D3DVECTOR& pa = _d3d_objects[oa.m_object3d].m_position;
    const D3DVECTOR& pb = _d3d_objects[ob.m_object3d].m_position;
    // Half a time unit ahead: b at z 0 with a z velocity of 20 is taken to be at 10. With radii of
    // 2 and no other velocity, an object a at z 12 is then 2 away and within 1.25 * 2 + 1.25 * 2 =
    // 5, so it counts as near although the two do not touch.
    const float bx = pb.x + 0.5f * ob.m_velocity[0];
    const float bz = pb.z + 0.5f * ob.m_velocity[2];
    const float w = 1.25f * ra + 1.25f * rb + 0.5f * (ob.m_velocity[1] + ob.m_velocity[0]);
    const float dx = pa.x - bx, dz = pa.z - bz;
    return w * w > dx * dx + dz * dz ? 1 : 0;
}
