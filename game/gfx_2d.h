// The 2D display layer: the layout of the head-up display items, the HUD
// sprite animations, and the drawing of texts, sprite frames and the wait
// screen at layout items on a focus surface.
#pragma once
#include "game/gfx_asci.h"
#include "platform/surface/surface.h"

constexpr int LAYOUT_SET_COUNT = 2; // 0: the 8-bit screens, 1: the others
constexpr int LAYOUT_ITEM_COUNT = 84;
constexpr int WAIT_SCREEN_COUNT = 30;

struct t_layout_item
{
    int anim; // index into xvga_anims, -1 for a text-only item
    int x;
    int y;
};
extern t_layout_item g_display_layout[LAYOUT_SET_COUNT][LAYOUT_ITEM_COUNT];

// The set whose animations the display draws: the 8-bit pictures, or the
// pictures of the deeper screens.
int layout_picture_set();
// The set whose positions it draws at: the 320 x 200 positions on a screen of
// that size, whatever its depth, and on the 8-bit 640 x 480 screen (whose
// pictures sit in its right half); the 640 x 480 positions otherwise.
int layout_position_set();

// 0, or the HUD set's load failure (2000).
int init_2d_graphics();
void exit_2d_graphics();
void draw_2d_display();

plat::Surface* get_focus_surface(int focus);
void draw_wait_screen(int focus, int index);
int get_anim_frame_image(const char* file, int line, int anim, int frame);
void draw_2d_text(int focus, int item, t_ascii_set* font, int centred, int dx, int dy,
                  const char* format, ...) __attribute__((format(printf, 7, 8)));
void draw_2d_item(int focus, int item, int frame, int keep_hot_spot, int dx, int dy);
