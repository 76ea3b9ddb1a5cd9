// Placeholder until this module is built.
#include "game/ai_main.h"

void init_ai_states(int) {}
