// The vehicle data list from "car_cfg.ini".
#pragma once

class c_vehicle_data_list
{
};
extern c_vehicle_data_list g_vehicle_data;

void vehicle_data_load(c_vehicle_data_list& list, const char* file_name, int league);
