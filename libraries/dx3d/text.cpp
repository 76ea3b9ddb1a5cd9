// Placeholder until this module is built.
#include "libraries/dx3d/text.h"

void text_restore_lost() {}
