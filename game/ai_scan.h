// ScanPath, the bounded search for a way ahead over the waypoint graph whose
// waypoints are free of cars, and the actions of the police cars that a
// scripted path brings onto the road (riding the path, hunting over the
// graph) and of the spin states (a finished car, a police car turning round).
#pragma once
#include "libraries/dx3d/d3dtypes.h"

constexpr int SCAN_MAX_DEPTH = 25;
constexpr int SCAN_DEPTH = 5;                  // the depth the hunt asks for
constexpr float SCAN_PATH_POINT_REACH = 75.0f; // a path point counts as passed within this

// The level-1 waypoint of a way `depth` steps ahead of `start` whose waypoints
// hold no car; `near_point` and `far_point` get the positions (x and z) of the
// levels 2 and 4. Without such a way: the waypoint two steps ahead ignoring
// cars, or -1 when there is none (near_point is still set); -2 when depth is
// above 25.
int ScanPath(int row, int walker, int depth, int start, D3DVECTOR& near_point,
             D3DVECTOR& far_point);

// The last distance from a path car to its path point, shared by all path cars.
extern float g_scan_passed_distance;

void ai_state_spin(int row);         // states 9 and 18
void ai_state_scan_pursuit(int row); // state 14
void ai_state_follow_path(int row);  // state 19
