// Sky, background, shadow and finish flag.
#pragma once

void draw_moving_sky();
void exit_moving_sky();
void update_bkg();
void draw_finish_flag();
void set_finish_flag_visible(int flag);
void exit_finish_flag();
void init_moving_sky();
void init_bkg();
void init_finish_flag();
void set_car_shadow_callback();
// heading -1..1: scrolls the sky with the camera's heading.
void set_moving_sky_heading(float heading);
