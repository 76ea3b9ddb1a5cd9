// 3D animations: the game's one animation system, sized at start-up and filled
// from the 3D-animation ini files that "varno.ini" [3D Anims] names for all
// tracks, for this track and for this league.
#pragma once
#include "game/anm_type.h"
#include "libraries/dx3d/animsys.h"

// The game's one animation system.
extern c_animsys g_anim_system;

// The capacities: 300 meshes, 100 textures, 200 frames, 200 animations.
void anm_configure();
// "general", then the track number, then "League%d": later files add to the
// animations of earlier ones.
void anm_load_all();
// Loads the file named by a key of "varno.ini" [3D Anims]; an empty value is fatal.
void anm_load_anim_file_by_key(const char* key);
// Loads one 3D-animation ini file in the current directory.
void anm_load_anim_file(const char* file);
// Shuts the animation system down (meshes and textures stay loaded).
void anm_release_anims();
