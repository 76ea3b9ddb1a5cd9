// The arrest and game-over sequences.
#pragma once

void arrest_start();
int arrest_poll();
void arrest_end();
void game_over_start();
int game_over_poll();
void game_over_end();
// The police speech of an arrest and of a chase given up: the started sound
// source, -1 when none plays.
int ev_cops_play_arrest();
int ev_cops_play_quit_chase(int object);
