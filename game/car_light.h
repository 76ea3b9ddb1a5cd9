// Wheels, lights and the waypoint view.
#pragma once

void draw_waypoint_view(int first_chunk, int chunk_count);
