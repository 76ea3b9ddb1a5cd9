// Placeholder until this module is built.
#include "game/tr_main.h"

#include "engine/rceng_main.h"
#include "engine/rd_chunk.h"
#include "engine/rd_main.h"
#include "libraries/dxdraw/msg.h"

int g_speed_cameras_destroyed = 0;
int g_laps_done = 0;
int g_lap_times[MAX_LAP_TIMES] = {};
int g_last_lap_time = 0;
int g_split_difference = 0;
int g_checkpoint_passed = 0;
void init_all_triggers() {}
int find_start_chunk()
{
    return 0;
}

int trigger_find_start_position()
{
    for (int k = 0; k < g_road.m_chunks.m_size; ++k)
        for (int id : g_chunks[g_road.m_chunks[k]].m_triggers)
            if (id == 14) return rceng_wrap_chunk(k);
    fatal_error("(trigger_find_start_position) unable to find finish trigger in map");
}
