// Placeholder until this module is built.
#include "game/plr_car.h"

int g_player_object = -1;
int g_player_chunk = 0;
int g_player_speed = 0;
int g_tyre_squeal = 0;
namespace
{
const float k_identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}
int player_car_object3d() { return -1; }
const float* player_car_world_matrix() { return k_identity; }
