// Placeholder until this module is built.
#include "game/car_list.h"
#include "game/gm_settings.h"
#include "game/gm_timer.h"

void clear_car_list() {}
int car_is_driving_forward(int) { return 1; }
// Only the racers' clocks, as the race field's set-up makes them (the pause
// handling pauses them when racers take part).
void init_game_cars()
{
    if (!g_opponents)
        return;
    constexpr int k_racer_clocks[6] = {8, 9, 10, 12, 13, 14};
    for (int clock : k_racer_clocks)
        gm_init_timer(clock, 0xFFFFFFF, 0);
}
