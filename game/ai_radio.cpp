// Placeholder until this module is built.
#include "game/ai_radio.h"

c_cop_radio g_cop_radio;
