/*
 * Starts the library from window to drawing surfaces and shuts it down again. The settings are
 * globals with working defaults, changed before start-up directly or through set_xvga_variable.
 * init_xvga_lib then makes the window, the display object and the mode, and init_xvga_screens adds
 * the primary, back and buffer surfaces in that order, since the back screen may come from the
 * primary's flip chain. Flags and null pointers record what exists, so a repeated start skips it;
 * exit_xvga_lib releases the objects and resets these marks.
 */
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/clipblit.h"
#include "libraries/dxdraw/hwinfo.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/sprite.h"
#include "libraries/dxdraw/surface.h"
#include "platform/core/clock.h"
#include "platform/core/options.h"
#include "platform/core/process.h"

#include <ctime>

// Mode numbers are indexes into this table, so its order matters. The six sizes repeat for 8, 16
// and 24 bits: 640x480 is 3, 9 and 15. The fourth value marks the low-resolution modes, and the
// last stays 0 until enumeration finds the mode.
t_screen_mode xvga_screen_modes[XVGA_SCREEN_MODE_COUNT] = {
    {320, 200, 8, 1, 0},  {320, 240, 8, 1, 0},   {640, 400, 8, 0, 0},  {640, 480, 8, 0, 0},
    {800, 600, 8, 0, 0},  {1024, 768, 8, 0, 0},  {320, 200, 16, 1, 0}, {320, 240, 16, 1, 0},
    {640, 400, 16, 0, 0}, {640, 480, 16, 0, 0},  {800, 600, 16, 0, 0}, {1024, 768, 16, 0, 0},
    {320, 200, 24, 1, 0}, {320, 240, 24, 1, 0},  {640, 400, 24, 0, 0}, {640, 480, 24, 0, 0},
    {800, 600, 24, 0, 0}, {1024, 768, 24, 0, 0},
};

// These five defaults repeat table entry 3 and have to agree with each other; set_xvga_variable
// changes them together.
int xvga_mode = 3;
int xvga_xres = 640;
int xvga_yres = 480;
int xvga_bpp = 8;
int xvga_low_res = 0;
std::uint32_t xvga_coop_flags = plat::DDSCL_EXCLUSIVE | plat::DDSCL_FULLSCREEN;
int xvga_flip = 1;
int xvga_driver_choice = 1;
int xvga_key_index = 255;

plat::HWND xvga_hwnd = 0;
plat::Display* xvga_dd = nullptr;
// The same object as xvga_dd, but holding a reference of its own.
plat::Display* xvga_dd2 = nullptr;
plat::Surface* xvga_screen = nullptr;
plat::Surface* xvga_back_screen = nullptr;
plat::Surface* xvga_buffer_screen = nullptr;
plat::Surface* xvga_screen2 = nullptr;
plat::Surface* xvga_back_screen2 = nullptr;
plat::Surface* xvga_buffer_screen2 = nullptr;
int xvga_focus_lockable[FOCUS_COUNT] = {};
int xvga_focus_pitch[FOCUS_COUNT] = {};

namespace
{
// Each start-up step runs only while its flag is 0.
int g_window_made = 0;
int g_coop_set = 0;
int g_screen_made = 0;
int g_back_made = 0;
int g_buffer_made = 0;

constexpr const char* k_build_date = "Jul 21 1999";
} // namespace

// Only changes the globals, so a new value has no effect on a window or mode already set up.
// or_flag matters for the cooperative flags alone. An unknown variable ends the program.
int set_xvga_variable(int variable, int value, int or_flag)
{
    switch (variable)
    {
    case XVGA_VAR_SCREEN_MODE:
        if (value < 0 || value >= XVGA_SCREEN_MODE_COUNT)
            fatal_error(" %s(%d) : error predefined screen mode variable is out of bounds",
                        SRC_FILE, __LINE__);
        // Value 9, for example, sets 640, 480, 16 and low_res 0.
        xvga_mode = value;
        xvga_xres = xvga_screen_modes[value].width;
        xvga_yres = xvga_screen_modes[value].height;
        xvga_bpp = xvga_screen_modes[value].bpp;
        xvga_low_res = xvga_screen_modes[value].low_res;
        break;
    case XVGA_VAR_COOP_FLAGS:
        // With or_flag 1 the given bits are added to the current ones; otherwise they replace the
        // whole set, defaults included.
        xvga_coop_flags = or_flag == 1 ? (xvga_coop_flags | static_cast<std::uint32_t>(value))
                                       : static_cast<std::uint32_t>(value);
        break;
    case XVGA_VAR_DRIVER_CHOICE:
        // Not range-checked: a choice select_dd_driver does not know leads to the primary driver.
        xvga_driver_choice = value;
        break;
    default:
        fatal_error(" %s(%d) : unknown variable (%d) requested", SRC_FILE, __LINE__, variable);
    }
    return 0;
}

namespace
{
// Returns 0 instead of ending the program when the window cannot be made, and init_xvga_lib passes
// that 0 to its caller. The other start-up steps here treat failure as fatal.
int make_window(const char* title)
{
    log_printf("*** init xvgalib *** : version %s\n", k_build_date);
    xvga_hwnd = plat::create_window(title, xvga_window_proc, xvga_xres, xvga_yres);
    if (!xvga_hwnd)
    {
        log_printf("failure to make window\n");
        return 0;
    }
    log_printf("window defined\n");
    g_window_made = 1;
    return 1;
}

// Needs the driver search to have run, since the choice is looked up in its results. No matching
// driver means a null guid, which selects the primary display.
void make_display_object()
{
    log_printf("create direct draw object\n");
    t_dd_driver_info* driver = select_dd_driver(xvga_driver_choice);
    plat::HRESULT hr = plat::create_display(driver ? &driver->guid : nullptr, &xvga_dd);
    if (plat::failed(hr))
        fatal_error(" %s(%d) : could not create dd object (%s).", SRC_FILE, __LINE__,
                    dd_error_name(hr));
}

void set_mode()
{
    enumerate_screen_modes();
    const int index = find_screen_mode(xvga_xres, xvga_yres, xvga_bpp);
    // The index is tested first because screen_mode_available ends the program on -1. A mode that
    // was not reported is only logged; the result of set_display_mode decides.
    if (index < 0 || !screen_mode_available(index)) log_printf("could not find mode\n");
    log_printf("set display mode %dx%dx%d\n", xvga_xres, xvga_yres, xvga_bpp);
    plat::HRESULT hr = xvga_dd2->set_display_mode(xvga_xres, xvga_yres, xvga_bpp, 0, 0);
    if (plat::failed(hr))
        fatal_error(" %s(%d) : could not set display mode (%s).", SRC_FILE, __LINE__,
                    dd_error_name(hr));
}
} // namespace

// The order is fixed: the cooperative level needs the window handle, the display object needs the
// driver list, DirectDraw wants exclusive access before the mode changes, and the surfaces follow
// the mode. The first three parameters are unused. On a repeated call the driver search, the mode
// setting and the system log still run.
int init_xvga_lib(void*, int, const char*, const char* title)
{
    // A seed given on the command line stays, and the virtual clock's time
    // stands for the time of day, so that headless runs can be repeated.
    if (!plat::options().seed)
        plat::srand(plat::clock_is_virtual() ? plat::tick_count()
                                             : static_cast<std::uint32_t>(std::time(nullptr)));
    if (!g_window_made && !make_window(title)) return 0;
    log_printf("starting direct draw driver search\n");
    enumerate_dd_drivers();
    log_printf("Finished search\n");
    if (!xvga_dd) make_display_object();
    if (!g_coop_set)
    {
        log_printf("set cooperative level\n");
        plat::HRESULT hr = xvga_dd->set_cooperative_level(xvga_hwnd, xvga_coop_flags);
        if (plat::failed(hr))
            fatal_error(" %s(%d) : could not set cooperative level (%s).", SRC_FILE, __LINE__,
                        dd_error_name(hr));
        g_coop_set = 1;
    }
    if (!xvga_dd2)
    {
        // The second pointer takes its own reference, because exit_xvga_lib releases both
        // pointers.
        xvga_dd->add_ref();
        xvga_dd2 = xvga_dd;
    }
    set_mode();
    set_clip_limits(0, 0, xvga_xres, xvga_yres);
    init_xvga_screens();
    log_printf("screen update\n");
    show_buffer_screen();
    log_printf("init input\n");
    log_printf("system info\n");
    log_system_info();
    return 1;
}

namespace
{
// Locks the surface just long enough to learn its pitch. Callers do this only after focus_lockable
// has succeeded for the same focus.
void keep_pitch(int focus)
{
    int pitch = 0;
    void* memory = lock_surface(focus_surface(focus), &pitch);
    xvga_focus_pitch[focus] = pitch;
    unlock_surface(focus_surface(focus), memory);
}

plat::Surface* make_screen_size_surface()
{
    return make_caps_surface(xvga_xres, xvga_yres,
                             plat::DDSCAPS_3DDEVICE | plat::DDSCAPS_SYSTEMMEMORY);
}

// Runs at most twice. A first try with a flip chain that cannot be locked is undone and repeated
// with xvga_flip 0, and that second pass returns whether or not its surface can be locked.
void make_screen()
{
    for (;;)
    {
        plat::SurfaceDesc d;
        d.flags = plat::DDSD_CAPS;
        d.caps = plat::DDSCAPS_PRIMARYSURFACE | plat::DDSCAPS_3DDEVICE;
        // One back buffer besides the visible surface. DirectDraw needs the flip and complex flags
        // together with the count for such a chain.
        if (xvga_flip)
        {
            d.flags |= plat::DDSD_BACKBUFFERCOUNT;
            d.caps |= plat::DDSCAPS_FLIP | plat::DDSCAPS_COMPLEX;
            d.back_buffer_count = 1;
        }
        log_printf("creating\n");
        plat::HRESULT hr = xvga_dd->create_surface(d, &xvga_screen);
        if (plat::failed(hr))
            fatal_error(" %s(%d) : could not create primary surface (%s).", SRC_FILE, __LINE__,
                        dd_error_name(hr));
        // One reference for each of the two pointers, matched by the two releases below and in
        // release().
        xvga_screen->add_ref();
        xvga_screen2 = xvga_screen;
        g_screen_made = 1;
        log_printf("locking\n");
        if (focus_lockable(FOCUS_SCREEN))
        {
            xvga_focus_lockable[FOCUS_SCREEN] = 1;
            log_printf("locking inter\n");
            keep_pitch(FOCUS_SCREEN);
            log_printf("locking done\n");
            return;
        }
        // A low-resolution mode keeps its flip chain even when it cannot be locked; its lockable
        // flag and pitch then stay 0.
        if (!xvga_flip || xvga_low_res) return;
        // A flip chain that cannot be locked: a copied system-memory back screen instead.
        xvga_screen2->release();
        xvga_screen->release();
        xvga_screen = xvga_screen2 = nullptr;
        g_screen_made = 0;
        // The global itself changes, so make_back_screen takes its copying branch and the setting
        // remains 0 afterwards.
        xvga_flip = 0;
    }
}

// Has to follow make_screen, which may switch xvga_flip off and which supplies the surface that
// the back buffer is attached to.
void make_back_screen()
{
    log_printf("back screen\n");
    if (xvga_flip)
    {
        plat::HRESULT hr =
            xvga_screen->get_attached_surface(plat::DDSCAPS_BACKBUFFER, &xvga_back_screen);
        if (plat::failed(hr))
            fatal_error(" %s(%d) : unable to create attached surface (%s).", SRC_FILE, __LINE__,
                        dd_error_name(hr));
    }
    else
        xvga_back_screen = make_screen_size_surface();
    // Both ways of getting the surface yield one reference; this adds the one for
    // xvga_back_screen2.
    xvga_back_screen->add_ref();
    xvga_back_screen2 = xvga_back_screen;
    g_back_made = 1;
    if (xvga_flip) log_printf("back screen locking\n");
    if (focus_lockable(FOCUS_BACK_SCREEN))
    {
        xvga_focus_lockable[FOCUS_BACK_SCREEN] = 1;
        keep_pitch(FOCUS_BACK_SCREEN);
        log_printf("back screen locking done\n");
    }
    set_key_pixel_color_key(xvga_back_screen);
}

// This surface lies in system memory whether or not flipping is used, so it does not depend on the
// flip chain.
void make_buffer_screen()
{
    xvga_buffer_screen = make_screen_size_surface();
    xvga_buffer_screen->add_ref();
    xvga_buffer_screen2 = xvga_buffer_screen;
    g_buffer_made = 1;
    if (focus_lockable(FOCUS_BUFFER_SCREEN))
    {
        xvga_focus_lockable[FOCUS_BUFFER_SCREEN] = 1;
        keep_pitch(FOCUS_BUFFER_SCREEN);
    }
    set_key_pixel_color_key(xvga_buffer_screen);
}
} // namespace

// Surfaces that exist are kept, while the palette set-up, the clearing and the update run on each
// call.
void init_xvga_screens()
{
    if (!g_screen_made)
    {
        make_screen();
        log_printf("getting pixel format\n");
        get_xvga_pixel_format();
        set_key_pixel_color_key(xvga_screen);
    }
    if (!g_back_made) make_back_screen();
    if (!g_buffer_made) make_buffer_screen();
    log_printf("init palette done\n");
    init_xvga_palette();
    // Clearing comes before update_screen so that leftover memory contents are not shown.
    clear_focus(FOCUS_BUFFER_SCREEN, 0);
    clear_focus(FOCUS_BACK_SCREEN, 0);
    update_screen();
}

namespace
{
// Both pointers name the same surface and hold one reference each, so two releases are needed.
// Taking them by reference lets the caller's variables become null; null pointers are skipped.
void release(plat::Surface*& surface, plat::Surface*& second)
{
    if (second) second->release();
    if (surface) surface->release();
    surface = second = nullptr;
}
} // namespace

int exit_xvga_lib()
{
    // Images and palette go first, while the display object still exists.
    free_all_mem_images();
    release_xvga_palette();
    if (xvga_dd)
    {
        log_printf("Releasing screen\n");
        if (g_screen_made) release(xvga_screen, xvga_screen2);
        log_printf("Releasing buffer screen\n");
        // A back buffer of a flip chain went with the screen; only our own
        // references to it are given back.
        if (g_back_made) release(xvga_back_screen, xvga_back_screen2);
        log_printf("Releasing buffer screen\n");
        if (g_buffer_made) release(xvga_buffer_screen, xvga_buffer_screen2);
        // Cleared together with the objects so that a later init_xvga_lib creates them again.
        g_screen_made = g_back_made = g_buffer_made = 0;
        log_printf("Releasing dd object\n");
        if (xvga_dd2) xvga_dd2->release();
        xvga_dd->release();
        xvga_dd = xvga_dd2 = nullptr;
        g_coop_set = 0;
        for (int f = 0; f < FOCUS_COUNT; ++f)
            xvga_focus_lockable[f] = xvga_focus_pitch[f] = 0;
    }
    log_printf("post quit\n");
    // Posting only queues the message, so one message is handled before the window handle is
    // forgotten.
    plat::post_message(xvga_hwnd, plat::WM_CLOSE, 0, 0);
    handle_one_win_msg();
    g_window_made = 0;
    xvga_hwnd = 0;
    return 0;
}
