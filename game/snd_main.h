// The game's sound front end.
#pragma once

int snd_play_static_sample(const char* name, int loop);
void snd_update_listener();
void ExitSndFxEngine();
void InitSndFxEngine();
void snd_set_sfx_volume();
