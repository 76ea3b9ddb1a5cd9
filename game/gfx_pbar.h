// The loading progress bar.
#pragma once

// One step of the loading bar.
void handle_progress_bar();
