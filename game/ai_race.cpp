// Placeholder until this module is built.
#include "game/ai_race.h"

t_racer g_racers[6];
int ai_row_object(int row) { return g_racers[row].m_object; }
