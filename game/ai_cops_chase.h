// Police pursuit: the police car handler, spotting speeders, the assignment
// of a pursuit, the tactic stages, the roadblock, the arrest and the release
// of a police row.
#pragma once

struct t_fsm_row;

void ai_cop_handler(int object);
void ai_cops_spot_speeders(int cop);
// 1 when the police car took a row and a pursuit of the target.
int ai_cops_assign(int cop, int target);
void ai_cops_place_roadblock_row(int cop, int target);
// Row r, freshly cleared (car control, chunk tracker, tactic), for a police
// car and its target; an earlier car's row keeps nothing of it.
t_fsm_row& ai_cops_take_row(int r, int cop, int state, int target);
// A police car that a scripted path brings onto the road; 0 when no row is free.
int ai_cops_join_from_path(int cop, int path);
int ai_cops_path_in_use(int path);
// The object of the first police row chasing `object`, -1 when none.
int ai_cops_find_chaser(int object);
void ai_cops_release_row(int row);
void ai_cops_find_roadblock_chunk(int chunk);
void ai_cops_make_roadblock(int chunk);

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
