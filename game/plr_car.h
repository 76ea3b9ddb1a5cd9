// The player's car: its handler, controls and wheel smoke.
#pragma once

extern int g_player_object;  // main object of the player's car, -1 before it exists
extern int g_player_chunk;
extern int g_player_speed;   // km/h
extern int g_tyre_squeal;
int player_car_object3d();
const float* player_car_world_matrix();
