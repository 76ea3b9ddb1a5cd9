// Bitmap fonts (".fnt"): every character a small image with the library's
// colour key in its own surface. A font is loaded into a record the caller
// owns (an ascii set); one set is current at a time.
#pragma once
#include "platform/surface/surface.h"

struct t_ascii_glyph
{
    plat::Surface* surface;
    int width;
    int height;
};

// Character kinds.
constexpr int ASCII_CHAR_UNAVAILABLE = 0; // no pixels
constexpr int ASCII_CHAR_SURFACE = 1;     // the glyph has its own surface
constexpr int ASCII_CHAR_MEM_IMAGE = 2;   // the glyph is a mem image

struct t_ascii_char
{
    t_ascii_glyph* glyph;
    int mem_image;
    int kind;
};

constexpr int ASCII_CHAR_COUNT = 256;
constexpr int ASCII_SET_KIND = 3;
constexpr int ASCII_SET_LOADED = 1111;

struct t_ascii_set
{
    char file_name[100]; // filled by the caller
    int char_count;      // 256 after loading
    t_ascii_char* chars;
    int kind;      // 3 after loading
    int header[4]; // the four values after the character directory; not used here
    int largest_width;
    int largest_height;
    int char_spacing; // pixels after every character
    int line_spacing; // pixels added to every line advance
    int loaded;       // 1111 once loaded
};

extern t_ascii_set* current_ascii_set;
extern int current_ascii_flag;
extern int current_char_spacing;
extern int current_line_spacing;

// 0; 1000 when the file does not open or holds no character; 1001 on a read
// error; 2000 when memory runs out. The previously current set stays current.
int Load_new_ascii_set(t_ascii_set* set);
void select_ascii_set(t_ascii_set* set);
t_ascii_set* get_current_ascii_set();
void set_ascii_spacing(int char_spacing, int line_spacing);
void* lock_ascii_char(int code, int* pitch);
void unlock_ascii_char(int code, void* memory);
