/*
 * Starts the display library in several screen modes and checks the surfaces, pitches, lock
 * permissions and palette it sets up, then what updating and exiting do with them. The library
 * keeps its state in global variables, which the tests read and sometimes set directly. Other
 * tests cover error texts and the choice of a display driver, for which the list is reset, filled
 * and then queried in that order.
 */
#include "lib_fixture.h"

#include "libraries/dxdraw/clipblit.h"
#include "libraries/dxdraw/hwinfo.h"
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/pformat.h"
#include "platform/core/backend.h"
#include "platform/surface/results.h"

#include <cstdlib>

namespace
{
using InitLib = LibDisplay;

TEST_F(InitLib, ScreenModeVariableCopiesTheTableEntry)
{
    // 17 is the last valid index of the mode table and 18 the first one refused.
    set_xvga_variable(XVGA_VAR_SCREEN_MODE, 17, 0);
    EXPECT_EQ(xvga_xres, 1024);
    EXPECT_EQ(xvga_yres, 768);
    EXPECT_EQ(xvga_bpp, 24);
    set_xvga_variable(XVGA_VAR_SCREEN_MODE, 6, 0);
    EXPECT_EQ(xvga_low_res, 1);
    EXPECT_DEATH(set_xvga_variable(XVGA_VAR_SCREEN_MODE, 18, 0),
                 "error predefined screen mode variable is out of bounds");
    EXPECT_DEATH(set_xvga_variable(XVGA_VAR_SCREEN_MODE, -1, 0), "out of bounds");
    EXPECT_DEATH(set_xvga_variable(3, 0, 0), "unknown variable \\(3\\) requested");
}

TEST_F(InitLib, CooperativeFlagsAreAddedOrReplaced)
{
    const std::uint32_t base = plat::DDSCL_EXCLUSIVE | plat::DDSCL_FULLSCREEN;
    xvga_coop_flags = base;
    // The last argument decides: 1 adds the 64 to the flags already set, 0 stores 64 alone.
    set_xvga_variable(XVGA_VAR_COOP_FLAGS, 64, 1);
    EXPECT_EQ(xvga_coop_flags, base | plat::DDSCL_ALLOWMODEX);
    set_xvga_variable(XVGA_VAR_COOP_FLAGS, 64, 0);
    EXPECT_EQ(xvga_coop_flags, 64u);
}

TEST_F(InitLib, Mode9StartsAFlipChainOf16BitScreens)
{
    start(9);
    EXPECT_EQ(xvga_xres, 640);
    EXPECT_EQ(xvga_bpp, 16);
    EXPECT_EQ(xvga_flip, 1);
    EXPECT_TRUE(screen_mode_available(9));
    EXPECT_FALSE(screen_mode_available(0) && find_screen_mode(512, 384, 16) >= 0);
    ASSERT_NE(xvga_screen, nullptr);
    // The back screen belongs to the flip chain, while the buffer screen is a surface of its own.
    EXPECT_EQ(xvga_back_screen, xvga_screen->back_buffer());
    EXPECT_NE(xvga_buffer_screen, xvga_back_screen);
    for (int f = 0; f < FOCUS_COUNT; ++f)
    {
        EXPECT_EQ(xvga_focus_lockable[f], 1) << f;
        EXPECT_EQ(xvga_focus_pitch[f], 1280) << f;
        EXPECT_EQ(focus_surface(f)->width(), 640);
        EXPECT_TRUE(focus_surface(f)->has_color_key());
    }
    EXPECT_EQ(xvga_pixel_format.read_flag, 1);
    EXPECT_EQ(xvga_pixel_format.positions[PF_RED], 11);
    EXPECT_GT(total_physical_memory, 0u);
    // Palette operations are ignored above 8 bits.
    EXPECT_EQ(set_palette_entries(xvga_palette_entries, 0, 256), 0);
    EXPECT_EQ(xvga_palette, nullptr);

    // update_screen flips: what was drawn on the back screen is shown.
    clear_focus(FOCUS_BACK_SCREEN, 0x001F);
    const std::uint64_t flips = plat::flip_count();
    update_screen();
    EXPECT_EQ(plat::flip_count(), flips + 1);
    EXPECT_EQ(pixel(FOCUS_SCREEN, 639, 479), 0x001Fu);
    // A flip exchanges the two surfaces, so the back screen now holds the old screen contents, 0,
    // and not the colour just shown.
    EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, 0, 0), 0u);

    exit_xvga_lib();
    EXPECT_EQ(xvga_screen, nullptr);
    EXPECT_EQ(xvga_dd, nullptr);
}

TEST_F(InitLib, PaddedPitchIsKeptPerFocus)
{
    plat::set_surface_pitch_padding(24);
    start(9);
    EXPECT_EQ(xvga_focus_pitch[FOCUS_BUFFER_SCREEN], 1280 + 24);
    auto* p = static_cast<std::uint8_t*>(lock_focus(FOCUS_BUFFER_SCREEN));
    ASSERT_NE(p, nullptr);
    const std::uint16_t v = 0x1234;
    // Row 2, column 3 lies at 2 * 1304 + 6 = 2614. With 1280 as the row length the write would go
    // to byte 2566, which is column 631 of row 1.
    std::memcpy(p + 2 * xvga_focus_pitch[FOCUS_BUFFER_SCREEN] + 2 * 3, &v, 2);
    unlock_focus(FOCUS_BUFFER_SCREEN, p);
    EXPECT_EQ(pixel(FOCUS_BUFFER_SCREEN, 3, 2), 0x1234u);
}

TEST_F(InitLib, LowResolutionScreenIsNotLockable)
{
    start(6); // 320 x 200 x 16
    EXPECT_EQ(xvga_focus_lockable[FOCUS_SCREEN], 0);
    EXPECT_EQ(focus_lockable(FOCUS_SCREEN), 0);
    // A focus that cannot be locked gives null, and a caller may hand that null on to
    // unlock_focus.
    EXPECT_EQ(lock_focus(FOCUS_SCREEN), nullptr);
    unlock_focus(FOCUS_SCREEN, nullptr); // does nothing
    EXPECT_EQ(focus_lockable(FOCUS_BACK_SCREEN), 1);
    // show_buffer_screen does nothing in a low-resolution mode.
    clear_focus(FOCUS_BUFFER_SCREEN, 0x7777);
    show_buffer_screen();
    EXPECT_NE(pixel(FOCUS_SCREEN, 0, 0), 0x7777u);
    EXPECT_DEATH(lock_focus(3), "unidentified focus error \\(3\\)");
}

TEST_F(InitLib, EightBitModeHasAPaletteOnEveryFocus)
{
    start(3); // 640 x 480 x 8
    ASSERT_NE(xvga_palette, nullptr);
    for (int f = 0; f < FOCUS_COUNT; ++f)
        EXPECT_EQ(focus_surface(f)->palette(), xvga_palette);
    EXPECT_EQ(get_xvga_key_pixel(), 255u);
    EXPECT_EQ(focus_surface(FOCUS_BUFFER_SCREEN)->color_key().low, 255u);

    plat::PaletteEntry table[256] = {};
    table[0] = {1, 2, 3, 0};
    // The source is read from its start, so table[0] goes to palette entry 200. 56 entries end
    // exactly at 255; 57 give an end of 257, past the limit of 256.
    EXPECT_EQ(set_palette_entries(table, 200, 56), 0);
    plat::PaletteEntry back[1];
    get_palette_entries(back, 200, 1);
    EXPECT_EQ(back[0].blue, 3);
    EXPECT_DEATH(set_palette_entries(table, 200, 57),
                 "trying to reference an illegal palette entry \\(257\\)");
    EXPECT_DEATH(set_palette_entries(table, -1, 2), "illegal palette base entry \\(-1\\)");
    EXPECT_DEATH(attach_palette_to_focus(5), "unknown focus defined");
    EXPECT_DEATH(set_palette_flags(table, 0, 256, 3, 1), "illegal flag value 3");

    // The last argument of 1 carries the flags on from the table to the live palette, so both are
    // checked.
    set_palette_flags(xvga_palette_entries, 0, 256, D3DPAL_READONLY, 1);
    EXPECT_EQ(xvga_palette_entries[17].flags, D3DPAL_READONLY);
    EXPECT_EQ(xvga_palette->entries()[17].flags, D3DPAL_READONLY);
}

// Uses no fixture and does not start the library, so no palette is made here.
TEST(InitLibPalette, OperationsBeforeThePaletteAreFatal)
{
    EXPECT_DEATH(set_palette_entries(xvga_palette_entries, 0, 1), "palette was not initialized");
}

TEST(DdErrorName, KnownAndUnknownCodes)
{
    EXPECT_STREQ(dd_error_name(plat::DDERR_SURFACELOST),
                 "access to surface denied because memory is gone");
    EXPECT_STREQ(dd_error_name(plat::DDERR_INVALIDPARAMS), "one or more invalid parameters");
    EXPECT_STREQ(dd_error_name(static_cast<plat::HRESULT>(0x88760091)), "pixel format is invalid");
    EXPECT_STREQ(dd_error_name(plat::DDERR_INVALIDRECT), "unidentified error");
    EXPECT_STREQ(dd_error_name(0), "unidentified error");
}

TEST_F(InitLib, DriverChoiceFallsBackToThePrimaryDisplay)
{
    reset_dd_driver_list();
    alloc_dd_driver_list(100);
    const plat::Guid g{7, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    // Added before the enumeration, so it gets index 0 and the enumerated drivers follow; choice 4
    // below selects it.
    add_dd_driver(&g, "user", "mydriver");
    enumerate_dd_drivers();
    EXPECT_EQ(dd_user_driver, 0);
    EXPECT_GE(dd_driver_count, 2); // the registered one first, then the enumerated
    for (int choice : {1, 2, 3, 0, 9})
        EXPECT_EQ(select_dd_driver(choice), nullptr) << choice;
    ASSERT_NE(select_dd_driver(4), nullptr);
    EXPECT_EQ(select_dd_driver(4)->guid.data1, 7u);
}
} // namespace

namespace
{
TEST_F(InitLib, UnlockableFlipChainFallsBackToACopiedBackScreen)
{
    // The refusal must be in force while the flip chain is made, and is lifted right after so that
    // later starts get a normal chain.
    plat::set_flip_chain_lock_refused(true);
    start(9);
    plat::set_flip_chain_lock_refused(false);
    EXPECT_EQ(xvga_flip, 0);
    EXPECT_EQ(xvga_screen->back_buffer(), nullptr);
    EXPECT_NE(xvga_back_screen->caps() & plat::DDSCAPS_SYSTEMMEMORY, 0u);
    EXPECT_EQ(xvga_focus_lockable[FOCUS_SCREEN], 1); // the screen alone can be locked
    // update_screen copies the back screen, and the copy counts as the frame.
    clear_focus(FOCUS_BACK_SCREEN, 0x07E0);
    const std::uint64_t flips = plat::flip_count();
    update_screen();
    EXPECT_EQ(plat::flip_count(), flips + 1);
    EXPECT_EQ(pixel(FOCUS_SCREEN, 5, 5), 0x07E0u);
    // A copy leaves the back screen as drawn, unlike a flip, which would have brought the old
    // screen contents back.
    EXPECT_EQ(pixel(FOCUS_BACK_SCREEN, 5, 5), 0x07E0u);
    xvga_flip = 1; // the library variable's default, for later starts
}

TEST_F(InitLib, ExitReleasesEverySurfaceOfTheFlipChain)
{
    const int before = plat::live_surface_count();
    start(9);
    // The three are the screen, its back buffer and the buffer screen. Counting from the number
    // before the start keeps other surfaces out of the sum.
    EXPECT_EQ(plat::live_surface_count(), before + 3);
    exit_xvga_lib();
    EXPECT_EQ(plat::live_surface_count(), before);
}
} // namespace

namespace
{
TEST(DriverList, BoardAndSecondaryDriversAreRecognisedByName)
{
    reset_dd_driver_list();
    plat::set_test_display_drivers({{"Voodoo", "3dfxvgl.vxd"}, {"Other", "card.drv"}});
    enumerate_dd_drivers();
    // The list keeps what it took, so the test drivers can be withdrawn before the checks.
    plat::set_test_display_drivers({});
    // Two test drivers plus the primary display, which comes first at index 0.
    ASSERT_EQ(dd_driver_count, 3);
    // One name can be both: a board by its start, secondary by its extension.
    EXPECT_EQ(dd_3d_board_driver, 1);
    EXPECT_EQ(dd_secondary_driver, 1);
    // Entry 1 is both the board and the secondary driver, so the three choices end at the same
    // one.
    for (int choice : {1, 2, 3})
    {
        ASSERT_NE(select_dd_driver(choice), nullptr) << choice;
        EXPECT_EQ(select_dd_driver(choice)->guid.data1, 1u) << choice;
    }
    EXPECT_EQ(select_dd_driver(4), nullptr); // nothing registered
    EXPECT_EQ(select_dd_driver(0), nullptr);
}
} // namespace
