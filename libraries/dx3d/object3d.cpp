// Placeholder until this module is built.
#include "libraries/dx3d/object3d.h"

void obj3d_exit() {}
