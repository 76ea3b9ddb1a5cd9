// Placeholder until this module is built.
#include "game/anm_main.h"

c_animsys g_anim_system;

void anm_release_anims() {}
void anm_configure() {}
void anm_load_all() {}
c_anim_type_manager g_anim_type_manager;
