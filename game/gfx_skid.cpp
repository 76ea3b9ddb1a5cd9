// Placeholder until this module is built.
#include "game/gfx_skid.h"

void handle_skidmarks(int, int) {}
void draw_skidmarks() {}
void draw_clouds() {}
void exit_skidmarks() {}
void init_skidmarks() {}
void init_sparks() {}
void init_clouds() {}
void add_cloud(float, float, float, float, float, float) {}
