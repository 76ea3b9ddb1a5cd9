// Placeholder until this module is built.
#include "game/gfx_radar.h"

c_radar g_radar;
