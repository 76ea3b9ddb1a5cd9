// Car creation and the car list.
#pragma once

extern int g_car_shadow_object;
void exit_car_shadow();
void clear_car_list();
void init_car_shadow_object();
void init_game_cars();
// 1 while the car heads along the road's driving direction, 0 the wrong way.
int car_is_driving_forward(int object);
