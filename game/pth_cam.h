// The camera fly-by before the start (path type 1): the camera of slot 6
// waits a second at the path's first point looking at the player's car,
// flies the path, glides behind the car and then starts the count-down.
#pragma once
#include "game/pth_main.h"

#include <cstdint>

extern int g_fly_by_phase;           // 0 waiting, 1 flying, 2 gliding behind the car
extern std::uint32_t g_fly_by_start; // game tick count at the start

// Only during the race start; non-zero when the fly-by started.
int pth_camera_activate(int path);
int pth_camera_update(t_path_state& state);
void pth_camera_end(t_path_state& state);
