// The road triggers of a state-machine row: each frame the two trigger ids
// of the chunk the car is in and the trigger of its waypoint are read, so a
// trigger acts on every frame while the car is on it. Racers count their
// laps and finish here and take the speed limit of their section.
#pragma once

void ai_row_racer_triggers(int row);
void ai_row_racer_trigger(int row, int id);
void ai_row_police_triggers(int row);
void ai_row_police_trigger(int row, int id);
