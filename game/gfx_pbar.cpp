#include "game/gfx_pbar.h"

// Until the loading bar exists: a step shows nothing.
void handle_progress_bar() {}
