// The physics step and collisions.
#pragma once

void rceng_handle_objects(int centre_chunk, int half_range, int player_object);
