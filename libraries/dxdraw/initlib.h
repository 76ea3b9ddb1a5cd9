// Library start-up and shut-down: the window, the display and the screens.
#pragma once
#include "platform/core/msg.h"

extern plat::HWND xvga_hwnd;
extern int xvga_xres;
extern int xvga_yres;
