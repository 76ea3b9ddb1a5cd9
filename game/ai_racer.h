// The six computer racers: their types, boosts and distances from the
// track's intel file, the racer cars' object handler, the racer states
// (driving, reversing out, following and pushing the player) and the
// developer freeze of all computer drivers.
#pragma once
#include "libraries/dx3d/d3dtypes.h"

constexpr int RACER_KEYWORD_SIZE = 32; // a keyword: 31 characters
constexpr int RACER_LINE_SIZE = 256;   // a racer's line: 255 characters

// Racer type flags beyond those the state machine reads.
constexpr int AI_TYPE_NOVICE = 1, AI_TYPE_NORMAL = 2, AI_TYPE_SKILLED = 4;
constexpr int AI_TYPE_UNCONTROLLED = 64;
// A boost raises the corner divisor and the top-gear speed by these.
constexpr float RACER_BOOST_DIVISOR = 3.0f, RACER_BOOST_SPEED = 5.0f;

// 1 while the developer freeze holds every computer driver.
extern int g_ai_frozen;

void ai_racer_handler(int object);
void ai_racer_read_settings();
void ai_racer_apply_type(int racer, const char* keyword);
// Fills the racer's first empty boost entry from split-line arguments k, k + 1.
void ai_racer_add_boost(int racer, int k);
void ai_racer_boosts(int row);
// What the racer's type and running boost have added to its drive record's
// top-gear speed in memory (m/s): a table saved from memory takes it out.
float ai_racer_top_speed_change(int racer);
// Drift of the push states toward the neighbouring lane (and of the police
// PUSHING stage): grows with the side timer.
D3DVECTOR ai_side_offset(int row, int waypoint);

void ai_state_racer_drive(int row);   // 0, 1 and 3
void ai_state_reverse(int row);       // 10
void ai_state_follow_player(int row); // 20, 21
void ai_state_push_player(int row);   // 22, 23
