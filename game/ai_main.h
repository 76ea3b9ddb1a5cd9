// The computer drivers' states: every computer-driven car (racers and road
// traffic) carries one t_ai_state made from one of 16 built-in behaviours,
// with its waypoint, lane, speed limits and progress along the track. Also
// the road triggers that tell a car the speed limit and the number of lanes
// of its road section, and two small waypoint and chunk helpers.
#pragma once
#include "libraries/dx3d/array.hpp"

constexpr int AI_BEHAVIOURS = 16;
constexpr int AI_STATE_COUNT = 50; // the states the game's start-up allocates
// Every traffic car takes a state beside the six racers: the most traffic
// cars that MAX_TRAFFIC_LEFT and MAX_TRAFFIC_RIGHT may ask for together.
constexpr int AI_MAX_TRAFFIC = AI_STATE_COUNT - 6;
constexpr float AI_NO_LIMIT = 500.0f; // m/s: max speed allowed without a limit

// Road trigger ids read here.
enum
{
    AI_TRIGGER_SPEED_60 = 4,
    AI_TRIGGER_SPEED_80 = 5,
    AI_TRIGGER_SPEED_120 = 6,
    AI_TRIGGER_NO_LIMIT = 8,
    AI_TRIGGER_TRAFFIC_LIGHT = 10,
    AI_TRIGGER_FINISH = 14,
    AI_TRIGGER_HALF_WAY = 15,
    AI_TRIGGER_LANES_RIGHT = 18, // 18..21: 1..4 lanes for cars on side 1
    AI_TRIGGER_LANES_LEFT = 40,  // 40..43: 1..4 lanes for cars on side 0
};

// Order matters: the record keeps its 27 four-byte values.
struct t_ai_state
{
    int m_target_waypoint = 0;
    int m_previous_waypoint = 0;
    int m_stopped = 0; // 1 after a red traffic light
    float m_switch_timer = 0;
    int m_look_ahead = 10;
    int m_lane = 0;
    float m_max_speed_allowed = AI_NO_LIMIT; // m/s, set by the speed triggers
    float m_chosen_speed = 0;                // the behaviour's top speed
    int m_work1 = 15;
    int m_behaviour = 0;
    int m_unset = 0;
    int m_work2[3] = {0, 0, 0};
    int m_work3 = 1;
    int m_lane_count = 2; // 1..4, set by the lane triggers
    int m_work4 = 0;
    int m_work5 = -1;
    int m_sound_source = 0;
    int m_work6 = 1;
    int m_work7[3] = {0, 0, 0};
    float m_speed_factor = 1.0f;
    int m_progress = 0; // chunks driven forward since the start
    int m_last_chunk = 0;
    int m_work8 = 0;
};
static_assert(sizeof(t_ai_state) == 27 * 4);

struct t_ai_behavior
{
    int m_look_ahead = 0;
    float m_range_factor = 0;
    float m_preferred_speed = 0;
    float m_curvature_limit = 0;
    float m_acceleration = 0;
    float m_top_speed = 0; // m/s: the only value the drivers read
    float m_deceleration = 0;
    float m_distances[4] = {};
};

extern T_ARRAY<t_ai_state> AI_States;
extern T_ARRAY<t_ai_behavior> AI_Behaviors;

// Allocates both tables (an earlier allocation is released first) and
// fills the behaviours for the difficulty of this moment.
void init_ai_states(int count);
// Takes a state for a car; its m_ai_state gets the index, m_on_track 1.
void ai_add_to_object(int object, int behaviour, int waypoint, int lane);
// Re-initialises a car that the traffic recycling moved.
void ai_reset_triggers(int object, int lane);
void ai_apply_road_trigger(int state, int side, int id);
// The speed sign and lane trigger in force at the object's position.
void ai_backtrack_triggers(int object, int& speed_trigger, int& lane_trigger);
// next, else side link B, else side link A, else w itself.
int ai_next_waypoint(int w);
// 1 when chunk a lies ahead of chunk b on the closed track.
int ai_chunk_ahead(int a, int b);
// Makes the track's intel file ("INTEL.INI" [AI BEHAVIOR], key the track
// number, at most 31 characters) the current ini file and returns its name.
// With `check`, an empty entry is fatal.
const char* ai_select_intel_file(int check);
// The state of a car (fatal through the table when it has none).
t_ai_state& ai_state_of(int object);
