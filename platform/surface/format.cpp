/*
 * Builds the PixelFormat records of the supported layouts and compares them. The masks here are
 * the reference for presentation too: frame_layout compares a format with these records through
 * same_layout, so changing a mask changes both what is created and what can be shown.
 */
#include "platform/surface/format.h"

namespace plat
{
PixelFormat format_indexed8()
{
    PixelFormat f;
    f.flags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    f.bit_count = 8;
    return f;
}

namespace
{
// A nonzero alpha mask also sets DDPF_ALPHAPIXELS, so flag and mask agree.
PixelFormat rgb(std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                std::uint32_t a = 0)
{
    PixelFormat f;
    f.flags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0);
    f.bit_count = bits;
    f.r_mask = r;
    f.g_mask = g;
    f.b_mask = b;
    f.a_mask = a;
    return f;
}
} // namespace

PixelFormat format_rgb565()
{
    return rgb(16, 0xF800, 0x07E0, 0x001F);
}
PixelFormat format_rgb555()
{
    return rgb(16, 0x7C00, 0x03E0, 0x001F);
}
PixelFormat format_rgb888()
{
    return rgb(24, 0xFF0000, 0x00FF00, 0x0000FF);
}
PixelFormat format_xrgb8888()
{
    return rgb(32, 0xFF0000, 0x00FF00, 0x0000FF);
}
PixelFormat format_argb1555()
{
    return rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000);
}
PixelFormat format_argb4444()
{
    return rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
}

PixelFormat format_zbuffer(int depth_bits)
{
    PixelFormat f;
    f.flags = DDPF_ZBUFFER;
    f.bit_count = static_cast<std::uint32_t>(depth_bits);
    // A depth of 16 gives 0xFFFF. 32 is handled apart because shifting a 32-bit one by 32 is
    // undefined.
    f.r_mask = depth_bits >= 32 ? 0xFFFFFFFFu : (1u << depth_bits) - 1;
    return f;
}

int bytes_per_pixel(const PixelFormat& f)
{
    // Rounds up, so 15 bits take 2 bytes; a bit count of 0 still gives 1.
    const int b = static_cast<int>((f.bit_count + 7) / 8);
    return b < 1 ? 1 : b;
}

bool same_layout(const PixelFormat& a, const PixelFormat& b)
{
    return a.bit_count == b.bit_count && a.r_mask == b.r_mask && a.g_mask == b.g_mask &&
           a.b_mask == b.b_mask && a.a_mask == b.a_mask &&
           (a.flags & DDPF_PALETTEINDEXED8) == (b.flags & DDPF_PALETTEINDEXED8);
}

bool frame_layout(const PixelFormat& f, PixelLayout& out)
{
    // The palette flag decides alone, before any mask is compared. ARGB1555 shares its colour
    // masks with RGB555, but its alpha mask differs, so it ends in false.
    if (f.flags & DDPF_PALETTEINDEXED8)
        out = PixelLayout::Indexed8;
    else if (same_layout(f, format_rgb565()))
        out = PixelLayout::RGB565;
    else if (same_layout(f, format_rgb555()))
        out = PixelLayout::RGB555;
    else if (same_layout(f, format_rgb888()))
        out = PixelLayout::RGB888;
    else if (same_layout(f, format_xrgb8888()))
        out = PixelLayout::XRGB8888;
    else
        return false;
    return true;
}
} // namespace plat
