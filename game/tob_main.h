// Track objects: every object that a stage's object file places.
#pragma once

// The start-light animation object's state, -1 when the track has none.
extern int g_start_anim_state;
void init_track_object_types();

// Creates one placed object. Rotations are in degrees; `path` is the stage's
// object file (the object definitions are found beside it) and may be
// rewritten.
void tob_create_track_object(int type, char* name, char* path, float rot_x, float rot_y,
                             float rot_z, float pos_x, float pos_y, float pos_z, int sound_type,
                             int chunk, int draw_mode);
extern int g_traffic_light_state; // 0, 3 or 2, on game timer 1
