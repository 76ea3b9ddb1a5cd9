// Placeholder until this module is built.
#include "game/gm_init.h"
#include "game/ev_main.h"
#include "game/gm_timer.h"

// Only the steps the race cannot run without: the game actions and the
// stage timers (lap clock 0, checkpoint count-down 11).
void init_game()
{
    init_game_actions();
    gm_init_timer(0, 300 * 1000, 0);
    gm_init_timer(11, 60 * 1000, 1);
}
