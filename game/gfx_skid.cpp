/*
 * Lays tyre marks behind a skidding car and lets them age away. handle_skidmarks compares the skid
 * level with the previous one to start a mark, extend it or leave it, and draw_skidmarks ages,
 * fades and draws the marks in use. A mark is a pair of triangle strips, one for each rear wheel,
 * kept in a fixed pool. One current mark is tracked, so one skid grows at a time. Call
 * init_skidmarks first, once the effects texture can be found.
 */
#include "game/gfx_skid.h"
#include "engine/obj_main.h"
#include "engine/tmg_main.h"
#include "game/anm_main.h"
#include "game/gfx_prim.h"
#include "game/gm_settings.h"
#include "libraries/dx3d/d3dev.h"
#include "libraries/dx3d/math3d.h"
#include "libraries/dx3d/object3d.h"

t_skidmark g_skidmarks[SKID_MARKS];
// A value below SKID_START_LEVEL means no skid is under way, so the next hard one starts a new
// mark.
int g_skid_previous_level = 0;
int g_skid_current_mark = -1;

namespace
{
int g_skid_texture = -1;
constexpr float k_half_track = 2.0f;
constexpr float k_mark_height = 1.0f;
constexpr float k_tu[2] = {0.453125f, 0.539063f};
constexpr float k_tv = 0.15625f;

// Harder skids leave darker marks (a larger alpha shows more of the road).
D3DCOLOR mark_colour(int level)
{
    // Five levels above the start give 200 - 80 = 120; from 13 above, the value would be negative
    // and is held at 0.
    int alpha = 200 - 16 * (level > SKID_START_LEVEL ? level - SKID_START_LEVEL : 0);
    alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
    return static_cast<D3DCOLOR>(alpha) << 24 | 0x404040u;
}

// The two points across rear wheel `wheel` (sub-object 2 or 3) in world
// space, at vertex `at` of the strip.
void edge_pair(int object, int wheel, D3DLVERTEX* strip, int at, D3DCOLOR colour)
{
    const c_obj_main& car = main_objects[object];
    const D3DVECTOR p = _d3d_objects[rceng_get_sub_object(object, wheel)].m_position;
    const D3DMATRIX& world = _d3d_objects[car.m_object3d].m_world;
    for (int i = 0; i < 2; ++i)
    {
        const float dx = i == 0 ? k_half_track : -k_half_track;
        // The wheel's position is local to the car; the car's matrix fixes the two points in the
        // world, where they stay when it drives on.
        const D3DVECTOR w = vector_transform({p.x + dx, k_mark_height, p.z}, world);
        D3DLVERTEX& v = strip[at + i];
        v.x = w.x, v.y = w.y, v.z = w.z;
        v.color = colour;
        v.specular = 0;
        v.tu = k_tu[i], v.tv = k_tv;
    }
}

void write_pairs(int object, t_skidmark& m, int at, int level)
{
    const D3DCOLOR colour = mark_colour(level);
    edge_pair(object, 2, m.m_strip_a, at, colour);
    edge_pair(object, 3, m.m_strip_b, at, colour);
}

void start_mark(int object, int level)
{
    int free = -1;
    for (int i = 0; i < SKID_MARKS && free < 0; ++i)
        if (!g_skidmarks[i].m_active) free = i;
    if (free < 0)
    {
        g_skid_previous_level = SKID_START_LEVEL - 1; // the next frame tries again
        return;
    }
    t_skidmark& m = g_skidmarks[free];
    write_pairs(object, m, 0, level);
    // One pair draws nothing yet; the first extension completes two triangles.
    m.m_count = 2;
    // The lifetime counts drawn frames, taken from the elapsed time at the start of the mark: 20 /
    // 0.05 gives 400.
    m.m_lifetime = static_cast<int>(20.0f / g_timer.get_elapsed());
    m.m_age = 0;
    m.m_active = 1;
    g_skid_previous_level = level;
    g_skid_current_mark = free;
}

void extend_mark(int object, int level)
{
    if (g_skid_current_mark == -1) fatal_error("%s (%d) No current skidmark!", SRC_FILE, __LINE__);
    t_skidmark& m = g_skidmarks[g_skid_current_mark];
    // The mark can run out during a long skid; the lowered level makes the next hard call start a
    // fresh one.
    if (!m.m_active)
    {
        g_skid_current_mark = -1;
        g_skid_previous_level = SKID_START_LEVEL - 1;
        return;
    }
    // A full mark stops growing while the skid goes on.
    if (m.m_count + 2 < SKID_VERTICES)
    {
        write_pairs(object, m, m.m_count, level);
        m.m_count += 2;
    }
    g_skid_previous_level = level;
}

void fade(D3DLVERTEX* strip, int count, int remaining)
{
    for (int i = 0; i < count; ++i)
    {
        const int a = static_cast<int>(strip[i].color >> 24);
        // Spreads what is left up to 255 over the remaining frames, which must be at least 1:
        // alpha 120 with 27 left rises by 5. A share that rounds to 0 becomes 1, so long-lived
        // marks turn fully transparent before they expire.
        int step = (255 - a) / remaining;
        if (step < 1) step = 1;
        const int faded = a + step > 255 ? 255 : a + step;
        strip[i].color = (strip[i].color & 0x00FFFFFFu) | static_cast<D3DCOLOR>(faded) << 24;
    }
}

void age_marks()
{
    for (t_skidmark& m : g_skidmarks)
    {
        if (!m.m_active) continue;
        if (++m.m_age >= m.m_lifetime)
        {
            m.m_active = 0;
            m.m_count = 0;
            continue;
        }
        if (g_gfx_fade_skmarks && m.m_lifetime - m.m_age >= 1)
        {
            fade(m.m_strip_a, m.m_count, m.m_lifetime - m.m_age);
            fade(m.m_strip_b, m.m_count, m.m_lifetime - m.m_age);
        }
    }
}
} // namespace

void init_skidmarks()
{
    for (t_skidmark& m : g_skidmarks)
    {
        m.m_active = 0;
        m.m_count = 0;
        m.m_age = 0;
    }
    g_skid_previous_level = 0;
    g_skid_current_mark = -1;
    g_skid_texture = gfx_effects_texture();
}

void handle_skidmarks(int object, int level)
{
    if (!g_gfx_skidmarks) return;
    if (level < SKID_START_LEVEL)
        g_skid_previous_level = level;
    else if (g_skid_previous_level < SKID_START_LEVEL)
        start_mark(object, level);
    else
        extend_mark(object, level);
}

void draw_skidmarks()
{
    if (!g_gfx_skidmarks) return;
    d3d_device.set_texture(g_skid_texture);
    if (!g_8bit_mode)
    {
        d3d_device.set_alpha_blending(1);
        d3d_device.set_render_state(plat::RS_SRCBLEND, plat::BLEND_INVSRCALPHA);
        d3d_device.set_render_state(plat::RS_DESTBLEND, plat::BLEND_SRCALPHA);
    }
    age_marks();
    // The strips are already in world space.
    d3d_device.set_world_transform(identity_matrix);
    for (const t_skidmark& m : g_skidmarks)
        if (m.m_active && m.m_count > 2)
        {
            GFX_DRAW_LIT(plat::PT_TRIANGLESTRIP, m.m_strip_a, m.m_count);
            GFX_DRAW_LIT(plat::PT_TRIANGLESTRIP, m.m_strip_b, m.m_count);
        }
    if (!g_8bit_mode) d3d_device.set_alpha_blending(0);
}

void exit_skidmarks() {}
