// Placeholder until the state-machine rows exist: no police car chases.
#include "game/ai_cops_chase.h"

void ai_cop_handler(int) {}
void ai_cops_spot_speeders(int) {}
int ai_cops_assign(int, int)
{
    return 0;
}
void ai_cops_place_roadblock_row(int, int) {}
int ai_cops_join_from_path(int, int)
{
    return 0;
}
int ai_cops_path_in_use(int)
{
    return 0;
}
int ai_cops_find_chaser(int)
{
    return -1;
}
void ai_cops_release_row(int) {}
void ai_cops_find_roadblock_chunk(int) {}
void ai_cops_make_roadblock(int) {}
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
