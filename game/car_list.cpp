// Placeholder until this module is built.
#include "game/car_list.h"

int g_car_shadow_object = -1;
void exit_car_shadow() {}
void clear_car_list() {}
void init_car_shadow_object() {}
void init_game_cars() {}
