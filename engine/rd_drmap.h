// The drive map: one waypoint per lane and chunk, linked into lanes. The
// computer drivers walk these records directly.
#pragma once
#include "libraries/dx3d/array.hpp"
#include "libraries/dx3d/d3dtypes.h"

#include <cstdint>

class c_waypoint
{
  public:
    static constexpr int k_max_obstacles = 10;

    std::int32_t m_type = -1;
    std::int32_t m_trigger = -1;
    D3DVECTOR m_position;
    std::int32_t m_next = -1;   // next waypoint in driving direction, -1 none
    std::int32_t m_side_a = -1; // neighbour lane on one side
    std::int32_t m_side_b = -1; // neighbour lane on the other side
    std::int32_t m_previous = -1;
    std::int32_t m_obstacle_count = 0;
    std::int32_t m_obstacles[k_max_obstacles] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    // The main object in entry i (-1 empty).
    int get_obstacle(int i) const;
    // Appends the object; a full list stays as it is.
    void add_obstacle(int object);
    // Takes the object's first entry out, moving the later ones down.
    void remove_obstacle(int object);
};

extern T_ARRAY<c_waypoint> g_driver_map;

// Reads the dmp file into g_driver_map; record i lands in slot i.
void load_driver_map(const char* path);
