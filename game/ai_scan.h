// ScanPath, the bounded search for a free way ahead over the walkers, and
// the chase and route actions of the police cars that scripted paths bring
// onto the road; the spin of a finished car and of one turning round.
#pragma once
#include "libraries/dx3d/d3dtypes.h"

// A waypoint, -1 when only the fallback way was found, -2 for a depth above 25.
int ScanPath(int row, int walker, int depth, int start, D3DVECTOR& near, D3DVECTOR& far);

// State actions run by HandleAIObject.
void ai_state_spin(int row);         // 9 and 18
void ai_state_scan_pursuit(int row); // 14
void ai_state_follow_path(int row);  // 19
