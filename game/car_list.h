// Car creation and the car list.
#pragma once

extern int g_car_shadow_object;
void exit_car_shadow();
