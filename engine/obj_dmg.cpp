// Placeholder until this module is built.
#include "engine/obj_dmg.h"

void init_damages(int) {}
void free_damages() {}
