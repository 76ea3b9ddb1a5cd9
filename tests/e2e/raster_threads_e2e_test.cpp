// The race drawn by band threads: the game's whole frame (road, cars, smoke,
// the HUD and every 2D blit into the scene's target) is the one-thread picture
// to the bit, and the race does not notice how it was drawn.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct t_outcome
{
    std::string ini, shot[2];
};

t_outcome race(int threads)
{
    // Off the grid with the field, a screenshot in the race, steering into
    // the first bend, a second screenshot held over two frames.
    const std::string keys = "0 down UP\n"
                             "5000 down CONTROL\n5010 down F10\n5050 up F10\n5060 up CONTROL\n"
                             "5500 down LEFT\n5900 up LEFT\n"
                             "6500 down LCONTROL\n6505 down F10\n6530 up F10\n6540 up LCONTROL\n";
    const e2e::Run r =
        e2e::run_rara(e2e::fresh_demo_copy_as(std::to_string(threads)),
                      "--frames 420 --seed 5 --raster-threads " + std::to_string(threads), keys);
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    return {e2e::read_file(r.dir + "/game.ini"),
            {e2e::read_file(r.dir + "/lvl00_00.bmp"), e2e::read_file(r.dir + "/lvl00_01.bmp")}};
}
} // namespace

TEST(RasterThreadsRace, FourThreadsDrawTheOneThreadRace)
{
    const t_outcome one = race(1);
    const t_outcome four = race(4);
    EXPECT_EQ(four.ini, one.ini);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_GT(one.shot[i].size(), 640u * 480u * 3u) << i;
        EXPECT_TRUE(four.shot[i] == one.shot[i]) << "screenshot " << i << " differs";
    }
}
