// Placeholder until this module is built.
#include "game/ev_arrest.h"

#include "game/winmain.h"

void arrest_start() {}
int arrest_poll() { return 1; }
void arrest_end() { set_game_state(GS_RACING); }
void game_over_start() {}
int game_over_poll() { return 1; }
void game_over_end() { set_game_state(GS_RACE_OVER); }
int ev_cops_play_arrest() { return -1; }
int ev_cops_play_quit_chase(int) { return -1; }
