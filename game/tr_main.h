// Road triggers, laps and time checks.
#pragma once

constexpr int MAX_LAP_TIMES = 999;

extern int g_speed_cameras_destroyed;
extern int g_laps_done;                  // laps completed, 0..g_nr_laps
extern int g_lap_times[MAX_LAP_TIMES];   // ms, lap 1 at index 0
void init_all_triggers();
// The chunk-order position before the start line; 0 without one.
int find_start_chunk();
