// The loading progress bar.
#pragma once

void start_progress_bar();
int handle_progress_bar();
void end_progress_bar();
