// The race field: the six computer racers on the grid with their race clocks
// and race records, the road traffic spread out behind the start, and the
// racers' finish times and positions at the end of the race.
#pragma once

constexpr int RACER_COUNT = 6;

// One computer racer's race record.
struct t_racer_info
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
extern t_racer_info g_racers[RACER_COUNT];
// Racer i's race clock (game timer).
extern const int g_racer_clocks[RACER_COUNT];

// The grid, the clocks and the racer cars ("RACER_%d" with 5 - i).
void init_racers();
// In racer order each racer takes the lowest start place the player leaves.
void init_racer_grid();
// The six race clocks; each does nothing unless racers take part.
void init_racer_clocks();
void start_racer_clocks();
void pause_racer_clocks();
void resume_racer_clocks();
// Stores the racer's clock as its finish time and stops the clock.
void racer_finished(int object);
// Estimates the times of the racers that did not finish and ranks the field.
void finish_racers();
// The road traffic behind the start: the intel file's MAX_TRAFFIC_LEFT and
// MAX_TRAFFIC_RIGHT cars in four quarters.
void init_traffic();
void place_traffic_car(int quarter, int number);
