// Placeholder until this module is built.
#include "game/gm_init.h"

#include "game/ev_main.h"

// Only the steps the race cannot run without.
void init_game() { init_game_actions(); }
