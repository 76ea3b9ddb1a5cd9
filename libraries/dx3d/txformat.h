// The texture formats the device offers, with their channel layout, and the
// best format of each kind; every texture is made in the selected one.
#pragma once
#include "libraries/dx3d/array.hpp"
#include "platform/surface/surface.h"

#include <cstdint>

constexpr int TXF_4BPP_RAMP = 1;
constexpr int TXF_8BPP_RAMP = 2;
constexpr int TXF_16BPP_RGB = 3;
constexpr int TXF_16BPP_ALPHA = 4;

using DDSURFACEDESC = plat::SurfaceDesc;
using DDPIXELFORMAT = plat::PixelFormat;

class c_txf_drv_info
{
  public:
    DDSURFACEDESC m_desc;
    int m_kind = 0;
    int m_bits = 0;
    int m_shift[4] = {};    // red, green, blue, alpha: 8 minus the channel's bits
    int m_position[4] = {}; // lowest bit of the channel's mask
    int m_channel_bits[4] = {};
};

// The screen's red, green and blue bits and positions that RGB formats are
// judged against.
struct t_screen_channels
{
    int bits[3];
    int positions[3];
};

class c_txformats
{
  public:
    c_txformats();

    void enumerate();
    // One format as the device reports it (the enumeration's callback).
    void add_format(const DDSURFACEDESC& desc, const t_screen_channels& screen);
    void select(int kind);
    const DDPIXELFORMAT& selected_pixel_format();
    int selected_kind();
    // Forgets every format (a new device).
    void reset();

    T_ARRAY<c_txf_drv_info> m_txf_drv_info;
    int m_4bit_index;
    int m_8bit_index;
    int m_alpha_index;
    int m_rgb_index;
    int m_selected;
};

extern c_txformats g_txformats;

// Position and length of the run of set bits of a mask; a zero mask gives
// position 0 and no bits.
void txf_mask_channel(std::uint32_t mask, int& position, int& bits);
