/*
 * Measures or shows how far loading has come, one step at a time. start_progress_bar resets the
 * clock and the count and reads the settings; a handle_progress_bar call then either records the
 * time elapsed or draws the bar at a stored percentage. end_progress_bar turns recorded times into
 * percentages and saves them, so a later start can read them back. The running count ties these
 * together: it is both the index of the next step and the number saved.
 */
#include "game/gfx_progress.h"
#include "game/gfx_2d.h"
#include "game/gm_settings.h"
#include "libraries/dxdraw/clipblit.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/inifile.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/rcpcx.h"
#include "libraries/dxdraw/sprite.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/clock.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr int BAR_ITEM = 14;

int g_progress_initialised = 0;
std::uint32_t g_progress_start = 0;
int g_nr_times_called = 0;
int g_calculate = 0;
int g_step_times[PROGRESS_MAX_STEPS] = {};
int g_step_percents[PROGRESS_MAX_STEPS] = {};

// A count may equal PROGRESS_MAX_STEPS, since it is one past the last index used.
void check_count(int line)
{
    if (g_nr_times_called < 0 || g_nr_times_called > PROGRESS_MAX_STEPS)
        fatal_error("%s (%d) g_nr_times_called incorrect: %d!", SRC_FILE, line, g_nr_times_called);
}

void load_percents()
{
    set_ini_filename("varno.ini");
    g_calculate = read_ini_value_setting("PROGRESS", "CALCULATE");
    const int n = read_ini_value_setting("PROGRESS", "COUNT");
    if (n < 0 || n > PROGRESS_MAX_STEPS)
        fatal_error("%s (%d) nr_percents read incorrect: %d!", SRC_FILE, __LINE__, n);
    // Steps beyond the stored count stay at 0 and show the picture without a bar.
    std::fill(std::begin(g_step_percents), std::end(g_step_percents), 0);
    for (int i = 0; i < n; ++i)
    {
        char key[16];
        std::snprintf(key, sizeof key, "percent%d", i);
        g_step_percents[i] = read_ini_value_setting("PROGRESS", key);
    }
}

void save_percents()
{
    set_ini_filename("varno.ini");
    write_ini_value_setting("PROGRESS", "COUNT", g_nr_times_called);
    check_count(__LINE__);
    for (int i = 0; i < g_nr_times_called; ++i)
    {
        char key[16];
        std::snprintf(key, sizeof key, "percent%d", i);
        write_ini_value_setting("PROGRESS", key, g_step_percents[i]);
    }
}

// The picture of the track, stretched from the buffer screen over the back screen.
void draw_wait_picture()
{
    int w = 0, h = 0;
    get_pcx_size(g_wait_screen_names[g_etappe], &w, &h);
    draw_wait_screen(FOCUS_BUFFER_SCREEN, g_etappe);
    if (w > 0 && h > 0)
        blit_focus_rect(FOCUS_BUFFER_SCREEN, FOCUS_BACK_SCREEN, 0, 0, w, h, 0, 0, xvga_xres,
                        xvga_yres, 0);
}

// The left `length` columns of the bar sprite, drawn through the clip limits.
void draw_bar(int image, int x, int y, int length, int height)
{
    // The limits are global, so the previous ones come back after the blit. The sprite keeps its
    // scale and is cut off, not squeezed.
    const t_clip_limits saved = xvga_clip;
    set_clip_limits(x, y, std::min(x + length, xvga_xres), std::min(y + height - 1, xvga_yres));
    blit_mem_image(FOCUS_BACK_SCREEN, image, x, y, MEMIMG_CLIP | MEMIMG_NO_HOTSPOT);
    xvga_clip = saved;
}
} // namespace

void start_progress_bar()
{
    g_progress_initialised = 1;
    g_progress_start = plat::tick_count();
    g_nr_times_called = 0;
    load_percents();
}

int handle_progress_bar()
{
    // Here the count is used as an index, so PROGRESS_MAX_STEPS itself is already too high.
    if (g_nr_times_called < 0 || g_nr_times_called >= PROGRESS_MAX_STEPS)
        fatal_error("%s (%d) g_nr_times_called incorrect: %d!", SRC_FILE, __LINE__,
                    g_nr_times_called);
    // Loading steps outside a started loading (stage tools, tests) only count.
    if (g_progress_initialised)
    {
        if (g_calculate)
            g_step_times[g_nr_times_called] =
                static_cast<int>(plat::tick_count() - g_progress_start);
        else
            draw_progress_bar(std::clamp(g_step_percents[g_nr_times_called], 0, 100));
    }
    return ++g_nr_times_called;
}

void end_progress_bar()
{
    if (!g_progress_initialised)
        fatal_error("%s (%d) Progress clock wasn't initted!", SRC_FILE, __LINE__);
    if (g_calculate)
    {
        check_count(__LINE__);
        const int total = static_cast<int>(plat::tick_count() - g_progress_start);
        // Each time becomes its share of the total: 500 of 2000 ticks gives 25. With a total of
        // zero, four steps get 25, 50, 75 and 100.
        for (int i = 0; i < g_nr_times_called; ++i)
        {
            // A loading too quick to time (a clock that stands still while
            // loading) has its steps spread evenly over the bar.
            const int p = total > 0 ? static_cast<int>(100.0 / total * g_step_times[i])
                                    : (i + 1) * 100 / g_nr_times_called;
            g_step_percents[i] = std::clamp(p, 0, 100);
        }
        save_percents();
    }
    // Later steps go on counting but neither time nor draw until the next start.
    g_progress_initialised = 0;
}

void draw_progress_bar(int percent)
{
    const t_layout_item& bar = g_display_layout[layout_picture_set()][BAR_ITEM];
    const t_layout_item& at = g_display_layout[g_screen_res == 0 ? 0 : 1][BAR_ITEM];
    const int image = get_anim_frame_image(SRC_FILE, __LINE__, bar.anim, 0);
    const int w = mem_image[image].mem_xsize;
    const int h = mem_image[image].mem_ysize;
    // A sprite 300 pixels wide at 50 percent shows 150 columns. At least 2 are kept, and std::max
    // keeps the clamp's bounds in order for a sprite narrower than that.
    const int length = std::clamp(percent * w / 100, 2, std::max(w, 2));
    draw_wait_picture();
    if (percent > 0) draw_bar(image, at.x, at.y, length, h);
    update_screen();
}
