// Placeholder until this module is built.
#include "game/car_list.h"

int g_car_shadow_object = -1;
void exit_car_shadow() {}
