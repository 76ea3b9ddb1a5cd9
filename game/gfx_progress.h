// The loading progress bar: the track's wait-screen picture with a bar that
// grows as the loading steps pass. A calculation run ("varno.ini" [PROGRESS]
// CALCULATE non-zero) times the steps and stores each step's share of the
// whole; normal runs draw the bar at the stored share of each step.
#pragma once

constexpr int PROGRESS_MAX_STEPS = 1000;

void start_progress_bar();
int handle_progress_bar(); // the new step count
void end_progress_bar();

// Draws the wait screen and the bar at `percent` (0..100) and shows it.
void draw_progress_bar(int percent);
