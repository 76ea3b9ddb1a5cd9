// Car creation and the car list.
#pragma once
#include "game/gfx_shdw.h" // the shared shadow object the cars use

void clear_car_list();
void init_game_cars();
// 1 while the car heads along the road's driving direction, 0 the wrong way.
int car_is_driving_forward(int object);
