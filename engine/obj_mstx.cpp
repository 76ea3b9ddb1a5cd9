// Placeholder until this module is built.
#include "engine/obj_mstx.h"

c_txtcache g_txtcache;
