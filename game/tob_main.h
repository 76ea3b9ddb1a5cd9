// Track objects.
#pragma once

// The start-light animation object's state, -1 when the track has none.
extern int g_start_anim_state;
void init_track_object_types();
