// Road triggers, laps and time checks.
#pragma once

constexpr int MAX_LAP_TIMES = 999;

extern int g_speed_cameras_destroyed;
extern int g_laps_done;                  // laps completed, 0..g_nr_laps
extern int g_lap_times[MAX_LAP_TIMES];   // ms, lap 1 at index 0
extern int g_last_lap_time;              // ms, the lap completed last
extern int g_split_difference;           // ms, this split minus the best one
extern int g_checkpoint_passed;          // set at a checkpoint, cleared by the dashboard
void init_all_triggers();
// The chunk-order position before the start line; 0 without one.
int find_start_chunk();
// The chunk-order position of the first finish line; none is fatal.
int trigger_find_start_position();
