// The computer racers and the state-machine rows.
#pragma once

struct t_racer
{
    int m_object = -1;
    int m_dam[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
extern t_racer g_racers[6];
int ai_row_object(int row);
