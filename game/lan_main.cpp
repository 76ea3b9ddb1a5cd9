// Placeholder until this module is built.
#include "game/lan_main.h"

void lan_load_texts() {}
