// The traffic cars' state machine: lane following at the speed of the speed
// section, queueing behind slower cars, red lights, pulling over for the
// player's horn, honking at a player coming head-on, the collision pause,
// parking, and the scripted routes of path traffic and detours.
#pragma once

// Traffic states.
enum
{
    TRF_STATE_DRIVE = 0,
    TRF_STATE_RED_LIGHT = 1,
    TRF_STATE_PARKED = 2,
    TRF_STATE_COLLISION = 3,
    TRF_STATE_PATH_WAIT = 4, // path type 9: waits at its start, drives its path, leaves
    TRF_STATE_PATH_JOIN = 5, // path type 10: drives its path, then joins the traffic
    TRF_STATE_DETOUR = 6,    // path types 11 and 12
    TRF_STATE_PULL_OVER_A = 7,
    TRF_STATE_PULL_OVER_B = 8,
    TRF_STATE_LAST = 10,
};

// The engine sound source of the car that honks now, -1 when none does.
extern int g_horn_saved_source;

// One frame of the car's traffic driving (nothing without a traffic entry).
void ai_nwtrf_step(int object);
// Whether the car stands (too slow for a touch to be a collision).
bool ai_nwtrf_standing(int object);
// Heading difference (table units, -2048..2048) from the car to the point.
float ai_nwtrf_heading_diff(int object, float x, float z);
// The next two waypoints the car can drive; false when there are none.
bool ai_nwtrf_look_ahead(int index, int& w1, int& w2);
// The state after the player's horn: 7 or 8 to pull over, else 0.
int ai_nwtrf_choose_lane_change(int index);
// A state-0 car entering a chunk may take a detour path; true when it did.
bool ai_nwtrf_enter_detour_path(int index);
