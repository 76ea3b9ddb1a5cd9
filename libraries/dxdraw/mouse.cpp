#include "libraries/dxdraw/mouse.h"

void handle_mouse() {}
