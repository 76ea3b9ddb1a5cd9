// The lane choice of a state-machine row's car: five candidates around the
// car (its own lane ahead, the neighbouring lanes one waypoint ahead and the
// lanes two over), each with the highest speed it allows, and the pick by
// the row's lane preference.
#pragma once

constexpr int LANE_CANDIDATES = 5;
constexpr int LANE_OWN = 2; // 0, 1 toward side link A; 3, 4 toward side link B

struct t_lane_candidate
{
    unsigned char m_free = 1; // 1: the lane may be taken
    float m_speed = 0;        // m/s the lane allows; FLT_MAX for no limit
    int m_waypoint = -1;      // the waypoint to steer for
};

// Rebuilt for each car at each choice; its use follows within the same action.
extern t_lane_candidate g_lane_candidates[LANE_CANDIDATES];

// Rebuilds the candidates for the row's car; returns the chosen one 0..4.
int ai_choose_lane(int row);
// The choice among the candidates as they stand.
int ai_lane_pick(int row);
// The waypoint after w on the way ahead: next, else side link A, else side
// link B; none is fatal (naming the car's chunk).
int ai_lane_successor(int w, int car);
