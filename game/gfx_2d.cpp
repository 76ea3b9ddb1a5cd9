// Placeholder until this module is built.
#include "game/gfx_2d.h"

void draw_2d_display() {}
void exit_2d_graphics() {}
int init_2d_graphics() { return 0; }
void init_ascii_fonts() {}
