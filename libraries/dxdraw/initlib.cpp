#include "libraries/dxdraw/initlib.h"

plat::HWND xvga_hwnd = 0;
int xvga_xres = 640;
int xvga_yres = 480;
