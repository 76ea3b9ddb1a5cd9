// The game start-up sequence.
#pragma once

void init_game();
