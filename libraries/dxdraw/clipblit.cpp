/*
 * Copies picture rectangles with DirectDraw-style blits after cutting away what lies outside.
 * Copies between focus surfaces are cut to the screen size, copies between two given surfaces to
 * the sizes those surfaces report, and mem images to the limits kept in xvga_clip. When a start is
 * cut, the start of the other rectangle moves with it, so the remaining pixels keep their place.
 * set_clip_limits has to run before a draw that clips a mem image, because clip_to_limits is fatal
 * without limits. Empty results return quietly, while a failed blit is mostly fatal.
 */
#include "libraries/dxdraw/clipblit.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/sprite.h"
#include "libraries/dxdraw/surface.h"

t_clip_limits xvga_clip = {};

// The right and bottom limits are exclusive and may equal the screen size. Equal left and right
// (or top and bottom) are accepted and give an empty area, in which clip_to_limits finds nothing
// to draw.
void set_clip_limits(int left, int top, int right, int bottom)
{
    if (left < 0 || left > right)
        fatal_error(" %s(%d) : illegal clipping limit top x.", SRC_FILE, __LINE__);
    if (top < 0 || top > bottom)
        fatal_error(" %s(%d) : illegal clipping limit top y.", SRC_FILE, __LINE__);
    if (right > xvga_xres)
        fatal_error(" %s(%d) : illegal clipping limit bottom x.", SRC_FILE, __LINE__);
    if (bottom > xvga_yres)
        fatal_error(" %s(%d) : illegal clipping limit bottom y.", SRC_FILE, __LINE__);
    // The final 1 marks the limits as set, which clip_to_limits tests before it uses them.
    xvga_clip = {left, top, right, bottom, 1};
}

namespace
{
std::uint32_t blt_flags(int flags)
{
    return plat::DDBLT_WAIT | ((flags & BLIT_KEYED) ? plat::DDBLT_KEYSRC : 0);
}

// A start before 0 moves to 0, and the other rectangle's start moves by as
// much (scaled between the two sizes), so that the copy is cut, not stretched.
void clip_start(int& a1, int a2, int& b1, int b2)
{
    if (a1 >= 0) return;
    const int cut = -a1;
    // Example: a from -10 to 90 and b from 0 to 50 give a cut of 10, so b1 moves by 10 * 50 / 100
    // = 5. The product is formed in long long so that large coordinates cannot overflow it, and
    // the test keeps the divisor above zero.
    if (a2 > a1) b1 += static_cast<int>(static_cast<long long>(cut) * (b2 - b1) / (a2 - a1));
    a1 = 0;
}

// Steps 1 and 2 of the focus copies: false when nothing is to be copied.
bool clamp_to_screen(int& x1, int& y1, int& x2, int& y2)
{
    // A rectangle that only touches an edge passes this test. With x1 equal to xvga_xres, x2 is
    // then cut to the same value and the last line finds the width empty.
    if (x2 < 0 || x1 > xvga_xres || y2 < 0 || y1 > xvga_yres) return false;
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 > xvga_xres) x2 = xvga_xres;
    if (y2 > xvga_yres) y2 = xvga_yres;
    return x1 < x2 && y1 < y2;
}

// Takes the caller's line number so that the message names the copy that asked. A missing
// destination is fatal here, whereas the callers quietly skip a missing source.
plat::Surface* destination_focus(int focus, int line)
{
    plat::Surface* s = focus_surface(focus);
    if (!s) fatal_error(" %s(%d) : unidentified focus error (%d).\n", SRC_FILE, line, focus);
    return s;
}

void blit(plat::Surface* src, plat::Surface* dst, const plat::Rect& s, const plat::Rect& d,
          int flags, int line)
{
    // Both surfaces are restored before the copy, because DirectDraw refuses to blit from or to a
    // lost surface.
    restore_surface(src);
    restore_surface(dst);
    plat::HRESULT hr = dst->blt(&d, src, &s, blt_flags(flags));
    if (plat::failed(hr))
        fatal_error(" %s(%d) : blitting error (%s).", SRC_FILE, line, dd_error_name(hr));
}
} // namespace

// One rectangle serves as source and destination, so a single clamp cuts both and nothing is
// scaled. Copying a focus onto itself does nothing.
void copy_focus_rect(int src_focus, int dst_focus, int x1, int y1, int x2, int y2, int flags)
{
    if (src_focus == dst_focus || !clamp_to_screen(x1, y1, x2, y2)) return;
    plat::Surface* dst = destination_focus(dst_focus, __LINE__);
    plat::Surface* src = focus_surface(src_focus);
    if (!src) return;
    const plat::Rect r{x1, y1, x2, y2};
    blit(src, dst, r, r, flags, __LINE__);
}

void blit_focus_rect(int src_focus, int dst_focus, int sx1, int sy1, int sx2, int sy2, int dx1,
                     int dy1, int dx2, int dy2, int flags)
{
    // Once this test has passed, sx2 and sy2 are at least 0, so a negative start is smaller than
    // its end and clip_start can scale the cut.
    if (sx2 < 0 || sx1 > xvga_xres || sy2 < 0 || sy1 > xvga_yres) return;
    // These calls must come before clamp_to_screen, which would set a negative start to 0 without
    // moving the destination. Example: source columns -20 to 80 drawn to 0 to 200 become 0 to 80
    // drawn to 40 to 200, still at double size.
    clip_start(sx1, sx2, dx1, dx2);
    clip_start(sy1, sy2, dy1, dy2);
    if (!clamp_to_screen(sx1, sy1, sx2, sy2)) return;
    plat::Surface* src = focus_surface(src_focus);
    if (!src) return;
    plat::Surface* dst = destination_focus(dst_focus, __LINE__);
    blit(src, dst, plat::Rect{sx1, sy1, sx2, sy2}, plat::Rect{dx1, dy1, dx2, dy2}, flags, __LINE__);
}

namespace
{
void surface_size(plat::Surface* s, int& w, int& h, const char* which, int line)
{
    plat::SurfaceDesc d;
    // A null surface is turned into an error code, so it ends in the same fatal message as a
    // failed query.
    plat::HRESULT hr = s ? s->get_surface_desc(d) : plat::DDERR_INVALIDOBJECT;
    if (plat::failed(hr))
        fatal_error(" %s(%d) : DDError: blt_surf_2_surf : getting %s surface desc (%s).", SRC_FILE,
                    line, which, dd_error_name(hr));
    w = d.width;
    h = d.height;
}
} // namespace

void blt_surf_2_surf(plat::Surface* src, plat::Surface* dst, int sx1, int sy1, int sx2, int sy2,
                     int dx1, int dy1, int dx2, int dy2, int flags)
{
    int sw, sh, dw, dh;
    surface_size(src, sw, sh, "source", __LINE__);
    surface_size(dst, dw, dh, "dest", __LINE__);
    // Each rectangle's negative start also moves the other's, first for the source and then for
    // the destination. Example: source -10 to 90 onto destination -20 to 80 becomes 0 to 90 onto
    // -10 to 80, and then 10 to 90 onto 0 to 80.
    clip_start(sx1, sx2, dx1, dx2);
    clip_start(sy1, sy2, dy1, dy2);
    clip_start(dx1, dx2, sx1, sx2);
    clip_start(dy1, dy2, sy1, sy2);
    if (sx2 <= 0 || sy2 <= 0 || sx1 > sw || sy1 > sh || dx2 <= 0 || dy2 <= 0 || dx1 > dw ||
        dy1 > dh)
        return;
    if (sx2 > sw) sx2 = sw;
    if (sy2 > sh) sy2 = sh;
    if (dx2 > dw) dx2 = dw;
    if (dy2 > dh) dy2 = dh;
    // Cutting the ends can leave a rectangle empty, for instance when sx1 equals the source width,
    // and such a rectangle never reaches blt.
    if (sx1 >= sx2 || sy1 >= sy2 || dx1 >= dx2 || dy1 >= dy2) return;
    const plat::Rect s{sx1, sy1, sx2, sy2}, d{dx1, dy1, dx2, dy2};
    plat::HRESULT hr = dst->blt(&d, src, &s, blt_flags(flags));
    if (plat::failed(hr))
        fatal_error(" %s(%d) : blt_surf_2_surf blitting error (%s).", SRC_FILE, __LINE__,
                    dd_error_name(hr));
}

// Stretches the whole source over the whole destination when the sizes differ, without a colour
// key. A failed blit is returned as 0, but a surface whose size cannot be read is still fatal.
int blt_surf_2_surf_full(plat::Surface* src, plat::Surface* dst)
{
    int sw, sh, dw, dh;
    surface_size(src, sw, sh, "source", __LINE__);
    surface_size(dst, dw, dh, "dest", __LINE__);
    const plat::Rect s{0, 0, sw, sh}, d{0, 0, dw, dh};
    return plat::succeeded(dst->blt(&d, src, &s, plat::DDBLT_WAIT)) ? 1 : 0;
}

namespace
{
// The part of an image inside the clip limits: position, size and the
// columns and rows skipped at the left and top. False when nothing is left.
} // namespace

// Works in place and writes the skips only where something is cut, so the caller must pass them in
// as 0. Example: with a left limit of 100, a picture at x 90 and 50 wide becomes x 100, width 40,
// skip_x 10. After false the fields may be partly changed.
bool clip_to_limits(t_clipped& c)
{
    if (!xvga_clip.set) fatal_error(" %s(%d) : no clipping limit set\n", SRC_FILE, __LINE__);
    if (c.x + c.width < xvga_clip.left || c.x > xvga_clip.right || c.y + c.height < xvga_clip.top ||
        c.y > xvga_clip.bottom)
        return false;
    if (c.y < xvga_clip.top)
    {
        c.skip_y = xvga_clip.top - c.y;
        c.height -= c.skip_y;
        c.y = xvga_clip.top;
    }
    // Follows the cut at the top because the remaining height is measured from the moved y.
    if (c.y + c.height > xvga_clip.bottom) c.height = xvga_clip.bottom - c.y;
    if (c.height < 1) return false;
    if (c.x < xvga_clip.left)
    {
        c.skip_x = xvga_clip.left - c.x;
        c.width -= c.skip_x;
        c.x = xvga_clip.left;
    }
    if (c.x + c.width > xvga_clip.right) c.width = xvga_clip.right - c.x;
    return c.width >= 1;
}

namespace
{

// Indexed by the focus number: screen, back screen, buffer screen. The texts must take the same
// arguments in the same order, since one call serves them all.
const char* k_blit_texts[FOCUS_COUNT] = {
    " %s(%d) : set mem image (%d) to screen blitting error (%d,%d) , (%d,%d) , (%d,%d) (%d,%d) "
    "(%s).",
    " %s(%d) : set mem image (%d) to back screen blitting error (%d,%d) , (%d,%d) , (%d,%d) "
    "(%d,%d) (%s).",
    " %s(%d) : set mem image (%d) to buffer screen blitting error (%d,%d) , (%d,%d) , (%d,%d) "
    "(%d,%d) (%s).",
};

void blit_surface_image(int focus, int image, const t_mem_image& m, const t_clipped& c, int flags)
{
    if (plat::failed(m.surface->is_lost()))
    {
        log_printf(" %s(%d) : had to restore %d\n", SRC_FILE, __LINE__, image);
        m.surface->restore();
    }
    plat::Surface* dst = focus_surface(focus);
    if (!dst) return;
    restore_surface(dst);
    // Source and destination have the same size, so the picture is never scaled. The source starts
    // after the skipped columns and rows.
    const plat::Rect s{c.skip_x, c.skip_y, c.skip_x + c.width, c.skip_y + c.height};
    const plat::Rect d{c.x, c.y, c.x + c.width, c.y + c.height};
    // The colour key is on unless the flag turns it off, the reverse of BLIT_KEYED in the surface
    // copies.
    const std::uint32_t how = plat::DDBLT_WAIT | ((flags & MEMIMG_NO_KEY) ? 0 : plat::DDBLT_KEYSRC);
    plat::HRESULT hr = dst->blt(&d, m.surface, &s, how);
    if (plat::failed(hr))
        fatal_error(k_blit_texts[focus], SRC_FILE, __LINE__, image, c.x, c.y, c.width, c.height,
                    c.skip_x, c.skip_y, m.mem_xsize, m.mem_ysize, dd_error_name(hr));
}
} // namespace

void blit_mem_image(int focus, int image, int x, int y, int flags)
{
    if (image < 0 || image >= maxmemimages)
        fatal_error(" %s(%d) : illegal array index %d\n", SRC_FILE, __LINE__, image);
    const t_mem_image& m = mem_image[image];
    if (!m.allocated)
        fatal_error(" %s(%d) : blt with unallocated mem image %d\n", SRC_FILE, __LINE__, image);
    if (!(flags & MEMIMG_NO_HOTSPOT))
    {
        // Puts the hotspot, not the corner, on the given point: with hot_x 8 and x 100 the left
        // edge is at 92.
        x -= m.hot_x;
        y -= m.hot_y;
    }
    t_clipped c{x, y, m.mem_xsize, m.mem_ysize, 0, 0};
    const bool surface_image = m.alloc_type == MEMIMG_SURFACE_IMAGE;
    // Without MEMIMG_CLIP a memory image keeps its full size and zero skips, and needs no limits
    // to have been set.
    if ((surface_image || (flags & MEMIMG_CLIP)) && !clip_to_limits(c)) return;
    if (surface_image)
    {
        blit_surface_image(focus, image, m, c, flags);
        return;
    }
    // Memory images go to a hook that draws nothing, as they always did.
    void* memory = lock_focus(focus);
    if (!memory) return;
    // One byte per pixel: with 64 columns, skip_y 2 and skip_x 5 the first byte used is 2 * 64 + 5
    // = 133.
    const auto* source =
        static_cast<const unsigned char*>(m.pixels) + c.skip_y * m.mem_xsize + c.skip_x;
    // The width difference is what remains to be stepped over at the end of each source row to
    // reach the next one.
    xvga_debug_hook(memory, source, c.x, c.y, c.width, c.height, m.mem_xsize - c.width,
                    xvga_focus_pitch[focus]);
    unlock_focus(focus, memory);
}
