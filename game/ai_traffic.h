// Road traffic: the traffic table and its recycling around the player.
#pragma once

constexpr int TRAFFIC_TABLE_SIZE = 50;

struct t_traffic_entry
{
    int m_object = -1; // -1 free
    int m_state = -1;  // traffic state 0..10
    int m_saved_state = 0;
    int m_chunk = -1;
    int m_flags = 0;
    int m_point = 0;
    int m_path = 0;
    int m_side = 0;
    float m_timer = 0;
    float m_target_speed = 0;
    float m_steer = 0;
    int m_unused[2] = {0, 0};
};
extern t_traffic_entry g_traffic_table[TRAFFIC_TABLE_SIZE];

// The car's entry in the traffic table, -1 when it has none.
int ai_nwtrf_traffic_index(int object);
void ai_check_cars_outside_handling_range(int player_object);
