/*
 * Draws car shadows by reshaping one shared quad for each car in turn. init_car_shadow_object
 * creates it, and set_car_shadow_callback hooks draw_car_shadow into the race engine, which passes
 * the object to shade. A call that gets as far as drawing overwrites the shared mesh and matrix
 * and draws at once, so no car depends on the shape left by the one before.
 */
#include "game/gfx_shdw.h"
#include "engine/obj_main.h"
#include "engine/rceng_main.h"
#include "game/anm_main.h"
#include "game/gfx_prim.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/mesh.h"
#include "libraries/dx3d/object3d.h"

int g_car_shadow_object = -1;

namespace
{
constexpr int k_shadow_range = 5; // chunks from the player's car
// The car box's corners that the shadow's vertices 0 to 3 take.
constexpr int k_box_corners[4] = {5, 4, 0, 1};

void depth_state(std::uint32_t state, std::uint32_t value)
{
    const HRESULT hr = d3d_device.set_render_state(state, value);
    if (failed(hr))
        fatal_error(" %s(%d) : *ZBUFFER* error setting render state <%s>\n", SRC_FILE, __LINE__,
                    d3d_error_text(hr));
}

// Grey and alpha both the road colour's mean: a dark road shows less shadow.
void shade_and_shape(c_mesh& shadow, const c_obj_main& car, int car_mesh)
{
    const std::uint32_t c = car.m_colour;
    const std::uint32_t g = (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
    const t_bounding_box& box = _d3d_mesh_ptr[car_mesh].m_bbox;
    for (int i = 0; i < 4; ++i)
    {
        D3DLVERTEX& v = shadow.get_lvertex(i);
        // The multiplication copies the mean into alpha, red, green and blue: 0x604020 has the
        // mean 64, giving 0x40404040.
        v.color = g * 0x01010101u;
        v.x = box.m_corners[k_box_corners[i]].x;
        v.z = box.m_corners[k_box_corners[i]].z;
    }
}
} // namespace

void init_car_shadow_object()
{
    const int anim = g_anim_system.find_anim_name_index("S_SHADOW");
    g_car_shadow_object = obj3d_add_anim_object(0, 0, 0, 0, 0, 0, anim, 0, nullptr);
    _d3d_objects[g_car_shadow_object].m_matrix_mode = OBJ3D_MATRIX_OWNER;
}

void exit_car_shadow()
{
    if (g_car_shadow_object == -1) return;
    obj3d_delete(g_car_shadow_object);
    g_car_shadow_object = -1;
}

void set_car_shadow_callback()
{
    rceng_set_object_draw_callback(draw_car_shadow);
}

void draw_car_shadow(int object)
{
    const c_obj_main& car = main_objects[object];
    if (g_player_object < 0 ||
        rceng_chunk_distance(car.m_chunk, main_objects[g_player_object].m_chunk) > k_shadow_range)
        return;
    const int shadow = car.m_custom_draw;
    const int mesh = obj3d_mesh(shadow);
    c_mesh& m = _d3d_mesh_ptr[mesh];
    // shade_and_shape writes four lit vertices without checking, so the mesh is checked here.
    if (m.vertex_count() != 4 || m.m_type != MESH_TYPE_LVERTEX)
        fatal_error("%s[%d] : Object (%d) has a shadow mesh (%d) that's not square\n", SRC_FILE,
                    __LINE__, object, mesh);
    shade_and_shape(m, car, rceng_get_object_mesh(object));
    c_3dobject& o = _d3d_objects[shadow];
    // A copy, so the shift below leaves the car alone. The shift is along world axes, the same
    // whichever way the car faces.
    o.m_world = _d3d_objects[car.m_object3d].m_world;
    o.m_world._41 += 1.0f;
    o.m_world._43 += 1.0f;
    if (!g_hardware_3d) o.m_world._42 += 1.0f;
    o.m_blend_mode = 1;
    if (g_gfx_alpha_blending)
    {
        d3d_device.set_render_state(plat::RS_SRCBLEND, plat::BLEND_SRCALPHA);
        d3d_device.set_render_state(plat::RS_DESTBLEND, plat::BLEND_INVSRCALPHA);
    }
    if (g_hardware_3d)
    {
        // Passing the depth test regardless keeps the shadow from flickering against the road it
        // lies on, and writing no depth keeps it from hiding the car drawn later.
        depth_state(plat::RS_ZWRITEENABLE, 0);
        depth_state(plat::RS_ZFUNC, plat::CMP_ALWAYS);
    }
    else
        depth_state(plat::RS_ZBIAS, 16);
    obj3d_draw(shadow);
    // Render states last beyond this draw, so the usual depth settings return for what follows.
    if (g_hardware_3d)
    {
        depth_state(plat::RS_ZFUNC, plat::CMP_LESSEQUAL);
        depth_state(plat::RS_ZWRITEENABLE, 1);
    }
    else
        depth_state(plat::RS_ZBIAS, 0);
}
