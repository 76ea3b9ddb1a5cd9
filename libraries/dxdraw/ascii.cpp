/*
 * Draws text in two separate ways. Ascii_printf formats into a buffer, ascii_draw_text walks the
 * bytes and moves the global pen, and ascii_draw_char clips each glyph and blits it to the focus
 * surface. These need a loaded current_ascii_set, and spacing comes from the shared
 * current_char_spacing and current_line_spacing. Focus_printf uses neither font set nor pen: it
 * fills a box and has the platform draw the text on it.
 */
#include "libraries/dxdraw/ascii.h"
#include "libraries/dxdraw/clipblit.h"
#include "libraries/dxdraw/font.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/surface.h"
#include "platform/surface/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

int ascii_pen_x = 0;
int ascii_pen_y = 0;
int ascii_even_x = 1;

namespace
{
// Longer formatted text is cut to 399 characters plus the terminator by vsnprintf.
constexpr int TEXT_BUFFER = 400;

// The current set, which must hold its characters: a set whose file failed
// to load has none to draw.
t_ascii_set& current_set()
{
    if (!current_ascii_set)
        fatal_error(" %s(%d) : current ascii set not defined\n", SRC_FILE, __LINE__);
    if (!current_ascii_set->chars)
        fatal_error(" %s(%d) : ascii set %s is not loaded\n", SRC_FILE, __LINE__,
                    current_ascii_set->file_name);
    return *current_ascii_set;
}

// The focus must be 0 to 2, as it indexes the names directly.
const char* screen_name(int focus)
{
    static const char* const names[] = {"screen", "back screen", "buffer screen"};
    return names[focus];
}

// The screen pixel of a 24-bit colour (0x00BBGGRR); on an 8-bit screen the
// nearest palette entry, as a device context picks it.
std::uint32_t text_pixel(std::uint32_t rgb)
{
    if (xvga_bpp != 8) return convert_color(rgb, 24);
    const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    // The starting distance is above the largest possible one, 3 * 255 * 255 = 195075, so entry 0
    // is always taken first; among equally near entries the lowest index wins.
    int best = 0, best_d = 1 << 30;
    for (int i = 0; i < 256; ++i)
    {
        const plat::PaletteEntry& e = xvga_palette_entries[i];
        const int d =
            (e.red - r) * (e.red - r) + (e.green - g) * (e.green - g) + (e.blue - b) * (e.blue - b);
        if (d < best_d)
        {
            best = i;
            best_d = d;
        }
    }
    return static_cast<std::uint32_t>(best);
}
} // namespace

void set_ascii_even_x(int on)
{
    ascii_even_x = on;
}

void ascii_draw_char(int focus, int code, int x, int y)
{
    t_ascii_set& set = current_set();
    if (code < 0 || code >= set.char_count)
        fatal_error(" %s(%d) : illegal character index %d (max=%d)\n", SRC_FILE, __LINE__, code,
                    set.char_count);
    const t_ascii_char& c = set.chars[code];
    if (c.kind != ASCII_CHAR_SURFACE) return;
    // Starts as the whole glyph with nothing skipped; after clipping, the skip values say where in
    // the glyph the visible part begins.
    t_clipped part{x, y, c.glyph->width, c.glyph->height, 0, 0};
    if (!clip_to_limits(part)) return;
    // Clears the lowest bit, so x = 101 draws at 100. Only the target moves: the glyph part and
    // the text pen stay as they were.
    if (ascii_even_x) part.x &= ~1;
    plat::Surface* glyph = c.glyph->surface;
    if (glyph->is_lost() == plat::DDERR_SURFACELOST)
    {
        log_printf(" %s(%d) : had to restore %d\n", SRC_FILE, __LINE__, code);
        glyph->restore();
    }
    // A focus out of range, or one without a surface, draws nothing here, whereas focus_printf
    // treats a bad focus as fatal.
    plat::Surface* target = focus >= 0 && focus < FOCUS_COUNT ? focus_surface(focus) : nullptr;
    if (!target) return;
    restore_surface(target);
    const plat::Rect src{part.skip_x, part.skip_y, part.skip_x + part.width,
                         part.skip_y + part.height};
    const plat::Rect dst{part.x, part.y, part.x + part.width, part.y + part.height};
    // Both rectangles have the clipped size, so the glyph is never stretched; the source colour
    // key leaves the background visible around it.
    const plat::HRESULT hr = target->blt(&dst, glyph, &src, plat::DDBLT_KEYSRC | plat::DDBLT_WAIT);
    if (plat::failed(hr))
        fatal_error(" %s(%d) : set mem image (%d) to %s blitting error (%d,%d) , (%d,%d) , (%d,%d) "
                    "(%d,%d) (%s).",
                    SRC_FILE, __LINE__, code, screen_name(focus), part.x, part.y, part.width,
                    part.height, part.skip_x, part.skip_y, c.glyph->width, c.glyph->height,
                    dd_error_name(hr));
}

void ascii_draw_text(int focus, int x, int y, const char* text)
{
    t_ascii_set& set = current_set();
    ascii_pen_x = x;
    ascii_pen_y = y;
    // Bytes are read as unsigned so that characters from 0x80 up do not become negative indexes.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    {
        const int code = *p;
        const t_ascii_glyph& g = *set.chars[code].glyph;
        if (code == '\n')
        {
            // The newline's own glyph gives the line height: pen y 10, spacing 2 and height 16
            // lead to 28. If that is at or below the screen's bottom, drawing ends with the pen
            // still on the old line.
            const int next = ascii_pen_y + current_line_spacing + g.height;
            if (next >= xvga_yres) return;
            ascii_pen_y = next;
            // A new line starts at the left screen edge, not at the x the caller passed.
            ascii_pen_x = 0;
            continue;
        }
        // Tabs and characters without a surface draw nothing but still advance the pen by their
        // glyph's width.
        if (code != '\t' && set.chars[code].kind == ASCII_CHAR_SURFACE)
            ascii_draw_char(focus, code, ascii_pen_x, ascii_pen_y);
        ascii_pen_x += g.width + current_char_spacing;
        // Past the right edge the whole call ends, so lines after a later newline are not drawn
        // either.
        if (ascii_pen_x > xvga_xres) return;
    }
}

void ascii_printf(int focus, int x, int y, const char* format, ...)
{
    char text[TEXT_BUFFER];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ascii_draw_text(focus, x, y, text);
}

// Spacing is counted between characters only: three glyphs 8 wide with spacing 1 give 24 + 2 = 26.
// A newline counts as one more glyph, so the result is meant for a single line. Empty text returns
// 0 before the font set is needed.
int ascii_text_width(const char* text)
{
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0) return 0;
    const t_ascii_set& set = current_set();
    int width = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        width += set.chars[*p].glyph->width;
    return width + (length - 1) * current_char_spacing;
}

int focus_printf(int focus, int x, int y, const char* format, ...)
{
    char text[TEXT_BUFFER];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (focus < 0 || focus >= FOCUS_COUNT)
        fatal_error(" %s(%d) : unidentified focus error.\n", SRC_FILE, __LINE__);
    plat::Surface* target = focus_surface(focus);
    if (!target) return 10001;
    restore_surface(target);
    // Yellow text on the opaque blue background of a device context.
    int lines = 1, longest = 0, current = 0;
    // Finds the box size in characters: "ab", a newline and "cde" give 2 lines and a longest line
    // of 3.
    for (const char* p = text; *p; ++p)
        if (*p == '\n')
        {
            ++lines;
            current = 0;
        }
        else
            longest = std::max(longest, ++current);
    plat::Rect box{std::max(x, 0), std::max(y, 0),
                   std::min(x + longest * plat::TEXT_CHAR_WIDTH, target->width()),
                   std::min(y + lines * plat::TEXT_CHAR_HEIGHT, target->height())};
    // Text wholly off the surface gives a box with its edges crossed, for example left 700 and
    // right 640, and the fill is skipped.
    if (box.left < box.right && box.top < box.bottom)
    {
        plat::BltFx fx;
        fx.fill_color = text_pixel(0x00FF0000); // blue
        target->blt(&box, nullptr, nullptr, plat::DDBLT_COLORFILL | plat::DDBLT_WAIT, &fx);
    }
    // The text takes the caller's x and y, not the clamped box corner, so it is not shifted when
    // the box is cut at the left or top.
    plat::draw_text(target, x, y, text, text_pixel(0x0000FFFF)); // yellow
    return 0;
}
