// Placeholder until this module is built.
#include "game/skelet2d.h"

#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "platform/core/msg.h"

#include <cstdlib>

void skelet2d_load_settings(const char*) {}
// The log switch until the skeleton settings are read: RARA_DEBUGON=1.
int skelet2d_get_debug()
{
    const char* v = std::getenv("RARA_DEBUGON");
    return v && v[0] == '1';
}
void skelet2d_init(void*, int)
{
    xvga_hwnd = plat::create_window("rara", xvga_window_proc, xvga_xres, xvga_yres);
}
int skelet2d_get_renderfocus() { return 1; }
void skelet2d_exit()
{
    log_printf("post quit\n");
    plat::post_message(xvga_hwnd, plat::WM_CLOSE, 0, 0);
    handle_one_win_msg();
}
