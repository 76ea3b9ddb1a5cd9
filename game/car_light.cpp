// Placeholder until this module is built.
#include "game/car_light.h"

void draw_waypoint_view(int, int) {}
