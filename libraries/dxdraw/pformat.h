// The screen's pixel format, colour conversion from the stored forms (palette
// indexes, 16-bit pixels, 24/32-bit colours) to screen pixels, and the key
// pixel: only the transparent colour becomes pixel 0.
#pragma once
#include "platform/surface/format.h"

#include <cstdint>

// Channel indexes of the width, mask, shift and position tables.
constexpr int PF_RED = 0;
constexpr int PF_GREEN = 1;
constexpr int PF_BLUE = 2;
constexpr int PF_ALPHA = 3;

struct t_xvga_pixel_format
{
    plat::PixelFormat pixel_format;
    int read_flag; // 1 once get_xvga_pixel_format has run
    int widths[4]; // bits per channel
    int masks[4];
    int shifts[4];       // 8 - width
    int positions[4];    // lowest bit of the channel
    int conversion_mode; // PIXCONV_*
    int color_curve;     // 0 or 1
};
extern t_xvga_pixel_format xvga_pixel_format;

// Pixel conversion modes: how image data is converted while loading.
constexpr int PIXCONV_NONE = 0; // 8-bit screen: indexes as they are
constexpr int PIXCONV_8_TO_16 = 1;
constexpr int PIXCONV_8_TO_24 = 2;
constexpr int PIXCONV_24_TO_16 = 4;

// The transparent colour, 0x00BBGGRR (0 until set).
extern std::uint32_t xvga_transparent_color;

void get_xvga_pixel_format();
void set_masks_pixel_format(plat::PixelFormat format);
void set_pixel_conversion(int mode);
void set_color_curve(int on);
void set_transparent_color(std::uint32_t color);
// Colour types 8 (palette index), 16 (16-bit pixel), 24 (0x00BBGGRR) and 32
// (alpha in the top byte).
std::uint32_t convert_color(std::uint32_t color, int type);
void write_converted_pixel(std::uint32_t color, int type, void* destination);
// Bytes that loading writes for one pixel in the current conversion mode.
int conversion_pixel_bytes();
// Loading into a surface whose pixels are narrower than that would write past
// its rows: fatal.
void check_conversion_fits(const plat::PixelFormat& target);
// The pixel that the library's colour keys make transparent (see the screens).
std::uint32_t get_xvga_key_pixel();
