// Placeholder until this module is built.
#include "engine/obj_dmg.h"

void free_damages() {}
