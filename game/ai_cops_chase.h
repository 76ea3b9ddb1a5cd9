// Police pursuit: the police car handler, spotting speeders, the assignment
// of a pursuit, the tactic stages, the roadblock, the arrest and the release
// of a police row.
#pragma once

void ai_cop_handler(int object);
void ai_cops_release_row(int row);

// State actions of the police rows.
void ai_cops_run_tactic(int row);         // 24
void ai_state_arrest(int row);            // 5
void ai_state_stop_after_arrest(int row); // 6
void ai_state_arrested(int row);          // 7, the arrested racer
void ai_state_release(int row);           // 8
void ai_state_give_up(int row);           // 15
void ai_state_cruise_off(int row);        // 25
void ai_state_roadblock_wait(int row);    // 26
// 1 when the target stands still close to the police car.
int ai_cond_arrest(int row);
