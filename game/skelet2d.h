// The start-up skeleton: the start-up settings read from "varno.ini", setters
// that refuse changes once the system library runs, and the start and stop of
// the system library in the game's order.
#pragma once
#include "platform/surface/display.h"

struct t_skelet2d_settings
{
    int screen_mode; // 0..5
    char program_name[32];
    char index_filename[17];
    char image_filename[16];
    int mouse_type;
    int sound_on;
    int sound_buffers;
    char palette_low[16];
    char palette_high[16];
    int show_palette;
    int locked; // 1 after skelet2d_init
    int render_focus;
    int music_volume;
    int sfx_volume;
    int police_volume;
    int debug;
    int d3d_driver_index;
    plat::Guid driver_guid;
    char driver_name[200];
};
extern t_skelet2d_settings g_skelet2d_settings;

void skelet2d_load_settings(const char* ini_file);

void skelet2d_set_resolution(int mode);
void skelet2d_set_program_name(const char* name);
void skelet2d_set_image_filename(const char* name);
void skelet2d_set_mouse_type(int type);
void skelet2d_set_sound(int on);
void skelet2d_set_sound_buffers(int count);
void skelet2d_set_palette_filename(const char* low, const char* high);
void skelet2d_set_show_palette(int on);
void skelet2d_set_debug(int on);
void skelet2d_set_renderfocus(int focus);
void skelet2d_set_music_volume(int volume);
void skelet2d_set_sfx_volume(int volume);
void skelet2d_set_police_volume(int volume);

int skelet2d_get_resolution();
int skelet2d_get_mouse_type();
int skelet2d_get_sound();
int skelet2d_get_sound_buffers();
int skelet2d_get_music_volume();
int skelet2d_get_sfx_volume();
int skelet2d_get_police_volume();
int skelet2d_get_show_palette();
int skelet2d_get_debug();
int skelet2d_get_renderfocus();

int skelet_set_resolutie(); // 1 for the 16-bit modes
void skelet2d_init_2d_lib(void* instance, int show_command);
void skelet2d_init(void* instance, int show_command);
void skelet2d_exit();
void load_skeleton_palette();
