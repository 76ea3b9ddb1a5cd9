#include "libraries/dxdraw/initlib.h"

plat::HWND xvga_hwnd = 0;
int xvga_xres = 640;
int xvga_yres = 480;

// Placeholder until the display core exists: nothing is made, so nothing is released.
int exit_xvga_lib() { return 0; }
