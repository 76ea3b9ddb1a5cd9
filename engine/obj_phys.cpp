// Placeholder until this module is built.
#include "engine/obj_phys.h"

void rceng_handle_objects(int, int, int) {}
