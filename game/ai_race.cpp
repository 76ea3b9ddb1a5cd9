// Placeholder until this module is built.
#include "game/ai_race.h"

t_racer g_racers[RACER_COUNT];
void racer_finished(int object)
{
    for (t_racer& r : g_racers)
        if (r.m_object == object) r.m_finished = 1;
}
void finish_racers() {}
