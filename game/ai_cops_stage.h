// The tactic stages of a pursuit: what a police car in state 24 does in each
// stage type, and the driving steps the stages share.
#pragma once

// Runs the stage function of `type` (AI_STAGE_*) for the row.
void ai_cops_run_stage(int row, int type);
// Steers and sets the speed for the waypoint of the lane the row chooses.
void ai_cops_drive_chosen_lane(int row);
// Logs the stage the row's police car is in now.
void ai_cops_log_stage(int row);
