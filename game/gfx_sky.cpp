/*
 * Puts the sky behind the race in one of two ways, chosen by g_hardware_3d. With the hardware
 * renderer init_bkg makes a dome object and decides on fog, and update_bkg moves the dome to the
 * camera and draws it in each frame. With the software renderer the camera's heading becomes a
 * scroll column, compute_rectangles turns that into one or two blit rectangles, and
 * draw_moving_sky copies them to the screen. Each path has its own ready flag, so its per-frame
 * calls do nothing until its init has run.
 */
#include "game/gfx_sky.h"
#include "engine/cam_main.h"
#include "game/anm_main.h"
#include "game/cm_main.h"
#include "game/gfx_prim.h"
#include "game/gm_settings.h"
#include "game/skelet2d.h"
#include "game/tr_main.h"
#include "libraries/dx3d/animsys.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/material.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"
#include "libraries/dx3d/viewport.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/rcpcx.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/process.h"

#include <cstdio>
#include <cstring>

t_moving_sky g_moving_sky;
int g_sky_object = -1;

namespace
{
constexpr float k_sky_scale[3] = {10.0f, 4.0f, 10.0f};
int g_sky_created = 0;

const D3DVECTOR& active_camera_position()
{
    return cameras[g_camera_slots[g_active_camera_slot]].m_position;
}

// Where the dome leaves the horizon uncovered, each frame's clear shows the
// viewport's background: in fog the fog colour; without fog the pale sky
// blue that the fog material also takes when a fog lifts (trigger 17),
// rather than black.
void clear_weather_background()
{
    material_t* m = material_ptr[fog_material];
    m->set_ambient(200.0f / 255.0f, 200.0f / 255.0f, 1.0f);
    m->set_diffuse(200.0f / 255.0f, 200.0f / 255.0f, 1.0f);
    m->set_background(current_viewport);
}

// Fog in about half of the races; with FOG 1 the textures are copied
// unlit, and filtered with FILTER 2.
void choose_fog()
{
    // The random bit is drawn only when FOG is 1 or 2, so with other settings this call takes
    // nothing from the random sequence.
    if ((g_fog != 1 && g_fog != 2) || (plat::rand() & 1) == 0)
    {
        clear_weather_background();
        return;
    }
    if (g_fog == 1)
    {
        // This replaces the blend mode that set_game_render_states chose, so init_bkg has to run
        // after it; g_filter is read there too.
        d3d_device.set_texture_blend(static_cast<int>(plat::TBLEND_COPY));
        if (g_filter == 2) d3d_device.set_filtering(1);
    }
    set_fog_on();
}

// Turns the scroll column into blit rectangles and must be called again whenever m_scroll changes.
// It relies on 0 <= m_scroll < m_width and on a picture at least as wide as the view.
void compute_rectangles(t_moving_sky& s)
{
    const int c = s.m_scroll, v = s.m_view_width, w = s.m_width, d = s.m_band_height;
    // The view runs over the picture's right edge, so the rest comes from its left edge. With a
    // picture 1280 wide, a view of 640 and scroll 800, columns 800 to 1280 go to screen 0 to 480,
    // and columns 0 to 160 to screen 480 to 640.
    if (w - v < c)
    {
        s.m_source[0] = {c, 0, w, d};
        s.m_destination[0] = {0, 0, w - c, d};
        s.m_source[1] = {0, 0, c + v - w, d};
        s.m_destination[1] = {w - c, 0, v, d};
        s.m_two_parts = 1;
    }
    else
    {
        s.m_source[0] = {c, 0, v + c, d};
        s.m_destination[0] = {0, 0, v, d};
        s.m_two_parts = 0;
    }
}

// The track's sky picture for this screen size; a name without an
// extension is a PCX file.
void sky_file_name(char* out, int size)
{
    int picture = 0;
    if (g_screen_res == 0)
        picture = TRACK_PCX_SKY_LO;
    else if (g_screen_res == 1)
        picture = TRACK_PCX_SKY_HI;
    else
        fatal_error("(init_moving_sky) %s(%d) : Invalid screen size", SRC_FILE, __LINE__);
    const char* name = g_track_info[g_etappe].m_pcx[picture];
    std::snprintf(out, static_cast<size_t>(size), std::strchr(name, '.') ? "%s" : "%s.pcx", name);
}

void blit_part(plat::Surface* target, int part)
{
    t_moving_sky& s = g_moving_sky;
    const plat::HRESULT hr =
        target->blt(&s.m_destination[part], s.m_surface, &s.m_source[part], plat::DDBLT_WAIT);
    if (plat::failed(hr))
        fatal_error(" %s(%d) : blitting error (%s).", SRC_FILE, __LINE__, dd_error_name(hr));
}
} // namespace

void init_bkg()
{
    if (!g_hardware_3d) return;
    const int anim = g_anim_system.find_anim_name_index("SKY");
    const frame3d_t& frame = frame3d_ptr[anim_frame_slot(anim, 0)];
    g_sky_object = obj3d_add_mesh_object(0, 0, 0, 0, 0, 0, frame.mesh, frame.texture, nullptr);
    c_3dobject& o = _d3d_objects[g_sky_object];
    // The world matrix is written by hand in update_bkg, from the camera's position.
    o.m_matrix_mode = OBJ3D_MATRIX_OWNER;
    o.m_visible = 1;
    for (int i = 0; i < 3; ++i)
        o.m_scale[i] = k_sky_scale[i];
    obj3d_calc_matrix(g_sky_object);
    choose_fog();
    g_sky_created = 1;
}

// The dome never turns and always surrounds the camera.
void update_bkg()
{
    if (!g_hardware_3d || !g_sky_created) return;
    c_3dobject& o = _d3d_objects[g_sky_object];
    for (int i = 0; i < 3; ++i)
        o.m_scale[i] = k_sky_scale[i];
    o.m_position = active_camera_position();
    matrix_identity(o.m_world);
    o.m_world._41 = o.m_position.x;
    o.m_world._42 = o.m_position.y;
    o.m_world._43 = o.m_position.z;
    matrix_scale(o.m_world, o.m_scale[0], o.m_scale[1], o.m_scale[2]);
    obj3d_draw(g_sky_object);
}

void init_moving_sky()
{
    if (g_hardware_3d || g_background != 0) return;
    char name[64];
    sky_file_name(name, sizeof name);
    t_moving_sky& s = g_moving_sky;
    s.m_surface = load_pcx_surface(name, &s.m_width, &s.m_height);
    if (!s.m_surface)
        fatal_error("(init_moving_sky) %s(%d) : cannot read the sky picture <%s>", SRC_FILE,
                    __LINE__, name);
    s.m_view_width = xvga_xres;
    s.m_scroll = 0;
    s.m_scroll_float = 0.0f;
    // The band is the upper two thirds of the screen, rounded up: 320 of 480 lines, or 134 of 200.
    s.m_band_height = xvga_yres - xvga_yres / 3;
    // A picture narrower than the screen or lower than the band cannot be
    // blitted: refuse it here, where its name is known.
    if (s.m_width < s.m_view_width || s.m_height < s.m_band_height)
        fatal_error("(init_moving_sky) %s(%d) : sky picture <%s> is %d x %d, it must be at least "
                    "%d x %d",
                    SRC_FILE, __LINE__, name, s.m_width, s.m_height, s.m_view_width,
                    s.m_band_height);
    compute_rectangles(s);
    // Set last, because the other moving sky functions take this flag as proof that the surface
    // and rectangles exist.
    s.m_initialised = 1;
}

void exit_moving_sky()
{
    t_moving_sky& s = g_moving_sky;
    // Makes a second call harmless, since the surface is released and the flag cleared only once.
    if (!s.m_initialised) return;
    s.m_surface->release();
    s.m_surface = nullptr;
    s.m_initialised = 0;
}

void set_moving_sky_heading(float heading)
{
    t_moving_sky& s = g_moving_sky;
    if (!s.m_initialised) return;
    // Heading -1 gives column 0, and rising headings move the column to the left. For a width of
    // 1280, heading 0.5 gives -640 * 1.5 = -960, which wraps to 320; heading 1 gives -1280, which
    // wraps to 0, the same place as -1.
    int c = static_cast<int>(static_cast<float>(s.m_width / -2) * (heading + 1.0f));
    if (c < 0) c += s.m_width;
    if (c >= s.m_width) c -= s.m_width;
    s.m_scroll = c;
    s.m_scroll_float = static_cast<float>(c);
    compute_rectangles(s);
}

void draw_moving_sky()
{
    t_moving_sky& s = g_moving_sky;
    if (!s.m_initialised) return;
    plat::Surface* target = focus_surface(skelet2d_get_renderfocus());
    // A lost surface has to be restored before it can be blitted to.
    if (target->is_lost() != plat::DD_OK) target->restore();
    blit_part(target, 0);
    if (s.m_two_parts) blit_part(target, 1);
}
