/*
 * Checks the program's skeleton settings from the ini files through to a started display. The
 * fixture writes a valid varno.ini and game.ini, unlocks the global settings and restores them
 * after each test. The tests then load the files, read the values back through getters or fields,
 * and expect illegal values to end the program with a set message. Calls that must end the program
 * run in the child process of a death test, so the test's own state survives them. The full start
 * locks the settings for good and therefore gets a process of its own.
 */
#include "game/skelet2d.h"
#include "libraries/dx3d/d3dlib.h"
#include "libraries/dxdraw/hwinfo.h"
#include "libraries/dxdraw/initlib.h"
#include "libraries/dxdraw/pal.h"
#include "libraries/dxdraw/pformat.h"
#include "platform/core/app.h"
#include "platform/core/msg.h"
#include "tests/common/display_reset.h"
#include "tests/common/own_process.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// The loader picks the [PALET] line by the ETAPPE number in game.ini, so etappe3 here goes with
// the ETAPPE=3 that SetUp writes.
const std::string k_varno =
    "[PROGRAM]\nRESOLUTION=2\nNAME=Test Racer\nFOCUS=1\n"
    "[MOUSE]\nTYPE=2\n"
    "[SOUND]\nON=1\nBUFFERS=30\nMUSICVOLUME=80\nSFXVOLUME=70\nPOLICEVOLUME=60\n"
    "[IMG]\nRCSFILE=Resourcefile\n"
    "[PALET]\nSHOW=0\netappe3=low3.pcx,high3.pcx\n"
    "[helpdesk]\nDEBUGON=1\n"
    "[DIRECTX]\nINDEX=1\nNAME=board\nGUID=7,1,2,1,2,3,4,5,6,7,8\n";

class Skelet2d : public TempDirTest
{
  protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The copy is taken before the lock is cleared, so TearDown also brings back the old lock
        // state.
        m_saved = g_skelet2d_settings;
        // Once locked is 1, setters such as skelet2d_set_resolution end the program, so each test
        // starts unlocked.
        g_skelet2d_settings.locked = 0;
        write_file("game.ini", "[ETAPPE]\nETAPPE=3\n");
        write_file("varno.ini", k_varno);
    }
    // The settings are the whole program's (the render focus, the sound, the
    // volumes): the next test gets them back as they were.
    void TearDown() override
    {
        g_skelet2d_settings = m_saved;
        TempDirTest::TearDown();
    }
    // The demo's archive and palettes, for a real start.
    void copy_demo()
    {
        // The bare name as target means the current directory, which is the test's own by now.
        // copy_file throws if a source is missing or a target already exists.
        for (const char* f : {"Resource.img", "Resource.ind", "pallow.pcx", "palhigh.pcx"})
            std::filesystem::copy_file(std::string(RARA_DEMO_DIR) + "/" + f, f);
    }
    t_skelet2d_settings m_saved{};
};

TEST_F(Skelet2d, LoadSettingsReadsTheSkeletonSections)
{
    skelet2d_load_settings("varno.ini");
    // A reference, not a copy: the checks after the setters below see the changed values through
    // it.
    const t_skelet2d_settings& s = g_skelet2d_settings;
    EXPECT_EQ(skelet2d_get_resolution(), 2);
    EXPECT_STREQ(s.program_name, "Test Racer");
    EXPECT_EQ(skelet2d_get_renderfocus(), FOCUS_BUFFER_SCREEN); // FOCUS 1
    EXPECT_EQ(skelet2d_get_mouse_type(), 2);
    EXPECT_EQ(skelet2d_get_sound_buffers(), 30);
    EXPECT_EQ(skelet2d_get_police_volume(), 60);
    // RCSFILE is cut to eight characters before the extensions.
    EXPECT_STREQ(s.image_filename, "Resource.img");
    EXPECT_STREQ(s.index_filename, "Resource.ind");
    // The first name on the etappe3 line is the low-resolution palette, the second the
    // high-resolution one.
    EXPECT_STREQ(s.palette_low, "low3.pcx");
    EXPECT_STREQ(s.palette_high, "high3.pcx");
    EXPECT_EQ(skelet2d_get_debug(), 1);
    EXPECT_EQ(s.d3d_driver_index, 1);
    EXPECT_STREQ(s.driver_name, "board");
    // GUID=7,1,2,1,2,3,4,5,6,7,8 fills the fields in order: data1 is 7, data2 is 1, data3 is 2 and
    // data4 takes the last eight numbers, so data4[7] is 8.
    EXPECT_EQ(s.driver_guid.data1, 7u);
    EXPECT_EQ(s.driver_guid.data3, 2);
    EXPECT_EQ(s.driver_guid.data4[7], 8);

    // The setter adds the extension itself, so callers pass the bare name.
    skelet2d_set_image_filename("rc");
    EXPECT_STREQ(s.image_filename, "rc.img");
    // The setter takes the FOCUS value, 0 or 1, while the getter returns a FOCUS_ constant. The
    // two do not mix: after setting 1 the getter can return 2, which the setter refuses.
    skelet2d_set_renderfocus(0);
    EXPECT_EQ(skelet2d_get_renderfocus(), FOCUS_BACK_SCREEN);
}

TEST_F(Skelet2d, PaletteEntryNeedsTwoValues)
{
    // ETAPPE=4 sends the loader to the etappe4 line, which names one palette where a low and a
    // high one are required.
    write_file("game.ini", "[ETAPPE]\nETAPPE=4\n");
    write_file("varno.ini", "[PROGRAM]\nRESOLUTION=2\n[MOUSE]\nTYPE=1\n[SOUND]\nON=1\n"
                            "[IMG]\nRCSFILE=rc\n[PALET]\netappe4=only.pcx\n");
    EXPECT_DEATH(skelet2d_load_settings("varno.ini"),
                 "\\(load_palette_info\\) .* : Invalid number of arguments for palets");
}

TEST_F(Skelet2d, SettersRefuseIllegalValues)
{
    EXPECT_DEATH(skelet2d_set_mouse_type(3),
                 "Illegal mouse type 3\\. Legal values are in the range \\[1\\.\\.2\\]\\.");
    EXPECT_DEATH(skelet2d_set_renderfocus(2),
                 "Function: skelet2d_set_renderfocus\\(\\) - Illegal parameter 2\\.");
    EXPECT_DEATH(skelet2d_set_sound(2), "Illegal sound setting 2\\. Legal values are 0 and 1\\.");
    EXPECT_DEATH(skelet2d_set_show_palette(-1), "Illegal show setting -1\\.");
    EXPECT_DEATH(skelet2d_set_debug(5), "Illegal debug setting 5\\.");
    // 1025 is the first count past the limit and 2147483647 the largest int; 1024 itself is
    // accepted below.
    for (int count : {1025, 100000000, 2147483647})
        EXPECT_DEATH(skelet2d_set_sound_buffers(count), "Illegal number of sound buffers " +
                                                            std::to_string(count) +
                                                            "\\. Legal values are at most 1024\\.");
    skelet2d_set_sound_buffers(1024);
    EXPECT_EQ(skelet2d_get_sound_buffers(), 1024);
    // The resolution setter takes 6 without complaint. The range is checked only when
    // skelet_set_resolutie applies it.
    skelet2d_set_resolution(6);
    EXPECT_DEATH(skelet_set_resolutie(),
                 "Function: skelet_set_resolutie\\(\\) - Illegal resolution 6\\.");
}

TEST_F(Skelet2d, ScreenModesChooseLibraryModeDriverAndFocus)
{
    struct Case
    {
        // deep is the expected return value of skelet_set_resolutie, 1 for the 16-bit modes;
        // driver is the expected xvga_driver_choice. Modes 2 and 3 have the same size and depth
        // and differ only in the driver.
        int mode, xres, bpp, deep, driver;
    };
    const Case cases[] = {{0, 320, 8, 0, 0},  {1, 640, 8, 0, 0},  {2, 640, 16, 1, 0},
                          {3, 640, 16, 1, 4}, {4, 800, 16, 1, 4}, {5, 320, 16, 1, 0}};
    skelet2d_load_settings("varno.ini"); // DIRECTX INDEX 1 and FOCUS 1
    // The driver list lives as long as the program: count from what it holds.
    const int held = dd_driver_list ? dd_driver_count : 0;
    // Saved before the loop, because the modes may change these flags and the end of the test has
    // to put them back.
    const std::uint32_t coop_flags = xvga_coop_flags;
    for (const Case& c : cases)
    {
        // Set again for each mode: modes 3 and 4 switch the focus to the back screen, and without
        // this mode 5 would inherit that.
        skelet2d_set_renderfocus(1);
        skelet2d_set_resolution(c.mode);
        EXPECT_EQ(skelet_set_resolutie(), c.deep) << c.mode;
        EXPECT_EQ(xvga_xres, c.xres) << c.mode;
        EXPECT_EQ(xvga_bpp, c.bpp) << c.mode;
        EXPECT_EQ(xvga_driver_choice, c.driver) << c.mode;
        // The 3D-board modes draw on the back screen whatever FOCUS says.
        EXPECT_EQ(skelet2d_get_renderfocus(), c.mode >= 3 && c.mode <= 4 ? 1 : 2) << c.mode;
    }
    // Modes 3 and 4 each registered the DIRECTX driver; the last one is used.
    EXPECT_EQ(dd_user_driver, held + 1);
    // With an empty list at the start, mode 3 registers entry 0 and mode 4 entry 1, so held + 1 is
    // the newer of the two.
    EXPECT_STREQ(dd_driver_list[held + 1].name, "board");
    EXPECT_EQ(dd_driver_list[held + 1].guid.data1, 7u);
    EXPECT_NE(xvga_coop_flags & plat::DDSCL_ALLOWMODEX, 0u);
    // The last mode forced the software device and the loop chose drivers:
    // the next test's display starts as a program's first one.
    d3dlib_force_software_device(0);
    set_xvga_variable(XVGA_VAR_DRIVER_CHOICE, 0, 0);
    xvga_coop_flags = coop_flags;
    reset_dd_driver_list();
}

TEST_F(Skelet2d, InitStartsMode2AndLocksTheSettings)
{
    // A started skeleton stays locked, with its mouse set up, for the program's life.
    race_run::in_own_process(
        [&]
        {
            copy_demo();
            write_file("game.ini", "[ETAPPE]\nETAPPE=0\n");
            // RCSFILE is exactly eight characters long, so nothing is cut off and it names the
            // copied Resource.img and Resource.ind.
            write_file("varno.ini", "[PROGRAM]\nRESOLUTION=2\nNAME=Demo\nFOCUS=0\n[MOUSE]\nTYPE=1\n"
                                    "[SOUND]\nON=1\nBUFFERS=60\n[IMG]\nRCSFILE=Resource\n"
                                    "[PALET]\nSHOW=0\netappe0=pallow.pcx,palhigh.pcx\n");
            plat::start_headless();
            skelet2d_load_settings("varno.ini");
            skelet2d_init(nullptr, 1);
            EXPECT_EQ(xvga_xres, 640);
            EXPECT_EQ(xvga_yres, 480);
            EXPECT_EQ(xvga_bpp, 16);
            EXPECT_EQ(xvga_pixel_format.conversion_mode, PIXCONV_8_TO_16);
            EXPECT_EQ(g_skelet2d_settings.locked, 1);
            // The death test forks off its own child here too, so this process carries on with the
            // started skeleton.
            EXPECT_DEATH(skelet2d_set_resolution(1),
                         "Function: skelet2d_set_resolution\\(\\) - Unable to adjust settings, "
                         "'skelet2d_init' already called\\.");
            skelet2d_set_sound(0); // still allowed
            EXPECT_EQ(skelet2d_get_sound(), 0);

            load_skeleton_palette();
            const plat::PaletteEntry& key = xvga_palette_entries[255];
            EXPECT_NE(key.red | key.green | key.blue, 0); // the sprites' key colour is not black
            EXPECT_EQ(convert_color(254, 8), 0u);

            skelet2d_exit();
            stop_display();
            EXPECT_EQ(xvga_screen, nullptr);
        });
}

TEST_F(Skelet2d, MissingPaletteFileIsFatalAndNamesIt)
{
    skelet2d_load_settings("varno.ini");
    // No test file called high3.pcx is written, so the load must fail. Mode 3 selects the second
    // name of the etappe3 line, and that is the name the message has to show.
    skelet2d_set_resolution(3); // the high-resolution palette
    EXPECT_DEATH(load_skeleton_palette(), "Unable to load palette file high3\\.pcx");
}
} // namespace
