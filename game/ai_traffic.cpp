// Placeholder until this module is built.
#include "game/ai_traffic.h"

void ai_check_cars_outside_handling_range(int) {}
