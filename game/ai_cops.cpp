// Placeholder until this module is built.
#include "game/ai_cops.h"

void ai_cops_read_cop_names() {}
