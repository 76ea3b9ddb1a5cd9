// Rectangle copies between focus surfaces and between any two surfaces, and
// the drawing of memory images cut to the clip limits. Rectangles are
// right/bottom exclusive.
#pragma once
#include "platform/surface/surface.h"

struct t_clip_limits
{
    int left;   // first column inside
    int top;    // first row inside
    int right;  // exclusive
    int bottom; // exclusive
    int set;
};
extern t_clip_limits xvga_clip;

// Flag of the focus and surface copies: leave the source's key pixels out.
constexpr int BLIT_KEYED = 8;
// Flags of blit_mem_image.
constexpr int MEMIMG_CLIP = 1;       // clip memory images (surface images always are)
constexpr int MEMIMG_NO_HOTSPOT = 2; // draw at x, y as given
constexpr int MEMIMG_NO_KEY = 4;     // draw without the colour key

void set_clip_limits(int left, int top, int right, int bottom);

// A picture at x, y cut to the clip limits: skip_x and skip_y are the columns
// and rows cut away at its left and top. False when nothing is left of it.
struct t_clipped
{
    int x, y, width, height, skip_x, skip_y;
};
bool clip_to_limits(t_clipped& c);
void copy_focus_rect(int src_focus, int dst_focus, int x1, int y1, int x2, int y2, int flags);
void blit_focus_rect(int src_focus, int dst_focus, int sx1, int sy1, int sx2, int sy2, int dx1,
                     int dy1, int dx2, int dy2, int flags);
void blit_mem_image(int focus, int image, int x, int y, int flags);
void blt_surf_2_surf(plat::Surface* src, plat::Surface* dst, int sx1, int sy1, int sx2, int sy2,
                     int dx1, int dy1, int dx2, int dy2, int flags);
int blt_surf_2_surf_full(plat::Surface* src, plat::Surface* dst);
