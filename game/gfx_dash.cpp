// Placeholder until this module is built.
#include "game/gfx_dash.h"

int g_hud_message = -1;
void draw_finish_message() {}
