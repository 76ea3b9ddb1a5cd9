// Placeholder until this module is built.
#include "libraries/dxdraw/mixer.h"

int get_mixer_volume(int) { return -1; }
int set_mixer_volume(int, int) { return 10000; }
