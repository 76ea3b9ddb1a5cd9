// Placeholder until this module is built.
#include "libraries/dxdraw/font.h"

int focus_printf(int, int, int, const char*, ...) { return 0; }
