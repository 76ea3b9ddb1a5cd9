// The computer racers: the racer handler, the racer settings of the track's
// intel file (types, boosts, distances) and the racer states.
#pragma once
#include "libraries/dx3d/d3dtypes.h"

// Object handler of the racer cars.
void ai_racer_handler(int object);
// Types, boosts and the maximum distances of the track (ai_init_race).
void ai_racer_read_settings();
// Per frame, from the handler.
void ai_racer_boosts(int row);
// The sideways offset of states 22 and 23 and of the police PUSHING stage.
D3DVECTOR ai_side_offset(int row, int w);

// State actions run by HandleAIObject.
void ai_state_racer_drive(int row);   // 0, 1 and 3: drive in the chosen lane
void ai_state_reverse(int row);       // 10: reverse out after being stuck
void ai_state_follow_player(int row); // 20, 21
void ai_state_push_player(int row);   // 22, 23
