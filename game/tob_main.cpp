// Placeholder until this module is built.
#include "game/tob_main.h"

int g_start_anim_state = -1;
void init_track_object_types() {}
