// Placeholder until this module is built.
#include "game/car_data.h"

c_vehicle_data_list g_vehicle_data;
void vehicle_data_load(c_vehicle_data_list&, const char*, int) {}
