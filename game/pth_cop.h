// Police cars that a path brings onto the road (types 2 and 8): the car is
// made parked at load; its start places it at the path's first point and
// hands it to the police state machine, which rides the path and then drives
// on (type 2) or hunts the player (type 8).
#pragma once

void pth_cop_init(int path);
// The activate function of both types; 1 also when the car already drives.
int init_cop_path_type(int path);
