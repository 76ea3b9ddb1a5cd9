// The race's effects as a player sees them: the sky above the road in the
// three colour modes, the radar's marker moving with the car, and the
// particle kinds of the tweak keys.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Shot = e2e::Screenshot;

// The first and the last screenshot of the run.
void read_shots(const std::string& dir, int width, int height, Shot& first, Shot& last)
{
    const std::vector<Shot> shots = e2e::read_screenshots(dir);
    ASSERT_GE(shots.size(), 2u) << "screenshots";
    for (const Shot& s : shots)
    {
        EXPECT_EQ(s.width, width);
        EXPECT_EQ(s.height, height);
    }
    first = shots.front();
    last = shots.back();
}

// Screen mode, size, and the radar's rectangle in it.
struct Mode
{
    const char* resolution;
    int width, height;
    int radar_x, radar_y, radar_side;
};

// The sky covers the top of the screen in every colour mode (the dome with
// the hardware renderer, the scrolling picture of the demo's BACKGROUND 0 on
// the software one); driving moves the radar's marker.
void sky_and_radar(const Mode& m)
{
    const std::string dir = e2e::fresh_demo_copy();
    e2e::replace_in_file(dir + "/varno.ini", "RESOLUTION=2",
                         std::string("RESOLUTION=") + m.resolution);
    // The player's car alone: no other car comes between the camera and the sky.
    for (const char* option : {"Police", "traffic", "opponents"})
        e2e::replace_in_file(dir + "/game.ini", std::string(option) + "=1",
                             std::string(option) + "=0");
    const std::string keys = e2e::ctrl_f10_keys(3000) + "3100 down UP\n" + e2e::ctrl_f10_keys(9000);
    const e2e::Run r = e2e::run_rara(dir, "--frames 560", keys);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(r.log.find("QZ EXCEPTION"), std::string::npos);
    e2e::expect_in_order(r.log, {"init_moving_sky( )\n", "init_radar()\n", "Entry init_clouds\n",
                                 "init_finish_flag()\n", "init_skidmarks()\n", "init_bkg ()\n"});
    Shot before, after;
    read_shots(r.dir, m.width, m.height, before, after);
    ASSERT_FALSE(testing::Test::HasFailure());
    // Above the start light's beam, which spans the road a few metres ahead
    // of the car on the grid.
    EXPECT_GT(before.blue_share(0, 0, m.width * 2 / 3, m.height / 12), 0.6)
        << "sky, with its clouds";
    EXPECT_GT(after.blue_share(0, 0, m.width * 2 / 3, m.height / 12), 0.6)
        << "sky, with its clouds";
    ASSERT_FALSE(testing::Test::HasFailure()) << "mode " << m.resolution;
    const int radar = before.differing(after, m.radar_x, m.radar_y, m.radar_side, m.radar_side);
    EXPECT_GT(radar, 4) << "the marker moved";
}

TEST(EffectsE2e, SkyAboveTheRoadAndTheRadarFollowsTheCarInHardwareMode)
{
    sky_and_radar({"2", 640, 480, 30, 370, 80});
}

TEST(EffectsE2e, SkyAboveTheRoadAndTheRadarFollowsTheCarInSoftwareMode)
{
    sky_and_radar({"5", 320, 200, 15, 145, 40});
}

TEST(EffectsE2e, SkyAboveTheRoadAndTheRadarFollowsTheCarInEightBitMode)
{
    sky_and_radar({"0", 320, 200, 15, 145, 40});
}

// In tweak mode the keys Q, W, E, A and S throw sparks, mail, trash, birds
// and leaves around the car.
TEST(EffectsE2e, TheParticleKeysThrowEveryKindAroundTheCar)
{
    const std::string dir = e2e::fresh_demo_copy();
    e2e::replace_in_file(dir + "/varno.ini", "tweak_mode=0", "tweak_mode=1");
    std::string keys = e2e::ctrl_f10_keys(2400);
    int t = 2500;
    for (const char* k : {"Q", "W", "E", "A", "S"})
    {
        keys +=
            std::to_string(t) + " down " + k + "\n" + std::to_string(t + 20) + " up " + k + "\n";
        t += 40;
    }
    keys += e2e::ctrl_f10_keys(2900);
    const e2e::Run r = e2e::run_rara(dir, "--frames 200", keys);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(r.log.find("QZ EXCEPTION"), std::string::npos);
    Shot before, after;
    read_shots(r.dir, 640, 480, before, after);
    ASSERT_FALSE(testing::Test::HasFailure());
    // Around the car (the race's part of the screen, left of the panels).
    EXPECT_GT(before.differing(after, 100, 150, 370, 330), 5000);
    // Letters are white, leaves green: both appear.
    int white = 0, green = 0;
    for (int y = 150; y < 480; ++y)
        for (int x = 100; x < 470; ++x)
        {
            int r0, g0, b0, r1, g1, b1;
            before.rgb(x, y, r0, g0, b0);
            after.rgb(x, y, r1, g1, b1);
            if (r0 == r1 && g0 == g1 && b0 == b1) continue;
            white += r1 > 220 && g1 > 220 && b1 > 220;
            green += g1 > r1 + 60 && g1 > b1 + 60;
        }
    EXPECT_GT(white, 100) << "mail";
    EXPECT_GT(green, 20) << "leaves";
}
} // namespace
