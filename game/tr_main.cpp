// Placeholder until this module is built.
#include "game/tr_main.h"

int g_speed_cameras_destroyed = 0;
