// Road triggers, laps and time checks: the game's handlers of the chunk
// trigger ids (speed limits and the speed camera, the start line, laps and the
// finish, split times and checkpoint bonuses, the repair place, the police
// radio's locations, the fog switch-off), and the searches of the chunk order
// for the start and the finish line. Triggers act for the player's car only.
#pragma once

constexpr int MAX_LAP_TIMES = 999;
constexpr int TR_TRIGGER_COUNT = 58;         // trigger ids 0..57
constexpr int TR_MAX_LAP_SPLITS = 10;        // split times of one lap
constexpr int TR_MAX_TIME_CHECK_PLACES = 32; // time checks of one race
// Where the fog ends, in world units (tenths of a metre): 100 m ahead the
// road, the cars and the next curve fade in out of the grey, and the
// player's own car stays clear; the fog's lifting keeps the same end.
constexpr float TR_FOG_END = 1000.0f;

// Trigger ids the game acts on.
enum
{
    TRIGGER_SPEED_CAMERA = 1,
    TRIGGER_REPAIR = 2,
    TRIGGER_LIMIT_50 = 4,
    TRIGGER_LIMIT_70 = 5,
    TRIGGER_LIMIT_100 = 6,
    TRIGGER_CAMERA_HOLD = 7,
    TRIGGER_LIMIT_120 = 8,
    TRIGGER_START_LINE = 13,
    TRIGGER_FINISH_LINE = 14,
    TRIGGER_ARM_FINISH = 15,
    TRIGGER_FOG_OFF = 17,
    TRIGGER_TIME_CHECK = 45,
    TRIGGER_LOCATION_FIRST = 48, // 48..57: the radio's locations '0'..'9'
    TRIGGER_LOCATION_LAST = 57,
};

using t_trigger_handler = void (*)(int object);
extern t_trigger_handler g_trigger_table[TR_TRIGGER_COUNT]; // null: does nothing

extern int g_speed_limit;      // km/h, what the speed camera compares with
extern int g_start_line_armed; // 1 until the start line is first crossed
extern int g_finish_armed;     // 1 once armed; a backward crossing disarms it

extern int g_laps_done;                          // laps completed, 0..g_nr_laps
extern int g_lap_times[MAX_LAP_TIMES];           // ms, lap 1 at index 0
extern int g_last_lap_time;                      // ms, the lap completed last
extern int g_lap_split_times[TR_MAX_LAP_SPLITS]; // ms, this lap's splits
extern int g_lap_split_count;
extern int g_split_difference;  // ms, this split minus the best one
extern int g_checkpoint_passed; // set at a checkpoint, cleared by the dashboard
// Chunks where a time check acted in this race; never cleared during it.
extern int g_time_check_chunks[TR_MAX_TIME_CHECK_PLACES];
extern int g_time_check_chunk_count;

// Registers the table with the engine for ids 0..57 and starts the race's
// trigger state (speed limit 70, start line armed, finish not armed, no laps).
void init_all_triggers();
// The chunk-order position before the first start line; 0 without one.
int find_start_chunk();
// The chunk-order position of the first finish line; none is fatal.
int trigger_find_start_position();
// After the stage load: more time-check places than one race can keep are fatal.
void tr_check_time_check_places();
// 1 when the object's last chunk change went along the driving direction
// (from the last chunk into chunk 0 included).
int tr_moves_forward(int object);

void lap_completed();
void player_finished();
// Fog on (the hardware renderer's sky) and off (trigger 17).
void set_fog_on();
void set_fog_off(int object);
