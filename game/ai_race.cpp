// Placeholder until this module is built.
#include "game/ai_race.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"

#include <initializer_list>

t_racer g_racers[RACER_COUNT];
int ai_row_object(int row) { return g_racers[row].m_object; }
void finish_racers() {}

void start_racer_clocks()
{
    if (!g_opponents)
        return;
    for (int clock : {8, 9, 10, 12, 13, 14})
        gm_start_timer(clock);
}
