// Placeholder until this module is built.
#include "game/tr_main.h"

int g_speed_cameras_destroyed = 0;
int g_laps_done = 0;
int g_lap_times[MAX_LAP_TIMES] = {};
void init_all_triggers() {}
int find_start_chunk() { return 0; }
