/*
 * Checks how palette indexes and 16, 24 and 32-bit colours become pixels of the screen's format.
 * The tests share the global pixel format, palette and transparent colour, which use() sets up
 * anew for each format, since conversion depends on all three. Pixel 0 is the transparent one on
 * 15 and 16-bit screens, so much of the checking is about where black goes, and about
 * write_converted_pixel() differing from convert_color() for black palette entries.
 */
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/pformat.h"

#include <gtest/gtest.h>

namespace
{
class PixelFormat : public ::testing::Test
{
  protected:
    void use(const plat::PixelFormat& f)
    {
        // Cleared first so that no field of the previous format remains when the masks are worked
        // out.
        xvga_pixel_format = {};
        set_masks_pixel_format(f);
        xvga_pixel_format.pixel_format.bit_count = f.bit_count;
        xvga_pixel_format.read_flag = 1;
        for (auto& e : xvga_palette_entries)
            e = {};
        // All entries but 1 and 2 stay black, which is why indexes 0 and 77 count as black in the
        // tests.
        xvga_palette_entries[1] = {255, 255, 255, 0};
        xvga_palette_entries[2] = {0, 0, 255, 0};
        xvga_transparent_color = 0x00FF00FF; // magenta
    }
};

TEST_F(PixelFormat, ChannelFieldsOf565)
{
    use(plat::format_rgb565());
    // Red of 565 starts at bit 11 and has 5 bits, so an 8-bit component loses 8 - 5 = 3 bits.
    const int expected[3][3] = {{11, 5, 3}, {5, 6, 2}, {0, 5, 3}}; // position, width, shift
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(xvga_pixel_format.positions[c], expected[c][0]) << c;
        EXPECT_EQ(xvga_pixel_format.widths[c], expected[c][1]) << c;
        EXPECT_EQ(xvga_pixel_format.shifts[c], expected[c][2]) << c;
    }
    // No alpha: its position lies past the pixel and must never be shifted by.
    EXPECT_EQ(xvga_pixel_format.positions[PF_ALPHA], 32);
    // Red is the lowest byte: 0xFF >> 3 is 31, and 31 << 11 is 0xF800.
    EXPECT_EQ(convert_color(0xFF0000FF, 32), 0xF800u);
}

struct ConversionCase
{
    const char* name;
    plat::PixelFormat format;
    std::uint32_t red_one; // the pixel of red 1, where black goes
    std::uint32_t white;
    std::uint32_t blue;
};

TEST_F(PixelFormat, ConversionTablesOf565And555)
{
    const ConversionCase cases[] = {
        {"565", plat::format_rgb565(), 1u << 11, 0xFFFF, 0x001F},
        {"555", plat::format_rgb555(), 1u << 10, 0x7FFF, 0x001F},
    };
    for (const ConversionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        use(c.format);
        // Palette indexes: 254 is the transparency of pictures, black elsewhere moves off 0.
        EXPECT_EQ(convert_color(254, 8), 0u);
        // A black entry would give pixel 0 and vanish as transparent, so it becomes red 1: 0x0800
        // in 565 and 0x0400 in 555.
        EXPECT_EQ(convert_color(0, 8), c.red_one);
        EXPECT_EQ(convert_color(77, 8), c.red_one);
        EXPECT_EQ(convert_color(1, 8), c.white);
        EXPECT_EQ(convert_color(2, 8), c.blue);
        // 24-bit colours (red in the lowest byte).
        EXPECT_EQ(convert_color(0x00FF00FF, 24), 0u); // the transparent colour
        EXPECT_EQ(convert_color(0x00000000, 24), c.red_one);
        // Red and blue 7 >> 3 and green 3 >> 2 are all 0, so the test for black has to follow the
        // shifts.
        EXPECT_EQ(convert_color(0x00070307, 24), c.red_one); // below one step: black too
        EXPECT_EQ(convert_color(0x00FFFFFF, 24), c.white);
        EXPECT_EQ(convert_color(0x00FF0000, 24), c.blue);
        EXPECT_EQ(convert_color(0x1234, 16), 0x1234u);
        // Written pixels: the palette entry as it is, black stays 0.
        std::uint16_t out = 0xAAAA;
        write_converted_pixel(0, 8, &out);
        EXPECT_EQ(out, 0u);
        write_converted_pixel(0x00000000, 24, &out);
        // Only the palette path writes 0 for black; a 24-bit black is moved to red 1 here too.
        EXPECT_EQ(out, c.red_one);
    }
}

TEST_F(PixelFormat, ColourCurveSquaresComponents)
{
    use(plat::format_rgb565());
    set_color_curve(1);
    // Squaring 0x80 gives 128 * 128 / 256 = 64, so red is 8 instead of the 16 expected with the
    // curve off.
    EXPECT_EQ(convert_color(0x00000080, 24), (64u >> 3) << 11);
    // The curve is a global switch and would change the colours of later tests if left on.
    set_color_curve(0);
    EXPECT_EQ(convert_color(0x00000080, 24), (128u >> 3) << 11);
}

TEST_F(PixelFormat, AlphaOfThirtyTwoBitColours)
{
    use(plat::format_argb1555());
    EXPECT_EQ(xvga_pixel_format.positions[PF_ALPHA], 15);
    // One bit of alpha is kept: 0x80 >> 7 sets bit 15, 0x7F >> 7 leaves it clear.
    EXPECT_EQ(convert_color(0x80FFFFFF, 32), 0xFFFFu);
    EXPECT_EQ(convert_color(0x7FFFFFFF, 32), 0x7FFFu);
    // The alpha byte takes no part in the match with the transparent colour 0x00FF00FF.
    EXPECT_EQ(convert_color(0xFFFF00FF, 32), 0u); // transparent: alpha 0 too
}

TEST_F(PixelFormat, ZeroMaskIsAChannelOfNoBits)
{
    plat::PixelFormat f = plat::format_rgb565();
    f.g_mask = 0;
    use(f);
    EXPECT_EQ(xvga_pixel_format.widths[PF_GREEN], 0);
    EXPECT_EQ(convert_color(0x0000FF00, 24), 1u << 11); // green is lost: black, so red 1
}

TEST_F(PixelFormat, EightAndTwentyFourBitScreens)
{
    use(plat::format_indexed8());
    xvga_pixel_format.pixel_format.bit_count = 8;
    // An 8-bit screen takes the index itself: entry 200 is black here, yet 200 comes back.
    EXPECT_EQ(convert_color(200, 8), 200u);
    EXPECT_DEATH(convert_color(0x123456, 24),
                 "Translation from 24 bits to 8 bit palettized not supported");
    EXPECT_DEATH(convert_color(1, 16), "not yet supported");

    use(plat::format_rgb888());
    EXPECT_EQ(convert_color(1, 8), 0xFFFFFFu);
    // Red moves from the lowest byte, 0x11, to the highest.
    EXPECT_EQ(convert_color(0x00332211, 24), 0x112233u);
    std::uint8_t out[3];
    write_converted_pixel(2, 8, out);
    EXPECT_EQ(out[0], 255); // blue first
}

TEST(PixelFormatRead, ConversionBeforeTheReadIsFatal)
{
    xvga_pixel_format = {};
    EXPECT_DEATH(convert_color(1, 8), "error please use get_xvga_pixel_format first");
}
} // namespace
