// The transition conditions of the two state-machine tables. Each takes the
// row number; a condition may change the row even when its result does not
// lead to a transition.
#pragma once

int ai_cond_always(int row);
int ai_cond_stuck(int row);              // stuck for more than 2 s
int ai_cond_reverse_done(int row);       // reversed for more than 2.5 s: full throttle
int ai_cond_siren_off_after_4s(int row); // the side timer reached 4 s: siren off
int ai_cond_attack_player(int row);      // 1..4: which attack the racer's type starts
int ai_cond_keep_attacking(int row);     // 0 ends the attack
int ai_cond_stuck_target_fast(int row);  // police: stuck while the target gets away
int ai_cond_overshot_target(int row);    // more than 3 chunks ahead of the target
int ai_cond_tactic_finished(int row);    // the tactic's end mark
int ai_cond_far_from_player(int row);    // more than 30 chunks from the player
int ai_cond_target_lost(int row);        // more than 50 chunks from the target
