/*
 * Checks the loading bar by counting lit columns on the shown screen and by reading back the
 * percentages kept in varno.ini. The fixture puts up a plain grey wait screen, so whatever differs
 * from grey in the bar's row belongs to the bar. A run starts with start_progress_bar, calls
 * handle_progress_bar once per step and closes with end_progress_bar. With CALCULATE=0 the steps
 * draw stored percentages, and with CALCULATE=1 the end call writes new ones from the test's
 * clock.
 */
#include "game/gfx_2d.h"
#include "game/gfx_progress.h"
#include "game/gm_settings.h"
#include "libraries/dxdraw/sprite.h"
#include "platform/core/clock.h"
#include "tests/game/display2d_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// A dark grey wait screen of the whole screen (the PCX gives only its size) and
// the HUD set that holds the bar.
class ProgressBar : public Display2d
{
  protected:
    void SetUp() override
    {
        Display2d::SetUp();
        write_tga("WAIT.tga", 640, 480, 8, 8, 8); // 0x0841 on the screen
        std::string pcx(128, '\0');
        // A PCX header is 128 bytes and stores the last column and row, low byte first: 639 is
        // 0x7F then 0x02, which makes the picture 640 wide.
        pcx[0] = 10;
        pcx[1] = 5;
        pcx[8] = static_cast<char>(639 & 0xFF);
        pcx[9] = static_cast<char>(639 >> 8);
        pcx[10] = static_cast<char>(479 & 0xFF);
        pcx[11] = static_cast<char>(479 >> 8);
        write_file("WAIT.PCX", pcx);
        g_etappe = 0;
        std::strcpy(g_wait_screen_names[0], "WAIT.PCX");
        ASSERT_EQ(init_2d_graphics(), 0);
        const int image = get_anim_frame_image("t", 1, g_display_layout[1][14].anim, 0);
        m_bar_width = mem_image[image].mem_xsize;
        m_bar_height = mem_image[image].mem_ysize;
    }
    void TearDown() override
    {
        exit_2d_graphics();
        Display2d::TearDown();
    }
    // Columns of the bar's middle row that are not the grey picture, on the shown screen.
    int bar_length() const
    {
        const std::vector<std::uint16_t> p = pixels(FOCUS_SCREEN);
        const int y = 425 + m_bar_height / 2;
        int n = 0;
        for (int x = 0; x < 640; ++x)
            n += p[y * 640 + x] != 0x0841;
        return n;
    }
    int m_bar_width = 0, m_bar_height = 0;
};

TEST_F(ProgressBar, StepsDrawTheStoredPercentages)
{
    ASSERT_GT(m_bar_width, 2);
    // The bar starts at column 489, so at most 151 columns fit. A wider one would be cut off and
    // the counts below would fall short.
    ASSERT_LE(489 + m_bar_width, 640);
    write_file("varno.ini", "[PROGRESS]\nCALCULATE=0\nCOUNT=5\npercent0=0\npercent1=1\n"
                            "percent2=50\npercent3=100\npercent4=250\n");
    const std::string before = read_file("varno.ini");
    start_progress_bar();
    // One percent of at most 151 columns is under two, yet two are drawn, so a small share still
    // shows. 250 percent stops at the full width.
    const int expected[] = {0, 2, m_bar_width / 2, m_bar_width, m_bar_width, 0};
    for (int step = 0; step < 6; ++step) // the sixth has no stored percentage
    {
        EXPECT_EQ(handle_progress_bar(), step + 1);
        EXPECT_EQ(bar_length(), expected[step]) << "step " << step;
    }
    end_progress_bar();
    EXPECT_EQ(read_file("varno.ini"), before); // only a calculation run writes
}

TEST_F(ProgressBar, ACalculationRunStoresEachStepsShareOfTheTime)
{
    write_file("varno.ini", "[PROGRESS]\nCALCULATE=1\nCOUNT=0\n");
    plat::clock_set_tick(100000);
    start_progress_bar();
    handle_progress_bar(); // at 0 ms
    plat::clock_set_tick(100050);
    handle_progress_bar(); // halfway
    plat::clock_set_tick(100075);
    handle_progress_bar();
    // The end call fixes the total at 100 ms, so the steps at 0, 50 and 75 ms become 0, 50 and 75
    // percent.
    plat::clock_set_tick(100100);
    end_progress_bar();
    const std::string ini = read_file("varno.ini");
    EXPECT_NE(ini.find("CALCULATE=1"), std::string::npos);
    EXPECT_NE(ini.find("COUNT=3"), std::string::npos);
    EXPECT_NE(ini.find("percent0=0\n"), std::string::npos);
    EXPECT_NE(ini.find("percent1=50\n"), std::string::npos);
    EXPECT_NE(ini.find("percent2=75\n"), std::string::npos);

    // A loading that took no time spreads its steps over the bar.
    start_progress_bar();
    // The clock stays at 100100, so the total is 0 and cannot divide. Step i of 4 gets (i + 1) *
    // 100 / 4 instead: 25 up to 100.
    for (int i = 0; i < 4; ++i)
        handle_progress_bar();
    end_progress_bar();
    const std::string spread = read_file("varno.ini");
    EXPECT_NE(spread.find("COUNT=4"), std::string::npos);
    EXPECT_NE(spread.find("percent0=25\n"), std::string::npos);
    EXPECT_NE(spread.find("percent3=100\n"), std::string::npos);
}

TEST_F(ProgressBar, CountsOutOfRangeAndAnUnstartedClockAreFatal)
{
    const auto ex = testing::ExitedWithCode(1);
    EXPECT_EXIT(end_progress_bar(), ex, "Progress clock wasn't initted!");
    write_file("varno.ini", "[PROGRESS]\nCOUNT=1001\n");
    EXPECT_EXIT(start_progress_bar(), ex, "nr_percents read incorrect: 1001!");
    write_file("varno.ini", "[PROGRESS]\nCALCULATE=1\nCOUNT=0\n");
    start_progress_bar();
    for (int i = 0; i < PROGRESS_MAX_STEPS; ++i)
        handle_progress_bar();
    // The exit happens in a child process, so this process still holds 1000 steps and can end the
    // run normally.
    EXPECT_EXIT(handle_progress_bar(), ex, "g_nr_times_called incorrect: 1000!");
    end_progress_bar();
    EXPECT_NE(read_file("varno.ini").find("COUNT=1000"), std::string::npos);
}
} // namespace
