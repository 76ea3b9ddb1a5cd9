// Pixel formats of surfaces: the 32-byte pixel-format record of the display
// interface, the formats the display offers, and how a format is laid out.
#pragma once
#include "platform/core/backend.h"

#include <cstdint>

namespace plat
{
// Published flag numbers of the pixel-format record.
constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x00000001;
constexpr std::uint32_t DDPF_ALPHA = 0x00000002;
constexpr std::uint32_t DDPF_FOURCC = 0x00000004;
constexpr std::uint32_t DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr std::uint32_t DDPF_RGB = 0x00000040;
constexpr std::uint32_t DDPF_ZBUFFER = 0x00000400;

// The record as the display layer reports it: size, flags, fourcc, bit count,
// red/green/blue masks (for a z-buffer: the depth mask) and the alpha mask.
struct PixelFormat
{
    std::uint32_t size = 32;
    std::uint32_t flags = 0;
    std::uint32_t fourcc = 0;
    std::uint32_t bit_count = 0;
    std::uint32_t r_mask = 0;
    std::uint32_t g_mask = 0;
    std::uint32_t b_mask = 0;
    std::uint32_t a_mask = 0;
};
static_assert(sizeof(PixelFormat) == 32);

PixelFormat format_indexed8();
PixelFormat format_rgb565();
PixelFormat format_rgb555();
PixelFormat format_rgb888();   // 24 bits, blue first in memory
PixelFormat format_xrgb8888(); // 32 bits, blue first in memory
PixelFormat format_argb1555();
PixelFormat format_argb4444();
PixelFormat format_zbuffer(int depth_bits);

int bytes_per_pixel(const PixelFormat& f); // (bit_count + 7) / 8, at least 1
bool same_layout(const PixelFormat& a, const PixelFormat& b);
// The frame layout for presentation; false when the format cannot be shown.
bool frame_layout(const PixelFormat& f, PixelLayout& out);
} // namespace plat
