// The race positions (the number of cars ahead, 0 leading) of the player
// and the racers from their progress counters, and the per-race set-up of
// the state-machine table.
#pragma once

// Every frame, from the player car's handler.
void ai_update_race_positions();
// Once per race, after the racers' objects were entered in rows 0..5.
void ai_init_race();
