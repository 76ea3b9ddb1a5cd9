/*
 * Draws a waving, half-transparent cloth in front of the active camera, built from horizontal
 * bands of triangle strips. init_finish_flag lays out the fixed part of the grid, and after that
 * each drawn frame only changes depth, colour and the world matrix. The wave advances by one step
 * per drawing, so it stands still while the flag is hidden. set_finish_flag_visible switches it on
 * or off and adapts the wave to the current frame rate.
 */
#include "game/gfx_flag.h"
#include "engine/cam_main.h"
#include "engine/tmg_main.h"
#include "game/anm_main.h"
#include "game/cm_main.h"
#include "game/gfx_prim.h"
#include "game/gm_settings.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/math3d.h"

t_finish_flag g_finish_flag;

namespace
{
constexpr float k_depth = 100.0f;
constexpr float k_band_height = 15.0f;
constexpr float k_column_width = 12.5f;
constexpr float k_tu0 = 0.445313f, k_tu_step = 0.00390625f, k_tv_span = 0.046875f;

// Frames of one wave of about 2 seconds (at least one).
int wave_period()
{
    // At 0.0625 seconds a frame this gives 32 steps. The lower limit of 1 matters because
    // wave_finish_flag divides by the period.
    const int n = static_cast<int>(2.0f / g_timer.get_elapsed());
    return n < 1 ? 1 : n;
}

float wave(int k, int shift)
{
    // The mask wraps the index round the sine table, as position and shift together can run past
    // its end. The result lies between -10 and 10.
    return 10.0f * table_sin((k + shift) & table_mask);
}

// Alpha 100, grey from the wave: the cloth darkens where it bulges back.
D3DCOLOR shade(float s)
{
    // A wave of -10 gives 256, held at 255; 0 gives 192 and 10 gives 128. The limits keep the grey
    // within one byte, so it cannot spill into the neighbouring colour channels.
    int e = 256 - static_cast<int>((s + 10.0f) * 6.4f);
    e = e < 128 ? 128 : (e > 255 ? 255 : e);
    const auto g = static_cast<D3DCOLOR>(e);
    return 0x64000000u | g << 16 | g << 8 | g;
}

void build_cloth()
{
    for (int b = 0; b < FLAG_BANDS; ++b)
        for (int d = 0; d < FLAG_COLUMNS; ++d)
            for (int upper = 0; upper < 2; ++upper)
            {
                // Lower and upper vertices alternate column by column, the order a triangle strip
                // needs. wave_finish_flag relies on it: even places are the lower edge, odd ones
                // the upper.
                D3DLVERTEX& v = g_finish_flag.m_bands[b][2 * d + upper];
                v.x = static_cast<float>(d) * k_column_width - 100.0f;
                v.y = static_cast<float>(b + upper) * k_band_height - 75.0f;
                v.z = k_depth;
                v.color = 0xFFFFFFFFu;
                v.specular = 0;
                v.tu = k_tu0 + static_cast<float>(d) * k_tu_step;
                v.tv = k_tv_span * (1.0f - static_cast<float>(b + upper) / 10.0f);
            }
}
} // namespace

void init_finish_flag()
{
    build_cloth();
    g_finish_flag.m_period = wave_period();
    g_finish_flag.m_phase = 0;
    g_finish_flag.m_visible = 0;
    g_finish_flag.m_texture = gfx_effects_texture();
}

void exit_finish_flag() {}

void set_finish_flag_visible(int visible)
{
    t_finish_flag& f = g_finish_flag;
    f.m_period = wave_period();
    // A higher frame time shortens the period: a phase of 30 in a new period of 20 would lie past
    // the end of the wave, so it starts again at 0.
    if (f.m_phase >= f.m_period) f.m_phase = 0;
    f.m_visible = visible;
}

void wave_finish_flag()
{
    t_finish_flag& f = g_finish_flag;
    const c_camera& cam = cameras[g_camera_slots[g_active_camera_slot]];
    // The cloth's coordinates are relative to the camera, so using the camera's orientation and
    // position as world matrix keeps the flag fixed on the screen however the camera moves.
    f.m_matrix = cam.m_orientation;
    f.m_matrix._41 = cam.m_position.x;
    f.m_matrix._42 = cam.m_position.y;
    f.m_matrix._43 = cam.m_position.z;
    f.m_matrix._44 = 1.0f;
    const int shift = (nb_table_entries / f.m_period) * f.m_phase;
    for (int b = 0; b < FLAG_BANDS; ++b)
        for (int d = 0; d < FLAG_COLUMNS; ++d)
        {
            // A band's upper edge uses k + 64, exactly the lower edge of the next band, so
            // neighbouring bands get equal depths and no gap opens between them.
            const int k = b * 64 + d * 128;
            const float lower = wave(k, shift), upper = wave(k + 64, shift);
            D3DLVERTEX* v = &f.m_bands[b][2 * d];
            v[0].z = k_depth + lower;
            v[0].color = shade(lower);
            v[1].z = k_depth + upper;
            v[1].color = shade(upper);
        }
    if (++f.m_phase >= f.m_period) f.m_phase = 0;
}

void draw_finish_flag()
{
    t_finish_flag& f = g_finish_flag;
    if (!g_gfx_finish_flag || !f.m_visible) return;
    const bool nearest = g_filter == 2 && g_hardware_3d;
    d3d_device.set_texture(f.m_texture);
    if (!g_8bit_mode)
    {
        d3d_device.set_alpha_blending(1);
        d3d_device.set_render_state(plat::RS_SRCBLEND, plat::BLEND_SRCALPHA);
        d3d_device.set_render_state(plat::RS_DESTBLEND, plat::BLEND_INVSRCALPHA);
    }
    if (nearest) d3d_device.set_filtering(0);
    // Without the depth test the cloth covers the scene even where something is nearer to the
    // camera.
    d3d_device.set_zenable(0);
    // Has to run before the matrix is set and the bands are drawn, because it fills in both for
    // this frame.
    wave_finish_flag();
    d3d_device.set_world_transform(f.m_matrix);
    for (int b = 0; b < FLAG_BANDS; ++b)
        GFX_DRAW_LIT(plat::PT_TRIANGLESTRIP, f.m_bands[b], FLAG_BAND_VERTICES);
    // The states changed above are put back under the same conditions, so that whatever is drawn
    // next does not inherit them.
    if (!g_8bit_mode) d3d_device.set_alpha_blending(0);
    if (nearest) d3d_device.set_filtering(1);
    d3d_device.set_zenable(1);
}
