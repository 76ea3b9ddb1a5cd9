// The helicopter (path type 5): body "C_HELI" with its main and tail rotors
// as sub-objects, oriented along its flight each frame.
#pragma once
#include "game/pth_main.h"

void pth_heli_init(int path);
int pth_heli_update(t_path_state& state);
void pth_heli_exit(int path);
