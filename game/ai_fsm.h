// The state-machine table of the computer racers and of the police cars that
// have a job: one row per car, two transition tables (racers, police), the
// step that takes at most one transition a frame, and the dispatcher that
// runs the action of a row's state, tracks its chunk and reads the road
// triggers under it.
#pragma once
#include "game/car_drive.h" // t_car_control, the block the racer motion model reads

struct t_tactic_stage; // a police tactic's stage (the police set-up)

constexpr int FSM_ROWS = 30;
constexpr int FSM_RACER_ROWS = 6;       // rows 0..5: the racers in racer order
constexpr int FSM_FIRST_POLICE_ROW = 6; // rows 6..29: police cars with a job
constexpr int FSM_TRANSITIONS = 25;
constexpr int FSM_BOOSTS = 3;
constexpr int FSM_STATES = 27;

// The states of a row.
enum
{
    AI_STATE_RACER_DRIVE = 0,
    AI_STATE_RACER_DRIVE_2 = 1, // the action of 0; nothing enters it
    AI_STATE_PATH_COP_DRIVE = 3,
    AI_STATE_ARREST = 5,
    AI_STATE_STOP_AFTER_ARREST = 6,
    AI_STATE_ARRESTED = 7,
    AI_STATE_RELEASE = 8,
    AI_STATE_FINISHED = 9,
    AI_STATE_REVERSE = 10,
    AI_STATE_SCAN_PURSUIT = 14,
    AI_STATE_GIVE_UP = 15,
    AI_STATE_TURN_ROUND = 18,
    AI_STATE_FOLLOW_PATH = 19,
    AI_STATE_FOLLOW_PLAYER = 20,
    AI_STATE_BLOCK_PLAYER = 21,
    AI_STATE_PUSH_PLAYER_A = 22,
    AI_STATE_PUSH_PLAYER_B = 23,
    AI_STATE_PURSUE = 24,
    AI_STATE_CRUISE_OFF = 25,
    AI_STATE_ROADBLOCK_WAIT = 26,
};

// Racer type flags (m_type_flags) that the table reads.
constexpr int AI_TYPE_IRRITATING = 8;
constexpr int AI_TYPE_AGGRESSIVE = 16;
constexpr int AI_TYPE_PUSHING = 32;
constexpr int AI_TYPE_SLOW_START = 128;
constexpr int AI_TYPE_FINAL_LAP = 256;

// Where the row's car is along the road.
struct t_chunk_tracker
{
    int m_path_point = -1; // a path point, or a walker number
    int m_current_chunk = 0;
    int m_previous_chunk = -1;
    int m_last_lap_trigger = 0; // 0, 14 or 15
    float m_speed_limit = 0;    // of the road section, from the speed signs
};

struct t_boost_entry
{
    int m_progress = -1; // race progress in percent, -1 empty
    int m_duration = -1; // seconds
};

struct t_fsm_row
{
    int m_object = -1; // main object of the car; -1 free row
    int m_state = 0;   // 0..26; -1 after a police row is released
    int m_tactic_stage = 0;
    float m_stage_timer = 0;
    const t_tactic_stage* m_tactic = nullptr; // 20 stages, ended by the end mark
    int m_active_boost = -1;
    t_boost_entry m_boosts[FSM_BOOSTS];
    int m_target = -1; // main object this row drives against
    int m_laps = 0;
    int m_second_counter = 0; // read by nothing
    int m_path = -1;
    int m_lane_preference = 0; // 0 keep, 1 or 2 toward the target's lane
    float m_side_timer = 0;
    float m_stuck_timer = 0;   // seconds without a new chunk; negative: grace
    float m_reverse_timer = 0; // seconds nearly standing while reversing
    float m_hold_timer = 0;    // seconds of coasting after a collision
    float m_chase_timer = 0;   // racers: seconds since a police car last chased it
    float m_rest_timer = 0;    // finished racers: seconds at rest
    int m_type_flags = 0;      // AI_TYPE_*
    t_chunk_tracker m_tracker;
    t_car_control m_control;
};

using t_fsm_condition = int (*)(int row);

struct t_fsm_transition
{
    int m_from = -1; // -1: empty entry
    int m_to = -1;
    int m_expected = 0;
    t_fsm_condition m_condition = nullptr;
};

extern t_fsm_row g_fsm_table[FSM_ROWS];
extern t_fsm_transition g_racer_transitions[FSM_TRANSITIONS];
extern t_fsm_transition g_police_transitions[FSM_TRANSITIONS];

// One step of the state machine of row 0..29: the car's sound, the row's
// timers and at most one transition (the first entry that matches wins).
void ai_fsm_step(int row);
// Runs the row's action, then the chunk tracking and the road triggers;
// idle unless the player's input is on and the game is running.
void HandleAIObject(int row);

// 1, or 0 without storing when the entry is above 24.
int ai_fsm_set_racer_transition(int entry, int from, int to, int expected,
                                t_fsm_condition condition);
int ai_fsm_set_police_transition(int entry, int from, int to, int expected,
                                 t_fsm_condition condition);
void ai_fsm_fill_racer_transitions();
void ai_fsm_fill_police_transitions();

// Sets the state and clears the working fields (object, car control and
// tactic stay).
void ai_fsm_reset_row(t_fsm_row& row, int state);
int ai_fsm_find_row(int object); // 0..29, -1 none
int ai_racer_index(int object);  // 0..5, -1 none
// The object of row 0..5 (radar, developer camera); -1 when it drives none.
int ai_row_object(int row);
// 1 for rows 0..5.
inline bool ai_is_racer_row(int row)
{
    return row >= 0 && row < FSM_RACER_ROWS;
}
