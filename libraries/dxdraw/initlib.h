// Library start-up and shut-down: the window, the display object, the display
// mode and the three drawing targets addressed by a focus number.
#pragma once
#include "platform/core/msg.h"
#include "platform/surface/display.h"

#include <cstdint>

constexpr int FOCUS_SCREEN = 0;        // the visible surface
constexpr int FOCUS_BACK_SCREEN = 1;   // the surface update_screen shows
constexpr int FOCUS_BUFFER_SCREEN = 2; // an extra surface of screen size
constexpr int FOCUS_COUNT = 3;

struct t_screen_mode
{
    int width;
    int height;
    int bpp;
    int low_res;
    int available; // filled by enumerate_screen_modes
};
constexpr int XVGA_SCREEN_MODE_COUNT = 18;
extern t_screen_mode xvga_screen_modes[XVGA_SCREEN_MODE_COUNT];

// Library variables, set before init_xvga_lib.
extern int xvga_mode;
extern int xvga_xres;
extern int xvga_yres;
extern int xvga_bpp;
extern int xvga_low_res;
extern std::uint32_t xvga_coop_flags;
extern int xvga_flip;          // 1: flip chain with one back buffer; 0: the back screen is copied
extern int xvga_driver_choice; // see select_dd_driver
extern int xvga_key_index;     // palette index of the transparent colour in 8-bit images

// Objects and state.
extern plat::HWND xvga_hwnd;
extern plat::Display* xvga_dd;
extern plat::Display* xvga_dd2;
extern plat::Surface* xvga_screen;
extern plat::Surface* xvga_back_screen;
extern plat::Surface* xvga_buffer_screen;
extern plat::Surface* xvga_screen2; // the second interfaces, taken at creation
extern plat::Surface* xvga_back_screen2;
extern plat::Surface* xvga_buffer_screen2;
// Per focus: 1 when a trial lock at start-up succeeded, and the pitch it gave.
extern int xvga_focus_lockable[FOCUS_COUNT];
extern int xvga_focus_pitch[FOCUS_COUNT];

// Library variable numbers of set_xvga_variable.
constexpr int XVGA_VAR_SCREEN_MODE = 0;
constexpr int XVGA_VAR_COOP_FLAGS = 1;
constexpr int XVGA_VAR_DRIVER_CHOICE = 2;

int set_xvga_variable(int variable, int value, int or_flag);
// 1 when the library runs; 0 when the window cannot be made.
int init_xvga_lib(void* instance, int show_command, const char* class_name, const char* title);
int exit_xvga_lib();
void init_xvga_screens();
