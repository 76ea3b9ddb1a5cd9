// 3D animations and animated-object types.
#pragma once
#include "libraries/dx3d/animsys.h"

// The game's one animation system.
extern c_animsys g_anim_system;

void anm_release_anims();
void anm_configure();
void anm_load_all();

class c_anim_type_manager
{
  public:
    void anm_load_anim_types(const char* file) { (void)file; }
};
extern c_anim_type_manager g_anim_type_manager;
