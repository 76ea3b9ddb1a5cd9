// Placeholder until this module is built.
#include "game/car_snd.h"

CCarSound g_car_sound;
