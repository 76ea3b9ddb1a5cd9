/*
 * Checks how c_txformats sorts the pixel formats a device reports into RGB, alpha and 8-bit kinds
 * and keeps one choice of each. Formats are fed in one at a time with the screen's channel layout,
 * so the order of reports matters; afterwards a kind is selected and its pixel format read back.
 */
#include "libraries/dx3d/txformat.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
DDSURFACEDESC format(std::uint32_t flags, std::uint32_t bits, std::uint32_t r, std::uint32_t g,
                     std::uint32_t b, std::uint32_t a = 0)
{
    DDSURFACEDESC d;
    d.flags = plat::DDSD_PIXELFORMAT;
    d.pixel_format.flags = flags;
    d.pixel_format.bit_count = bits;
    d.pixel_format.r_mask = r;
    d.pixel_format.g_mask = g;
    d.pixel_format.b_mask = b;
    d.pixel_format.a_mask = a;
    return d;
}

const DDSURFACEDESC k_555 = format(plat::DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F);
const DDSURFACEDESC k_565 = format(plat::DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F);
const DDSURFACEDESC k_1555 =
    format(plat::DDPF_RGB | plat::DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000);
const DDSURFACEDESC k_4444 =
    format(plat::DDPF_RGB | plat::DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
const DDSURFACEDESC k_8bit = format(plat::DDPF_PALETTEINDEXED8 | plat::DDPF_RGB, 8, 0, 0, 0);
const DDSURFACEDESC k_no_red = format(plat::DDPF_RGB, 16, 0, 0x07E0, 0x001F);

// Bits per channel first, then the position of each channel's lowest bit, in the order red, green,
// blue.
const t_screen_channels k_screen_565{{5, 6, 5}, {11, 5, 0}};
const t_screen_channels k_screen_555{{5, 5, 5}, {10, 5, 0}};
} // namespace

TEST(TextureFormats, ChoiceOfEachKind)
{
    struct Case
    {
        const char* what;
        t_screen_channels screen;
        std::vector<DDSURFACEDESC> reported;
        int rgb, alpha, eight; // the chosen record of each kind, -1 none
    };
    // The expected numbers are positions in the reported list. On a 5:5:5 screen the 6 green bits
    // of 5:6:5 exceed the screen's 5, so record 0 is passed over and record 1 taken. Among alpha
    // formats the 4 bits of 4:4:4:4 beat the single bit of 1:5:5:5 in either order.
    const Case cases[] = {
        {"5:5:5 then 5:6:5 on a 5:6:5 screen: the second replaces the first",
         k_screen_565,
         {k_555, k_565},
         1,
         -1,
         -1},
        {"5:6:5 first on a 5:5:5 screen is too deep; 5:5:5 later is taken",
         k_screen_555,
         {k_565, k_555},
         1,
         -1,
         -1},
        {"5:6:5 then 5:5:5 on a 5:6:5 screen: the shallower one does not replace",
         k_screen_565,
         {k_565, k_555},
         0,
         -1,
         -1},
        {"more alpha bits win", k_screen_565, {k_1555, k_4444}, -1, 1, -1},
        {"fewer alpha bits do not replace", k_screen_565, {k_4444, k_1555}, -1, 0, -1},
        {"the indexed format on its own", k_screen_565, {k_8bit, k_565}, 1, -1, 0},
        {"a zero channel mask is skipped, not looped on", k_screen_565, {k_no_red}, 0, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new object for each case, since earlier choices influence whether a later format
        // replaces them.
        c_txformats formats;
        for (const DDSURFACEDESC& d : c.reported)
            formats.add_format(d, c.screen);
        EXPECT_EQ(formats.m_rgb_index, c.rgb);
        EXPECT_EQ(formats.m_alpha_index, c.alpha);
        EXPECT_EQ(formats.m_8bit_index, c.eight);
    }
}

TEST(TextureFormats, ChannelLayoutAndSelection)
{
    c_txformats formats;
    formats.add_format(k_565, k_screen_565);
    formats.add_format(k_4444, k_screen_565);
    formats.add_format(k_8bit, k_screen_565);
    const c_txf_drv_info& rgb = formats.m_txf_drv_info[0];
    EXPECT_EQ(rgb.m_kind, TXF_16BPP_RGB);
    EXPECT_EQ(rgb.m_bits, 16);
    // Red's mask 0xF800 starts at bit 11.
    EXPECT_EQ(rgb.m_position[0], 11);
    EXPECT_EQ(rgb.m_channel_bits[1], 6);
    // The shift is what an 8-bit channel loses to fit: 8 - 5 = 3 for blue here, and 8 - 4 = 4 for
    // the alpha channel below.
    EXPECT_EQ(rgb.m_shift[2], 3);
    const c_txf_drv_info& alpha = formats.m_txf_drv_info[1];
    EXPECT_EQ(alpha.m_kind, TXF_16BPP_ALPHA);
    EXPECT_EQ(alpha.m_position[3], 12);
    EXPECT_EQ(alpha.m_shift[3], 4);
    EXPECT_EQ(formats.m_txf_drv_info[2].m_kind, TXF_8BPP_RAMP);

    formats.select(TXF_8BPP_RAMP);
    EXPECT_EQ(formats.selected_kind(), TXF_8BPP_RAMP);
    formats.select(TXF_16BPP_RGB);
    EXPECT_EQ(formats.selected_pixel_format().g_mask, 0x07E0u);
    EXPECT_EXIT(formats.select(5), testing::ExitedWithCode(1), "Illegal texture format type");
    // A kind the device did not offer leaves nothing selected.
    formats.select(TXF_4BPP_RAMP);
    // Selecting a known kind that was not reported is accepted; the program ends only when the
    // selection is used. An unknown kind such as 5 is fatal at once.
    EXPECT_EXIT(formats.selected_kind(), testing::ExitedWithCode(1), "out of boundaries");
}
