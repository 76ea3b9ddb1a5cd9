// Placeholder until this module is built.
#include "game/tr_main.h"

int g_speed_cameras_destroyed = 0;
int g_laps_done = 0;
int g_lap_times[MAX_LAP_TIMES] = {};
int g_last_lap_time = 0;
int g_split_difference = 0;
int g_checkpoint_passed = 0;
void init_all_triggers() {}
int find_start_chunk() { return 0; }
