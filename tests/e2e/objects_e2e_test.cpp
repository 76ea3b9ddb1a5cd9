// The demo road in its textures with the placed objects beside it, as a
// player sees it behind the car at the start in each screen mode: 2 (640 x 480, 16-bit
// hardware path), 5 (320 x 200, 16-bit software atlas) and 0 and 1 (8-bit).
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
struct Picture
{
    int width = 0, height = 0;
    std::string bytes;
    // Bottom-up rows of BGR pixels.
    const unsigned char* at(int x, int y) const
    {
        const int stride = (width * 3 + 3) & ~3;
        return reinterpret_cast<const unsigned char*>(bytes.data()) + 54 + y * stride + x * 3;
    }
};

Picture read_bmp(const std::string& path)
{
    Picture p;
    p.bytes = e2e::read_file(path);
    if (p.bytes.size() < 54) return p;
    auto i32 = [&](int at)
    {
        std::int32_t v = 0;
        for (int k = 3; k >= 0; --k)
            v = (v << 8) | static_cast<unsigned char>(p.bytes[static_cast<std::size_t>(at + k)]);
        return v;
    };
    p.width = i32(18);
    p.height = i32(22);
    return p;
}

void expect_start_view(int mode)
{
    const std::string dir = e2e::fresh_demo_copy();
    e2e::replace_in_file(dir + "/varno.ini", "RESOLUTION=2", "RESOLUTION=" + std::to_string(mode));
    e2e::replace_in_file(dir + "/game.ini", "disable_overlay=0", "disable_overlay=1");
    const std::string keys = e2e::ctrl_f10_keys(300);
    const e2e::Run r = e2e::run_rara(dir, "--frames 40", keys);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const Picture pic = read_bmp(r.dir + "/lvl00_00.bmp");
    const bool low = mode == 0 || mode == 5;
    ASSERT_EQ(pic.width, low ? 320 : 640);
    ASSERT_EQ(pic.height, low ? 200 : 480);
    long key = 0, asphalt = 0, banner = 0, yellow = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
        {
            const unsigned char* p = pic.at(x, y);
            const int b = p[0], g = p[1], red = p[2];
            if (red > 240 && g < 16 && b > 240) ++key;
            if (y < pic.height / 2)
                asphalt += std::abs(red - g) < 12 && std::abs(g - b) < 12 && red < 90;
            else
            {
                banner += red < 24 && g < 24 && b < 24;   // the gantry's black stripes
                yellow += red > 180 && g > 180 && b < 90; // a sign's stripes
            }
        }
    const long half = static_cast<long>(pic.width) * pic.height / 2;
    EXPECT_EQ(key, 0) << "the key colour shows";
    EXPECT_GT(asphalt, half * 2 / 5) << "the road's asphalt texture under the car";
    EXPECT_GT(banner, half / 500) << "the start gantry stands over the road";
    EXPECT_GT(yellow, 0) << "a sign stands beside the road";
    EXPECT_NE(r.log.find("Created ANIM GANTRY with index"), std::string::npos);
    // The two signs share one texture surface on the hardware path.
    if (mode == 2)
    {
        EXPECT_NE(r.log.find("TXTCACHE Adding texture"), std::string::npos);
    }
    EXPECT_NE(r.log.find(mode == 2 ? "drawing normal\n" : "drawing object textured\n"),
              std::string::npos);
}

TEST(Objects, TheStartShowsTheTexturedRoadAndObjectsInMode2)
{
    expect_start_view(2);
}
TEST(Objects, TheStartShowsTheTexturedRoadAndObjectsInMode5)
{
    expect_start_view(5);
}
TEST(Objects, TheStartShowsTheTexturedRoadAndObjectsInMode0)
{
    expect_start_view(0);
}
TEST(Objects, TheStartShowsTheTexturedRoadAndObjectsInMode1)
{
    expect_start_view(1);
}
} // namespace
