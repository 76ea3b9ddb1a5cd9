// The speed-camera flash on a real (headless) display: two white frames and
// the palette given back in the 8-bit modes, one frame of palette colour 15
// in the deeper ones.
#include "game/ev_main.h"
#include "game/gm_settings.h"
#include "game/skelet2d.h"
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/pformat.h"
#include "tests/dxdraw/lib_fixture.h"

#include <gtest/gtest.h>

namespace
{
class SpeedCameraFlash : public LibDisplay
{
  protected:
    // Puts the mode global back to 0 before the base teardown, so the 8-bit case leaves no mode
    // behind for a later test.
    void TearDown() override
    {
        g_8bit_mode = 0;
        LibDisplay::TearDown();
    }
    // Gives every entry its own colour, such as (100, 155, 50) for entry 100. None has 235 in all
    // three channels, so flash white and ramp cannot be confused.
    static void set_ramp()
    {
        plat::PaletteEntry ramp[256];
        for (int i = 0; i < 256; ++i)
            ramp[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i / 2), 0};
        set_palette_entries(ramp, 0, 256);
    }
};

TEST_F(SpeedCameraFlash, EightBitFlashesTwoWhiteFramesAndGivesThePaletteBack)
{
    start(0); // 320 x 200 x 8
    g_8bit_mode = 1;
    set_ramp();
    flash_start();
    plat::PaletteEntry now[256];
    // The palette is read between the two polls, while the flash is still running.
    EXPECT_EQ(flash_poll(), 0);
    get_palette_entries(now, 0, 256);
    EXPECT_EQ(now[100].red, 235);
    EXPECT_EQ(now[100].green, 235);
    EXPECT_EQ(now[100].blue, 235);
    EXPECT_EQ(flash_poll(), 1);
    flash_end();
    get_palette_entries(now, 0, 256);
    for (int i : {0, 15, 100, 255})
    {
        EXPECT_EQ(now[i].red, i) << i;
        EXPECT_EQ(now[i].green, 255 - i) << i;
        EXPECT_EQ(now[i].blue, i / 2) << i;
    }
}

TEST_F(SpeedCameraFlash, SixteenBitFlashIsOneFrameOfColourFifteen)
{
    start(6); // 320 x 200 x 16
    g_8bit_mode = 0;
    set_ramp();
    const int focus = skelet2d_get_renderfocus();
    clear_focus(focus, 0);
    flash_start();
    EXPECT_EQ(flash_poll(), 1);
    const std::uint32_t expected = convert_color(15, 8);
    // Were the expected colour 0, the pixel checks below would pass on the cleared focus without
    // any flash.
    EXPECT_NE(expected, 0u);
    EXPECT_EQ(pixel(focus, 0, 0), expected);
    // Together with (0, 0) this is the opposite corner of the 320 x 200 picture.
    EXPECT_EQ(pixel(focus, 319, 199), expected);
    flash_end();
}
} // namespace
