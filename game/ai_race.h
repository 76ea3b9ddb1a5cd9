// The computer racers and the state-machine rows.
#pragma once

constexpr int RACER_COUNT = 6;

// One computer racer's race record.
struct t_racer
{
    int m_first_value = 0; // kept from game.ini [RACERS]; not used in a race
    int m_finish_time = 0; // ms
    int m_position = 0;    // 0..6: start position, final position after the race
    int m_object = -1;
    int m_finished = 0;
    int m_unused = 0;
    float m_val[8] = {};                             // regional damage values
    int m_dam[8] = {-1, -1, -1, -1, -1, -1, -1, -1}; // regional mesh-damage levels
};
extern t_racer g_racers[RACER_COUNT];
// The racer's finish: its clock's time, the clock paused, the finished flag.
void racer_finished(int object);
// Completes the finish times and positions of a finished race.
void finish_racers();
