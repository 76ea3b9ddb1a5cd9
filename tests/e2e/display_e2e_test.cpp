// The display as a player meets it: the demo starts the system library in
// screen mode 2 and Ctrl+F10 writes a picture of the screen.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace
{
TEST(Display, DemoStartsThe16BitScreenAndShutsItDown)
{
    const e2e::Run r = e2e::run_rara(e2e::fresh_demo_copy(), "--frames 30");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const char* order[] = {"set xvga vars RESOLUTION\n", "init xvga lib\n",
                           "set display mode 640x480x16\n", " RGB: 5:6:5\n",
                           "back screen locking done\n", "Total Physical Memory     : ",
                           "Calibrating joysticks\n", "init mouse\n",
                           "loading lowres pallet Pallow.pcx\n", "Clear screen on exit\n",
                           "Exit xvga lib\n", "Releasing dd object\n"};
    size_t at = 0;
    for (const char* line : order)
    {
        const size_t p = r.log.find(line, at);
        ASSERT_NE(p, std::string::npos) << "missing or out of order: " << line;
        at = p;
    }
    EXPECT_EQ(r.log.find("could not find mode"), std::string::npos);
}

TEST(Display, CtrlF10WritesA640x480Screenshot)
{
    const std::string keys = "300 down CONTROL\n320 down F10\n340 up F10\n360 up CONTROL\n";
    const e2e::Run r = e2e::run_rara(e2e::fresh_demo_copy(), "--frames 60", keys);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::string bmp = e2e::read_file(r.dir + "/lvl00_00.bmp");
    ASSERT_EQ(bmp.size(), 921654u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    std::int32_t width = 0, height = 0;
    std::memcpy(&width, bmp.data() + 18, 4);
    std::memcpy(&height, bmp.data() + 22, 4);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}
} // namespace

namespace
{
// Every surface with rows longer than their pixels: nothing may assume that
// the pitch is the width.
TEST(Display, RunsWithAPaddedPitch)
{
    setenv("RARA_PAD_PITCH", "12", 1);
    const std::string keys = "300 down CONTROL\n320 down F10\n340 up F10\n360 up CONTROL\n";
    const e2e::Run r = e2e::run_rara(e2e::fresh_demo_copy(), "--frames 60", keys);
    unsetenv("RARA_PAD_PITCH");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(e2e::read_file(r.dir + "/lvl00_00.bmp").size(), 921654u);
}
} // namespace
