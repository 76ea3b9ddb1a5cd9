// Placeholder until this module is built.
#include "game/ai_race.h"

t_racer g_racers[RACER_COUNT];
int ai_row_object(int row) { return g_racers[row].m_object; }
void finish_racers() {}
