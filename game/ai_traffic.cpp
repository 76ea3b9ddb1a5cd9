// Placeholder until this module is built.
#include "game/ai_traffic.h"

t_traffic_entry g_traffic_table[TRAFFIC_TABLE_SIZE];

int ai_nwtrf_traffic_index(int object)
{
    if (object < 0) return -1;
    for (int i = 0; i < TRAFFIC_TABLE_SIZE; ++i)
        if (g_traffic_table[i].m_object == object) return i;
    return -1;
}

void ai_check_cars_outside_handling_range(int) {}
