// The arrest and game-over sequences.
#pragma once

void arrest_start();
int arrest_poll();
void arrest_end();
void game_over_start();
int game_over_poll();
void game_over_end();
