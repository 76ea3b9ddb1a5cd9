// Sky, background, shadow and finish flag.
#pragma once

void draw_moving_sky();
void exit_moving_sky();
void update_bkg();
void draw_finish_flag();
void set_finish_flag_visible(int flag);
void exit_finish_flag();
