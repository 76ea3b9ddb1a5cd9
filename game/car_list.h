// Car creation and the car list.
#pragma once

extern int g_car_shadow_object;
void exit_car_shadow();
void clear_car_list();
void init_car_shadow_object();
void init_game_cars();
