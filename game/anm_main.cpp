// Placeholder until this module is built.
#include "game/anm_main.h"

void anm_release_anims() {}
