// Placeholder until this module is built.
#include "game/gfx_progress.h"

void start_progress_bar() {}
int handle_progress_bar() { return 0; }
void end_progress_bar() {}
