// The road as a player sees it on the demo stage: a screenshot taken during
// the race shows the road's asphalt texture under the camera, with its
// lane line, flanked by the land's green and the rails.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace
{
struct Rgb
{
    int r, g, b;
};

// The demo stage's vertex colours pass through the 16-bit screen: a few
// units of each channel are lost.
bool near(const unsigned char* bgr, Rgb c)
{
    return std::abs(bgr[2] - c.r) <= 8 && std::abs(bgr[1] - c.g) <= 8 &&
           std::abs(bgr[0] - c.b) <= 8;
}

TEST(Road, TheScreenshotShowsTheRoadInTheLowerHalf)
{
    const std::string keys = e2e::ctrl_f10_keys(300);
    // The dashboard covers the lower right corner: without it all of the
    // lower half is road, rails and land seen from the player's car.
    const std::string dir = e2e::fresh_demo_copy();
    std::string ini = e2e::read_file(dir + "/game.ini");
    const size_t at = ini.find("disable_overlay=0");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 17, "disable_overlay=1");
    std::ofstream(dir + "/game.ini", std::ios::binary) << ini;
    const e2e::Run r = e2e::run_rara(dir, "--frames 60", keys);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_NE(r.log.find("start "), std::string::npos) << "the land range of a road draw is logged";
    const std::string bmp = e2e::read_file(r.dir + "/lvl00_00.bmp");
    ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u);
    // The asphalt texel lit by the road's grey vertex colour; the lane line
    // blends into greys towards the distance.
    const Rgb road{32, 36, 32};
    long on_road = 0, on_scenery = 0;
    // Bottom-up rows: the first 240 are the lower half of the picture.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 640; ++x)
        {
            const auto* p =
                reinterpret_cast<const unsigned char*>(bmp.data()) + 54 + (y * 640 + x) * 3;
            if (near(p, road))
                ++on_road;
            else if ((std::abs(p[0] - p[1]) <= 8 && std::abs(p[1] - p[2]) <= 8) ||
                     (p[1] > p[2] + 20 && p[1] > p[0] + 20) || // the grass
                     (p[2] > p[1] + 60 && p[2] > p[0] + 60))   // the rails' red
                ++on_scenery;
        }
    const long half = 640L * 240L;
    EXPECT_GT(on_road, half * 2 / 5) << "road pixels " << on_road;
    EXPECT_GT(on_road + on_scenery, half * 17 / 20) << "scenery pixels " << on_scenery;
}
} // namespace
