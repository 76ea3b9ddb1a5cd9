// Placeholder until this module is built.
#include "libraries/dxdraw/bmp.h"

int save_bmp(int, const char*) { return 0; }
