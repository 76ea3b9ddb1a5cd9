// The path types' table and the plain movers: the object (type 3), the train
// (4) and the aeroplane (7) ride their path once, one spline step per frame,
// and are switched off at the path's end chunk. The helpers here are shared
// by the other movers (pth_heli, pth_trfc).
#pragma once
#include "game/pth_main.h"

#include "libraries/dx3d/d3dtypes.h"

// A main object of frame 0 of the named animation at the origin, switched off;
// it becomes the path's object.
int pth_add_mover(int path, const char* anim, const char* sound);
// Switches the path's object on and starts its slot (respawn 1 or 0).
int pth_mover_activate(int path, int respawn);
// Stops the mover's sound and switches it off.
void pth_mover_end(t_path_state& state);
void pth_mover_exit(int path);
// The path's end chunk reached by the player: the mover stops running.
int pth_end_chunk_reached(t_path_state& state);
// P(k) of the state's path.
D3DVECTOR pth_state_position(const t_path_state& state, int step);
// Whether the step from p to q (in x-z, or in all three axes) is long enough
// to give a direction: the spline's rounding makes a standing route wobble
// by a few millionths, which must not turn the mover.
bool pth_step_has_direction(const D3DVECTOR& p, const D3DVECTOR& q, bool with_height);
// The heading, in angle units, that looks from p towards q.
float pth_heading(const D3DVECTOR& p, const D3DVECTOR& q);

int pth_mover_update(t_path_state& state);
