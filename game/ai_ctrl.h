// Row car control: what the racer and police actions write into the
// car-control block of their row (steering, throttle, brake) for the racer
// motion model, the speed control toward a lane, the steering toward a
// point, the throttle ramp of the ScanPath states, the application of the
// controls with the collision hold, the rubber band between the racers and
// the chunk tracking after every action.
#pragma once

struct t_car_control;
struct t_chunk_tracker;

constexpr int RACER_DISTANCES = 6;
constexpr float AI_DEFAULT_CORNER_DIVISOR = 19.0f; // a row whose divisor was never set
constexpr float AI_POLICE_TOP_RAMP_SPEED = 40.0f;

// Entry p: the largest chunk gap allowed between the racers in race
// positions p and p + 1 (the track's intel file).
extern int g_racer_max_distance[RACER_DISTANCES];

// Speed control toward the candidate's speed, then steering toward the point.
void ai_drive_to_point(int row, int candidate, float x, float y, float z);
void ai_speed_control(int row, int candidate);
// The wanted speed in a bend with heading error a (0..500).
float ai_corner_speed(int row, float a);
// Steering toward the point; the car's heading is brought into 0..4096.
void ai_steer_to_point(int row, float x, float y, float z);
// The same steering without correcting the heading.
void CalculateStearing(int row, float x, float y, float z);
// Throttle and brake of the ScanPath states.
void ai_speed_ramp(int row, float x, float y, float z);
// Hands the controls to the motion model (the hold timer lets it coast).
void ai_apply_car_control(int row);
// The rubber-band limit of a racer that leads the player; FLT_MAX when none.
float ai_racer_follow_speed(int row);
// Six successors ahead of the car's lane waypoint.
int ai_look_ahead_waypoint(int object);
// The car's waypoint moved off a closed lane (trigger 2) onto the first open
// lane of its chunk and side.
int ai_lane_waypoint(int object, int w);
// After each action: the chunk, the stuck timer and a racer's progress.
void ai_chunk_track(int row);

void ai_reset_car_control(t_car_control& control);
void ai_reset_chunk_tracker(t_chunk_tracker& tracker, int row);
