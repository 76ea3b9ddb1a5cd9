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
    e2e::expect_in_order(
        r.log, {"set xvga vars RESOLUTION\n", "init xvga lib\n", "set display mode 640x480x16\n",
                " RGB: 5:6:5\n", "back screen locking done\n", "Total Physical Memory     : ",
                "Calibrating joysticks\n", "init mouse\n", "loading lowres pallet Pallow.pcx\n",
                "Clear screen on exit\n", "Exit xvga lib\n", "Releasing dd object\n"});
    EXPECT_EQ(r.log.find("could not find mode"), std::string::npos);
}

TEST(Display, CtrlF10WritesA640x480Screenshot)
{
    const std::string keys = e2e::ctrl_f10_keys(300);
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
// the pitch is the width. The picture must be the same, byte for byte, as the
// one of an unpadded run (a row stepped by width instead of pitch shears it).
TEST(Display, APaddedPitchGivesTheSameScreenshot)
{
    const std::string keys = e2e::ctrl_f10_keys(300);
    const e2e::Run plain = e2e::run_rara(e2e::fresh_demo_copy(), "--frames 60", keys);
    ASSERT_EQ(plain.exit_code, 0) << plain.stderr_text;
    const std::string want = e2e::read_file(plain.dir + "/lvl00_00.bmp");
    ASSERT_EQ(want.size(), 921654u);

    // The same name: the copy of the plain run is replaced by a fresh one.
    setenv("RARA_PAD_PITCH", "12", 1);
    const e2e::Run padded = e2e::run_rara(e2e::fresh_demo_copy(), "--frames 60", keys);
    unsetenv("RARA_PAD_PITCH");
    ASSERT_EQ(padded.exit_code, 0) << padded.stderr_text;
    const std::string got = e2e::read_file(padded.dir + "/lvl00_00.bmp");
    ASSERT_EQ(got.size(), want.size());
    size_t differing = 0;
    for (size_t i = 0; i < got.size(); ++i)
        differing += got[i] != want[i];
    EXPECT_EQ(differing, 0u);
}
} // namespace

namespace
{
// Held for a tenth of a second, Ctrl+F10 writes one picture a frame, each
// under the next number.
TEST(Display, HeldCtrlF10WritesNumberedScreenshots)
{
    const std::string keys = e2e::ctrl_f10_keys(300, 100);
    const e2e::Run r = e2e::run_rara(e2e::fresh_demo_copy(), "--frames 60", keys);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    for (const char* name : {"lvl00_00.bmp", "lvl00_01.bmp", "lvl00_02.bmp", "lvl00_03.bmp"})
        EXPECT_EQ(e2e::read_file(r.dir + "/" + name).size(), 921654u) << name;
}
} // namespace
