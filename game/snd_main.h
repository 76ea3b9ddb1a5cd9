// The game's sound front end: the program's one sound engine, a static
// source for every sound type so that any sample starts by its type name,
// the music, the listener and the group volumes of effects and music.
#pragma once
#include "sound_lib/csndeng.h"

struct t_static_sound
{
    char name[64];
    int source;
};

extern CSndEngine g_snd_engine;
// One entry per sound type, in type order; entry i's source is source i.
extern t_static_sound* g_static_sounds;
extern int g_static_sound_count;

void InitSndFxEngine();
void ExitSndFxEngine();
void snd_start_music();
void snd_stop_music();
void snd_set_sfx_volume();
void snd_set_music_volume();
// The table index of exactly that name (letter case counts), or -1.
int snd_find_static_source(const char* name);
// Non-zero when playing; 0 at once while sound is off.
int snd_play_static_sample(const char* name, int loop);
// Once a frame, after the cameras: the listener follows the active camera.
void snd_update_listener();
// Gives a main object a sound source of its own; a null name changes nothing.
void snd_set_object_sound(int object, const char* name);
// Places the object's own source at the object; non-zero when playing.
int snd_play_object_sound(int object, int loop);
// Places another source (speech at a car) at the object.
void snd_update_object_sound(int object, int source, int loop);
