/*
 * Turns 8, 16, 24 and 32-bit colours into pixels of the current screen format.
 * get_xvga_pixel_format reads the format from the screen surface and has a position, width and
 * shift derived for the colour channels, from which prepare, at and pack build a pixel. These
 * values sit in the global xvga_pixel_format, which set_masks_pixel_format can replace, so a
 * conversion follows the format stored last. convert_color returns the pixel and
 * write_converted_pixel stores it in memory; both end the process unless get_xvga_pixel_format has
 * run.
 */
#include "libraries/dxdraw/pformat.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/msg.h"
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/surface.h"

#include <cstring>

t_xvga_pixel_format xvga_pixel_format = {};
std::uint32_t xvga_transparent_color = 0;

namespace
{
// Position, width and shift of one channel from its mask. A zero mask is a
// channel of width 0 (its components shift out entirely).
void derive(int channel, std::uint32_t mask)
{
    int position = 0;
    int width = 0;
    if (mask)
    {
        // Mask 0xF800 gives position 11, width 5 and shift 3; mask 0x07E0 gives 5, 6 and 2. Only
        // the lowest unbroken run of set bits is counted.
        while (!(mask & (1u << position)))
            ++position;
        // The bound matters for a mask that reaches bit 31: 0xFF000000 stops at 24 + 8 = 32, and a
        // shift by 32 would be undefined.
        while (position + width < 32 && (mask & (1u << (position + width))))
            ++width;
    }
    xvga_pixel_format.positions[channel] = position;
    xvga_pixel_format.widths[channel] = width;
    xvga_pixel_format.shifts[channel] = 8 - width;
    xvga_pixel_format.masks[channel] = static_cast<int>(mask);
}

void derive_rgb(const plat::PixelFormat& f)
{
    derive(PF_RED, f.r_mask);
    derive(PF_GREEN, f.g_mask);
    derive(PF_BLUE, f.b_mask);
}

void check_read(int line)
{
    if (!xvga_pixel_format.read_flag)
        fatal_error(" %s(%d) : error please use get_xvga_pixel_format first\n", SRC_FILE, line);
}

int screen_depth()
{
    return static_cast<int>(xvga_pixel_format.pixel_format.bit_count);
}

// An 8-bit component through the colour curve and down to the channel's width.
std::uint32_t prepare(std::uint32_t c, int channel, bool curve)
{
    // The curve darkens the middle most and keeps the ends: 128 becomes 64, 255 becomes 254. It
    // must run on the full 8 bits, before the shift drops the low ones.
    if (curve) c = c * c / 256;
    const int shift = xvga_pixel_format.shifts[channel];
    return shift >= 8 ? 0 : c >> shift;
}

std::uint32_t at(std::uint32_t value, int channel)
{
    // Position 32 marks an absent alpha channel. Shifting a 32-bit value that far is undefined, so
    // the channel adds 0 instead.
    const int position = xvga_pixel_format.positions[channel];
    return position >= 32 ? 0 : value << position;
}

// Packs three prepared components; black that is not the transparent colour
// moves to red 1, so only the transparent colour becomes the key pixel 0.
std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, bool keep_off_key)
{
    // The test sees components already cut to channel width, so a very dark colour counts as black
    // too: in a 5:6:5 format, red 7 >> 3 is 0. With red at position 11 the result is 0x0800.
    if (keep_off_key && r == 0 && g == 0 && b == 0) r = 1;
    return at(r, PF_RED) + at(g, PF_GREEN) + at(b, PF_BLUE);
}

std::uint32_t convert_24(std::uint32_t color)
{
    // Red is the low byte of the colour. Without the curve, 0x0000FF in a 5:6:5 format with red on
    // top becomes 31 << 11 = 0xF800.
    const bool curve = xvga_pixel_format.color_curve != 0;
    return pack(prepare(color & 0xFF, PF_RED, curve), prepare((color >> 8) & 0xFF, PF_GREEN, curve),
                prepare((color >> 16) & 0xFF, PF_BLUE, curve), true);
}

void write_bytes(void* destination, std::uint32_t value, int count)
{
    // Copying bytes puts no alignment demand on the destination. On a little-endian machine the
    // first `count` bytes are the low ones of the value.
    std::memcpy(destination, &value, static_cast<size_t>(count));
}
} // namespace

void get_xvga_pixel_format()
{
    restore_surface(xvga_screen);
    plat::PixelFormat f;
    // A missing screen surface takes the same fatal path as a failed call.
    plat::HRESULT hr = xvga_screen ? xvga_screen->get_pixel_format(f) : plat::DDERR_INVALIDOBJECT;
    if (plat::failed(hr))
        fatal_error(" %s(%d) : unable to get pixelformat (%s).", SRC_FILE, __LINE__,
                    dd_error_name(hr));
    // Stored here because set_masks_pixel_format returns before storing a palettised format, and
    // screen_depth needs the bit count in that case too.
    xvga_pixel_format.pixel_format = f;
    xvga_pixel_format.read_flag = 1;
    if (f.flags & plat::DDPF_PALETTEINDEXED8)
    {
        xvga_pixel_format.conversion_mode = PIXCONV_NONE;
        return;
    }
    set_masks_pixel_format(f);
}

// Also changes the depth that later conversions see. It does not set read_flag, so it cannot stand
// in for get_xvga_pixel_format.
void set_masks_pixel_format(plat::PixelFormat format)
{
    if (format.flags & plat::DDPF_PALETTEINDEXED8) return;
    xvga_pixel_format.pixel_format = format;
    derive_rgb(format);
    if (!(format.flags & plat::DDPF_ALPHAPIXELS))
    {
        // Overwrites what an earlier format with alpha may have left; at then yields 0 for this
        // channel.
        xvga_pixel_format.positions[PF_ALPHA] = 32;
        xvga_pixel_format.widths[PF_ALPHA] = 0;
        xvga_pixel_format.shifts[PF_ALPHA] = 0;
        xvga_pixel_format.masks[PF_ALPHA] = 0;
        log_printf(" RGB: %d:%d:%d\n", xvga_pixel_format.widths[PF_RED],
                   xvga_pixel_format.widths[PF_GREEN], xvga_pixel_format.widths[PF_BLUE]);
        return;
    }
    derive(PF_ALPHA, format.a_mask);
    log_printf(" RGBA: %d:%d:%d:%d\n", xvga_pixel_format.widths[PF_RED],
               xvga_pixel_format.widths[PF_GREEN], xvga_pixel_format.widths[PF_BLUE],
               xvga_pixel_format.widths[PF_ALPHA]);
}

void set_pixel_conversion(int mode)
{
    xvga_pixel_format.conversion_mode = mode;
}
void set_color_curve(int on)
{
    xvga_pixel_format.color_curve = on;
}
void set_transparent_color(std::uint32_t color)
{
    xvga_transparent_color = color;
}

std::uint32_t convert_color(std::uint32_t color, int type)
{
    check_read(__LINE__);
    const int depth = screen_depth();
    const bool curve = xvga_pixel_format.color_curve != 0;
    switch (type)
    {
    case 8:
    {
        // On an 8-bit screen the index is the pixel.
        if (depth == 8) return color;
        // On a 16-bit screen only index 254 may pack to pixel 0; any other entry that comes out
        // black gets red 1.
        const plat::PaletteEntry& e = xvga_palette_entries[color & 0xFF];
        if (depth == 16)
            return pack(prepare(e.red, PF_RED, curve), prepare(e.green, PF_GREEN, curve),
                        prepare(e.blue, PF_BLUE, curve), (color & 0xFF) != 254);
        if (depth == 24)
            return static_cast<std::uint32_t>(e.red) << 16 |
                   static_cast<std::uint32_t>(e.green) << 8 | e.blue;
        return 0;
    }
    case 16:
        if (depth == 8) fatal_error("not yet supported\n");
        return (depth == 16 || depth == 24) ? color : 0;
    case 24:
    case 32:
    {
        if (depth == 8)
            fatal_error("%s (%d): Translation from 24 bits to 8 bit palettized not supported.\n",
                        SRC_FILE, __LINE__);
        if (depth != 16 && depth != 24) return color;
        // The top byte is ignored, so a 32-bit colour matches whatever its alpha. Returning here
        // also keeps alpha from being added to the key pixel 0.
        if ((color & 0xFFFFFF) == (xvga_transparent_color & 0xFFFFFF)) return 0;
        std::uint32_t pixel = convert_24(color);
        if (type == 32)
        {
            // A 4-bit alpha at position 12 has shift 4, so alpha 0xFF adds 0xF << 12 = 0xF000. A
            // channel of width 0 has shift 8 and adds nothing.
            const int shift = xvga_pixel_format.shifts[PF_ALPHA];
            pixel += at((color >> 24) >> (shift >= 8 ? 8 : shift), PF_ALPHA);
        }
        return pixel;
    }
    default:
        return 0;
    }
}

void write_converted_pixel(std::uint32_t color, int type, void* destination)
{
    check_read(__LINE__);
    const int depth = screen_depth();
    auto* out = static_cast<std::uint8_t*>(destination);
    switch (type)
    {
    case 8:
    {
        // Unlike convert_color, this path applies no colour curve and leaves black as pixel 0 on a
        // 16-bit screen.
        const plat::PaletteEntry& e = xvga_palette_entries[color & 0xFF];
        if (depth == 8)
            out[0] = static_cast<std::uint8_t>(color);
        else if (depth == 16)
            write_bytes(out,
                        pack(prepare(e.red, PF_RED, false), prepare(e.green, PF_GREEN, false),
                             prepare(e.blue, PF_BLUE, false), false),
                        2);
        else if (depth == 24)
        {
            // Blue goes first in memory, the same order as the low three bytes of convert_color's
            // 24-bit result.
            out[0] = e.blue;
            out[1] = e.green;
            out[2] = e.red;
        }
        return;
    }
    case 16:
        if (depth == 8) fatal_error("not yet supported\n");
        if (depth == 16)
            write_bytes(out, color, 2);
        else if (depth == 24)
            for (int c = 0; c < 3; ++c)
            {
                // Counting down from PF_BLUE relies on the three channel indexes being
                // consecutive.
                const int ch = PF_BLUE - c; // blue, green, red
                const std::uint32_t mask = static_cast<std::uint32_t>(xvga_pixel_format.masks[ch]);
                const int pos = xvga_pixel_format.positions[ch];
                out[c] = static_cast<std::uint8_t>(((color & mask) >> pos)
                                                   << xvga_pixel_format.shifts[ch]);
            }
        return;
    case 24:
        if (depth == 16)
        {
            // Going through convert_color applies the colour curve and the transparent colour here
            // as well.
            write_bytes(out, convert_color(color, 24), 2);
            return;
        }
        fatal_error("%s (%d): Translation from 24 bits to %d bits not supported.\n", SRC_FILE,
                    __LINE__, depth);
    default:
        return;
    }
}

int conversion_pixel_bytes()
{
    switch (xvga_pixel_format.conversion_mode)
    {
    case PIXCONV_8_TO_16:
    case PIXCONV_24_TO_16:
        return 2;
    case PIXCONV_8_TO_24:
        return 3;
    // Covers PIXCONV_NONE, where one-byte palette indexes are stored as they are.
    default:
        return 1;
    }
}

void check_conversion_fits(const plat::PixelFormat& target)
{
    const int bytes = plat::bytes_per_pixel(target);
    // Only a pixel that is too wide is refused, as it would overrun its place: 3 bytes on a 16-bit
    // surface end the process, 2 bytes on a 24-bit one pass.
    if (conversion_pixel_bytes() > bytes)
        fatal_error(" %s(%d) : pixel conversion %d does not fit a %d-bit surface\n", SRC_FILE,
                    __LINE__, xvga_pixel_format.conversion_mode, bytes * 8);
}

std::uint32_t get_xvga_key_pixel()
{
    // The key has to be produced the same way as the stored pixels, or it would not match them:
    // the bare index without conversion, otherwise the converted colour.
    switch (xvga_pixel_format.conversion_mode)
    {
    case PIXCONV_NONE:
        return static_cast<std::uint32_t>(xvga_key_index);
    case PIXCONV_24_TO_16:
        // On a 16-bit screen this gives 0, because the colour matches itself in convert_color's
        // transparency test.
        return convert_color(xvga_transparent_color, 24);
    default:
        return convert_color(static_cast<std::uint32_t>(xvga_key_index), 8);
    }
}
