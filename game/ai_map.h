// The world mapper: the computer drivers' view of the drive map. Small
// questions over the waypoint graph and its obstacle lists (which cars stand
// on which waypoint), lane numbers within a chunk, the lane-change tests of
// the traffic, and eight walkers that step along the graph for ScanPath.
// Everything but the walkers is read from g_driver_map, g_chunks and
// main_objects directly.
#pragma once
#include "libraries/dx3d/d3dtypes.h"

// m_type bits of a waypoint.
constexpr int WMAP_TYPE_CLOSED = 4;      // a lane that must not be entered
constexpr int WMAP_TYPE_SIDE_SWITCH = 8; // a left-hand walker switches sides here

// Neighbour codes of wmap_neighbour (0..3 are also the step codes of wmap_step).
enum
{
    WMAP_SIDE_A,     // side link A
    WMAP_NEXT,       // next
    WMAP_SIDE_B,     // side link B
    WMAP_PREVIOUS,   // previous
    WMAP_TWO_BACK_A, // side link A of the waypoint two back
    WMAP_TWO_BACK_B, // side link B of the waypoint two back
    WMAP_ONE_BACK_A, // the previous of side link A, else side link A of the previous
    WMAP_ONE_BACK_B, // the previous of side link B, else side link B of the previous
};

constexpr int WMAP_WALKERS = 8;
constexpr float WMAP_NO_CAR_SPEED = 500.0f; // waypoint speed without other cars

struct t_wmap_walker
{
    int m_object = -1; // -1 free
    int m_chunk = -1;
    int m_waypoint = -1;
    int m_side = 0;      // 1 while in use
    int m_direction = 0; // 1 right-hand traffic, -1 left-hand, 0 free
};
extern t_wmap_walker g_wmap_walkers[WMAP_WALKERS];

// Walkers.
int wmap_reset_walkers(); // all free; 1
int wmap_find_walker(int object);
int wmap_free_walker();
// -2 when the object has a walker already, -1 when all are in use; else the
// walker, at the object's chunk and nearest waypoint of its driving side.
// The four trailing values are not used.
int wmap_get_walker(int object, int a = 0, int b = 0, int c = 0, int d = 0);
int wmap_release_walker(int walker); // 1, or 0 for a number outside 0..7
int wmap_walker_waypoint(int walker);
// One step of a walk from waypoint w by step code 0..3; -1 when none.
int wmap_step(int walker, int w, int code);
// The waypoint nearest in space to w among the right lists (side 1), the
// left lists (0) or both (-1) of chunks chunk - range .. chunk + range - 1.
int wmap_closest_waypoint(int w, int side, int chunk, int range);

// Waypoint queries.
int wmap_neighbour(int w, int code);
int wmap_waypoint_position(int w, D3DVECTOR& out); // 1
// Copies the obstacle list and a closing -1 (room for 11); returns the count.
int wmap_waypoint_obstacles(int w, int* out);
int wmap_chunk_lane_counts(int chunk, int& left, int& right); // 1
// The waypoint's place in the chunk's left list, else its right list; -1 when in neither.
int wmap_lane_of_waypoint(int chunk, int w);
// The lowest forward speed of the cars on w other than `object`; 500 when none.
float wmap_waypoint_speed(int object, int w);
// The lowest forward speed of the road-traffic cars on w; no limit (FLT_MAX) when none.
float wmap_waypoint_traffic_speed(int w);
int wmap_player_on_waypoint(int w); // 0 also for w = -1
// 1 when a waypoint of the driving side of the chunk holds a car.
int wmap_chunk_occupied(int chunk);
// 1 when the row's car has the lower lane number than its target, 2 higher, 0 equal.
int wmap_lane_toward_target(int row);

// Lane-change tests of the traffic.
int wmap_waypoint_clear(int w); // 1 when no active car stands on it
// 0 on a closed lane; else w and the waypoints behind it, `count` in all,
// must be clear; a lane that ends behind is clear.
int wmap_lane_clear_behind(int car, int w, int count);
// 0 on a closed lane; 0 when a car on w is slower than `car` and is not a
// traffic car waiting in traffic state 1; else 1.
int wmap_next_clear_for(int car, int w);
// Code 0 side link A, 1 next, 2 side link B, when it exists and is free to
// enter; else -1.
int wmap_lane_change_target(int car, int w, int code, int count);
// 1 when the player stands on the car's waypoint or up to count - 1 behind
// it with the horn key (EXTRA3) held on the keyboard.
int wmap_player_honking_behind(int car, int count);
// 1 when the player is on one of the three waypoints ahead of the car and
// comes the other way.
int wmap_player_oncoming(int car);
