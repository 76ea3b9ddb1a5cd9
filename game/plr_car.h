// The player's car: its creation, its object handler that turns the input
// device's actions into steer, throttle and brake for the drive model, the
// turbo, the horn, the tyre-squeal sound and the smoke of spinning tyres.
#pragma once
#include "game/plr_drive.h"

extern int g_player_object; // main object of the player's car, -1 before it exists
extern int g_player_chunk;
extern int g_player_speed; // km/h
extern float g_player_chase_timer;
extern float g_player_position[3]; // the body's world position, copied each frame

// The control values the drive model reads.
extern float g_player_steer;    // -100..100
extern float g_player_throttle; // 0..100
extern int g_player_brake;      // 0..100
extern int g_player_lights;     // the keyboard scheme sets it

void init_player_car();
void handle_player_car(int car);
void plr_input_keyboard(int car);
void plr_input_joystick(int car);
void plr_input_wheel(int car);
void plr_turbo(int car, int on);
void init_player_car_sounds();
// -1 the scrape; 0..5 the crash sounds SOFT 1, SOFT 2, MID 1, MID 2, HARD 1, HARD 2.
void plr_start_crash_sound(int hit);
void update_player_tyre_smoke();
void plr_tyre_squeal_sound();

// The player's 3D object (-1 without a car) and its world matrix.
int player_car_object3d();
const float* player_car_world_matrix();
