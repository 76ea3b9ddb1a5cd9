// The demo stage's play-sample object in a real race: the windmill's sound
// source is made from its raw sound-type number, and the object is handled
// in every frame of the race wherever the player's car is.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(Stage, ThePlaySampleObjectPlaysTheWindmillEveryFrame)
{
    const std::string dir = e2e::fresh_demo_copy();
    const std::string sound_ini = e2e::read_file(dir + "/SOUND.INI");
    // Its raw number is the last type of the list: the windmill's sails.
    ASSERT_NE(sound_ini.find("count=96\n"), std::string::npos);
    ASSERT_NE(sound_ini.find("\n95=MOLEN,molen.wav,"), std::string::npos);
    const e2e::Run r = e2e::run_rara(dir, "--frames 300 --skip-unseen");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(e2e::count(r.log, "Adding object 95 with type play sample!\n"), 1);
    // Handled in every frame from the first one on, the count-down's too.
    EXPECT_GE(e2e::count(r.log, " with type play sample\n"), 250);
    EXPECT_EQ(r.log.find("Illegal"), std::string::npos);
}
} // namespace
