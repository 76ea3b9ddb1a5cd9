/*
 * Keeps a pool of placed 3D objects and draws each one through its world matrix. Adding an object
 * takes a slot, fills in what it shows and stores its placement; drawing rebuilds the matrix when
 * the object is in auto mode, works out the mesh and texture, sets the device state and hands both
 * to the mesh code. The pool must be allocated by obj3d_init before objects are added. The
 * rotation order is shared by all objects.
 */
#include "libraries/dx3d/object3d.h"
#include "libraries/dx3d/animsys.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/mesh.h"

T_ARRAY<c_3dobject> _d3d_objects("_d3d_objects", "c_3dobject");

namespace
{
// Picks a row of the table in obj3d_calc_matrix. It is read at each rebuild, so a change also
// turns auto-mode objects that are already placed.
int g_rotation_order = 1;

// Stands in until place() stores the caller's callback, so a new object does not start with a null
// one.
int no_callback(int)
{
    return 0;
}

void place(c_3dobject& o, float x, float y, float z, float rx, float ry, float rz,
           obj3d_callback callback)
{
    o.m_position = D3DVECTOR{x, y, z};
    o.m_rotation[0] = rx;
    o.m_rotation[1] = ry;
    o.m_rotation[2] = rz;
    o.m_callback = callback;
    o.m_state = 1;
}

// world = world x R for one axis, when its angle is not 0.
void turn(D3DMATRIX& world, int axis, float angle)
{
    if (angle == 0.0f) return;
    D3DMATRIX r;
    // Angles are cut to whole table units: 90.7 turns by 90.
    const int units = static_cast<int>(angle);
    if (axis == 0)
        matrix_rotate_x_table(r, units);
    else if (axis == 1)
        matrix_rotate_y_table(r, units);
    else
        matrix_rotate_z_table(r, units);
    matrix_multiply(world, r, world);
}
} // namespace

c_3dobject::c_3dobject()
    : m_type(OBJ3D_ANIM), m_anim(-1), m_frame(-1), m_owner(0),
      m_world(), m_position{0.0f, 0.0f, 0.0f}, m_rotation{0.0f, 0.0f, 0.0f}, m_scale{1.0f, 1.0f,
                                                                                     1.0f},
      m_visible(1), m_state(-1), m_texture(-1), m_mesh(-1), m_callback(no_callback),
      m_matrix_mode(OBJ3D_MATRIX_AUTO), m_blend_mode(0)
{
    matrix_identity(m_world);
}

void obj3d_set_rotation_order(int order)
{
    g_rotation_order = order;
}

void obj3d_init(int count)
{
    _d3d_objects.alloc(count);
}

void obj3d_exit()
{
    _d3d_objects.delete_array();
}

int obj3d_add_mesh_object(float x, float y, float z, float rx, float ry, float rz, int mesh,
                          int texture, obj3d_callback callback)
{
    const int slot = _d3d_objects.get_new();
    c_3dobject& o = _d3d_objects[slot];
    o.m_type = OBJ3D_MESH;
    o.m_mesh = mesh;
    o.m_texture = texture;
    place(o, x, y, z, rx, ry, rz, callback);
    return slot;
}

int obj3d_add_anim_object(float x, float y, float z, float rx, float ry, float rz, int anim,
                          int frame, obj3d_callback callback)
{
    const int slot = _d3d_objects.get_new();
    c_3dobject& o = _d3d_objects[slot];
    o.m_type = OBJ3D_ANIM;
    o.m_anim = anim;
    o.m_frame = frame;
    place(o, x, y, z, rx, ry, rz, callback);
    return slot;
}

// An animated object does not write m_mesh or m_texture when added, so both must be back at -1
// here, or a reused slot could show the old mesh instead of its frame's.
void obj3d_delete(int slot)
{
    c_3dobject& o = _d3d_objects[slot];
    o.m_state = -1;
    o.m_matrix_mode = OBJ3D_MATRIX_AUTO;
    o.m_mesh = -1;
    o.m_texture = -1;
    _d3d_objects.free(slot);
}

void obj3d_calc_matrix(int object)
{
    c_3dobject& o = _d3d_objects[object];
    D3DMATRIX world;
    matrix_identity(world);
    // Axes are 0 for x, 1 for y, 2 for z. Order 0 turns z, x, y; order 1 turns z, y, x; any other
    // value turns x, y, z.
    static const int orders[3][3] = {{2, 0, 1}, {2, 1, 0}, {0, 1, 2}};
    const int* order = orders[g_rotation_order == 0 ? 0 : g_rotation_order == 1 ? 1 : 2];
    for (int i = 0; i < 3; ++i)
        turn(world, order[i], o.m_rotation[order[i]]);
    // The position is written after the turns, so it is not rotated with the object.
    world._41 = o.m_position.x;
    world._42 = o.m_position.y;
    world._43 = o.m_position.z;
    matrix_scale(world, o.m_scale[0], o.m_scale[1], o.m_scale[2]);
    o.m_world = world;
}

// The object's own mesh wins and -1 falls back to the animation frame. The texture is resolved
// separately, so an animated object can replace just its texture.
int obj3d_mesh(int object)
{
    const c_3dobject& o = _d3d_objects[object];
    if (o.m_mesh != -1) return o.m_mesh;
    return frame3d_ptr[anim_frame_slot(o.m_anim, o.m_frame)].mesh;
}

int obj3d_texture(int object)
{
    const c_3dobject& o = _d3d_objects[object];
    if (o.m_texture != -1) return o.m_texture;
    return frame3d_ptr[anim_frame_slot(o.m_anim, o.m_frame)].texture;
}

void obj3d_draw(int object)
{
    c_3dobject& o = _d3d_objects[object];
    // In owner mode m_world is used as it stands, and position, rotation and scale have no effect.
    if (o.m_matrix_mode == OBJ3D_MATRIX_AUTO) obj3d_calc_matrix(object);
    const int texture = obj3d_texture(object);
    const int mesh = obj3d_mesh(object);
    d3d_device.check_initialised();
    d3d_device.set_world_transform(o.m_world);
    d3d_device.set_alpha_blending(o.m_blend_mode != 0 ? 1 : 0);
    mesh_draw_textured(mesh, texture);
}
