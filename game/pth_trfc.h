// Traffic cars of the paths: type 6 runs a car along its route again and
// again, each pass with another vehicle and duration; types 9 and 10 place a
// car at the route's start and hand it to the traffic driver, which waits at
// the light and drives the route (9) or joins from a side road (10).
#pragma once
#include "game/pth_main.h"

void pth_traffic_init(int path);
int pth_traffic_update(t_path_state& state);
void pth_traffic_car_init(int path);
int pth_wait_car_activate(int path);
int pth_join_car_activate(int path);
