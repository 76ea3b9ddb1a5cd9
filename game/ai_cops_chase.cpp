// Placeholder until this module is built.
#include "game/ai_cops_chase.h"

void ai_cop_handler(int) {}
void ai_cops_release_row(int) {}
void ai_cops_run_tactic(int) {}
void ai_state_arrest(int) {}
void ai_state_stop_after_arrest(int) {}
void ai_state_arrested(int) {}
void ai_state_release(int) {}
void ai_state_give_up(int) {}
void ai_state_cruise_off(int) {}
void ai_state_roadblock_wait(int) {}
int ai_cond_arrest(int)
{
    return 0;
}
