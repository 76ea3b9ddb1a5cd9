// Placeholder until this module is built.
#include "game/gfx_sky.h"

void draw_moving_sky() {}
void exit_moving_sky() {}
void update_bkg() {}
void draw_finish_flag() {}
void set_finish_flag_visible(int) {}
void exit_finish_flag() {}
void init_moving_sky() {}
void init_bkg() {}
void init_finish_flag() {}
void set_car_shadow_callback() {}
void set_moving_sky_heading(float) {}
