// Library start-up and shut-down: the window, the display and the screens.
#pragma once
#include "platform/core/msg.h"

extern plat::HWND xvga_hwnd;
extern int xvga_xres;
extern int xvga_yres;

// Releases the library (images, screens, the display object) and posts the
// window's close; returns 0.
int exit_xvga_lib();
