#include "game/gfx_wolk.h"
#include "engine/cam_main.h"
#include "engine/obj_main.h"
#include "engine/tmg_main.h"
#include "game/anm_main.h"
#include "game/cm_main.h"
#include "game/gfx_prim.h"
#include "game/gm_settings.h"
#include "game/plr_car.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "platform/core/clock.h"
#include "platform/core/process.h"

#include <algorithm>

t_cloud g_clouds[CLOUD_PUFFS];

namespace
{
int g_cloud_texture = -1;
constexpr D3DCOLOR k_centre_colour = 0x508484A4u;
constexpr D3DCOLOR k_corner_colour = 0x646464u;
constexpr float k_rand_factor = 0.0000076296f; // rand() onto 0 .. 0.25

// In double precision: the frame time never exceeds the float 0.1 s, whose
// rate lies just below 10, so a machine at 10 frames a second or fewer does
// lose its puffs.
double frame_rate()
{
    return 1.0 / static_cast<double>(g_timer.get_elapsed());
}

const c_camera& active_camera()
{
    return cameras[g_camera_slots[g_active_camera_slot]];
}

// The camera's rows face the puff towards it; the translation is its place.
void face_camera(t_cloud& c, const D3DVECTOR& at)
{
    const D3DMATRIX& o = active_camera().m_orientation;
    c.m_matrix = o;
    c.m_matrix._14 = o._14, c.m_matrix._24 = o._24, c.m_matrix._34 = o._34;
    c.m_matrix._41 = at.x, c.m_matrix._42 = at.y, c.m_matrix._43 = at.z;
}

void set_vertex(D3DLVERTEX& v, float x, float y, D3DCOLOR colour, float tu, float tv)
{
    v.x = x, v.y = y, v.z = 0.0f;
    v.color = colour;
    v.specular = 0;
    v.tu = tu, v.tv = tv;
}

void shape(t_cloud& c)
{
    const float w = c.m_size[0] / 2, h = c.m_size[1] / 2;
    D3DLVERTEX* v = c.m_vertices;
    v[1].x = -w, v[1].y = -h;
    v[2].x = -w, v[2].y = h;
    v[3].x = w, v[3].y = h;
    v[4].x = w, v[4].y = -h;
    v[5] = v[1];
}

void grow_and_drift(t_cloud& c)
{
    const float grow = 29.0f / static_cast<float>(c.m_lifetime);
    c.m_size[0] += grow;
    c.m_size[1] += grow;
    shape(c);
    int alpha = static_cast<int>(c.m_vertices[0].color >> 24);
    if (alpha > 0)
    {
        const int step = std::max(1, 80 / c.m_lifetime);
        alpha = std::max(0, alpha - step);
        c.m_vertices[0].color = (c.m_vertices[0].color & 0x00FFFFFFu) | static_cast<D3DCOLOR>(alpha)
                                                                            << 24;
    }
    const D3DVECTOR at{c.m_matrix._41 + c.m_velocity.x, c.m_matrix._42 + c.m_velocity.y,
                       c.m_matrix._43 + c.m_velocity.z};
    face_camera(c, at);
    c.m_velocity = {c.m_velocity.x * 0.9f, c.m_velocity.y * 0.9f, c.m_velocity.z * 0.9f};
}

// Drawn additively (source alpha onto one), a puff whose vertices all have
// alpha 0 adds nothing to any pixel: the centre has faded out, and the
// corners are always clear. Drawing it anyway costs the most of all puffs
// (it is at its largest then) and its depth would hide smoke behind it.
// The software renderer cannot blend: there a puff would be an opaque patch
// (a flat square, or from its cell of the main texture a solid grey ball)
// that hides the player's car in a skid, so it draws none. The puffs still
// live their lives, so the race runs the same with either renderer.
bool drawn(const t_cloud& c)
{
    if (!g_hardware_3d) return false;
    for (const D3DLVERTEX& v : c.m_vertices)
        if ((v.color >> 24) != 0) return true;
    return false;
}

float horizontal_distance2(const t_cloud& c, const D3DVECTOR& from)
{
    const float dx = c.m_matrix._41 - from.x, dz = c.m_matrix._43 - from.z;
    return dx * dx + dz * dz;
}

void spawn(float x, float y, float z, float dx, float dz)
{
    t_cloud* c = nullptr;
    for (t_cloud& p : g_clouds)
        if (!p.m_active)
        {
            c = &p;
            break;
        }
    if (!c) return;
    face_camera(*c, {x, y, z});
    c->m_active = 1;
    c->m_lifetime = static_cast<int>(4.0f / g_timer.get_elapsed());
    if (c->m_lifetime < 1) c->m_lifetime = 1;
    c->m_age = plat::rand() % 3;
    const float fx = static_cast<float>(plat::rand()) * k_rand_factor + 0.75f;
    const float vy = static_cast<float>(plat::rand() % 35 + 9) / static_cast<float>(c->m_lifetime);
    const float fz = static_cast<float>(plat::rand()) * k_rand_factor + 0.75f;
    c->m_velocity = {fx * dx, vy, fz * dz};
    c->m_size[0] = c->m_size[1] = 7.0f;
    shape(*c);
    c->m_vertices[0].color = k_centre_colour;
}
} // namespace

void init_clouds()
{
    log_printf("Entry init_clouds\n");
    if (g_hardware_3d)
    {
        const plat::RasterCaps& caps = d3d_device.m_desc.m_hardware;
        const bool src_alpha = (caps.src_blend_caps & (1u << (plat::BLEND_SRCALPHA - 1))) != 0;
        const bool dest_one = (caps.dest_blend_caps & (1u << (plat::BLEND_ONE - 1))) != 0;
        if (!src_alpha || !dest_one || !g_gfx_alpha_blending)
        {
            log_printf("Clouds disabled: Hardware doesn't support used alpha modes\n");
            g_gfx_clouds = 0;
            return;
        }
    }
    const float tex[CLOUD_VERTICES][2] = {{0.199703f, 0.1634f},   {0.0f, 0.326801f},
                                          {0.0f, 0.0f},           {0.395406f, 0.0f},
                                          {0.395406f, 0.326801f}, {0.0f, 0.326801f}};
    const float corner[CLOUD_VERTICES][2] = {{0, 0},       {-3.5f, -3.5f}, {-3.5f, 3.5f},
                                             {3.5f, 3.5f}, {3.5f, -3.5f},  {-3.5f, -3.5f}};
    for (t_cloud& c : g_clouds)
    {
        for (int i = 0; i < CLOUD_VERTICES; ++i)
            set_vertex(c.m_vertices[i], corner[i][0], corner[i][1],
                       i == 0 ? k_centre_colour : k_corner_colour, tex[i][0], tex[i][1]);
        c.m_active = 0;
    }
    g_cloud_texture = gfx_effects_texture();
}

void add_cloud(float x, float y, float z, float dx, float, float dz)
{
    if (!g_gfx_clouds || frame_rate() < 12.0) return;
    spawn(x, y, z, dx, dz);
    spawn(x, y, z, dx, dz);
}

void draw_clouds()
{
    if (!g_gfx_clouds) return;
    if (frame_rate() < 10.0)
    {
        for (t_cloud& c : g_clouds)
            c.m_active = 0;
        return;
    }
    if (g_hardware_3d)
    {
        d3d_device.set_texture(g_cloud_texture);
        d3d_device.set_alpha_blending(1);
        d3d_device.set_render_state(plat::RS_SRCBLEND, plat::BLEND_SRCALPHA);
        d3d_device.set_render_state(plat::RS_DESTBLEND, plat::BLEND_ONE);
    }
    for (t_cloud& c : g_clouds)
        if (c.m_active) grow_and_drift(c);
    const D3DVECTOR from = active_camera().m_position;
    std::sort(std::begin(g_clouds), std::end(g_clouds),
              [&](const t_cloud& a, const t_cloud& b)
              { return horizontal_distance2(a, from) > horizontal_distance2(b, from); });
    for (t_cloud& c : g_clouds)
    {
        if (!c.m_active) continue;
        if (drawn(c))
        {
            d3d_device.set_world_transform(c.m_matrix);
            GFX_DRAW_LIT(plat::PT_TRIANGLEFAN, c.m_vertices, CLOUD_VERTICES);
        }
        if (++c.m_age >= c.m_lifetime) c.m_active = 0;
    }
    if (g_hardware_3d) d3d_device.set_alpha_blending(0);
}
