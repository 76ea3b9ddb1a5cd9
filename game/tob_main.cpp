#include "game/tob_main.h"

#include "libraries/dxdraw/msg.h"

int g_start_anim_state = -1;
int g_traffic_light_state = 3;
void init_track_object_types() {}

void tob_create_track_object(int type, char* name, char* path, float rot_x, float rot_y,
                             float rot_z, float pos_x, float pos_y, float pos_z, int sound_type,
                             int chunk, int draw_mode)
{
    // Until the track objects exist: only what was asked for is logged.
    log_printf(
        "track object %d <%s> from %s rot (%g,%g,%g) pos (%g,%g,%g) sound %d chunk %d mode %d\n",
        type, name, path, rot_x, rot_y, rot_z, pos_x, pos_y, pos_z, sound_type, chunk, draw_mode);
}
