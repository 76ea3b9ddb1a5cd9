// Sound output: the sound modes, the table of sample slots addressed by WAV
// file name, and per-slot volume, pan and frequency. The sound library reads
// the slot table directly.
#pragma once
#include "platform/audio/mixer.h"

constexpr int SOUND_FLAG_LOOP = 1;
constexpr int SOUND_FLAG_KEEP = 4;
constexpr int SOUND_NAME_SIZE = 40;     // 39 characters and the terminator
constexpr int SOUND_AGE_KEPT = 1000000; // a kept sample is evicted last
constexpr int SOUND_MODE_COUNT = 14;
constexpr int SOUND_DRIVER_MAX = 20;
constexpr int SOUND_ERR_NO_SOUND = 11001; // no sound object or cooperative level
constexpr int SOUND_ERR_FORMAT = 11002;   // primary format refused
constexpr int SOUND_ERR_FILE_MISSING = 1000;
constexpr int SOUND_ERR_FILE_READ = 1001;

struct t_sound_slot
{
    char name[SOUND_NAME_SIZE];
    plat::SoundBuffer* buffer;
    void* buffer_3d; // always empty: every slot is a plain buffer
    int in_use;
    int type;
    int age;
    int data_length;
    int user_value;
};

struct t_sound_mode
{
    int rate;
    int bits;
    int stereo;
    int align;
};

struct t_sound_driver
{
    unsigned char guid[16];
    char description[100];
    char module[100];
};

extern const t_sound_mode sound_modes[SOUND_MODE_COUNT];
extern t_sound_slot* xvga_sound;
extern int xvga_sound_count;
extern int xvga_sound_initialised;

int init_xvga_sound(int count);
void exit_xvga_sound();

int play_sound(const char* name, int volume, int flags);
int load_sound(const char* name, int flags);
int stop_sound(int slot);
int release_sound(int slot);
int sound_is_playing(int slot);

int set_sound_volume(int slot, int volume);
int set_sound_pan(int slot, int pan);
int set_sound_frequency(int slot, int hz);
int get_sound_frequency(int slot);
int set_sound_user_value(int slot, int value);
int get_sound_user_value(int slot);

// The fixed text of a sound call's result.
const char* ds_error_name(plat::SoundResult result);
