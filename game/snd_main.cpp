// Placeholder until this module is built.
#include "game/snd_main.h"

int snd_play_static_sample(const char*, int) { return 0; }
void snd_update_listener() {}
void ExitSndFxEngine() {}
void InitSndFxEngine() {}
void snd_set_sfx_volume() {}
