// The demo stage's fly-by as a player sees it: the race opens on the grid
// seen from far ahead (the helicopter and the train pass there), and the
// camera then settles behind the player's car for the count-down.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace
{
// The player's car seen from behind fills the lower middle of the view in
// its purple body colour.
long car_pixels(const std::string& path)
{
    const std::string b = e2e::read_file(path);
    if (b.size() < 54) return -1;
    auto i32 = [&](std::size_t at)
    {
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k)
            v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(k)]);
        return static_cast<int>(v);
    };
    const int offset = i32(10), width = i32(18), height = i32(22);
    const int stride = (width * 3 + 3) & ~3;
    long n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto* p =
                reinterpret_cast<const unsigned char*>(b.data()) + offset + y * stride + x * 3;
            const int blue = p[0], green = p[1], red = p[2];
            n += red > 50 && blue > 100 && green < 50 && red < blue;
        }
    return n;
}

// Screenshots at 1.5 s (the fly-by) and at 3.8 s (the count-down).
e2e::Run race_start(bool with_paths)
{
    const std::string dir = e2e::fresh_demo_copy(with_paths);
    std::string ini = e2e::read_file(dir + "/game.ini");
    const std::size_t at = ini.find("disable_overlay=0");
    if (at != std::string::npos) ini.replace(at, 17, "disable_overlay=1");
    std::ofstream(dir + "/game.ini", std::ios::binary) << ini;
    // Each key held for a few frames, so that the game's key poll sees it.
    std::string keys;
    for (int t : {1500, 3800})
        keys += std::to_string(t) + " down CONTROL\n" + std::to_string(t + 10) + " down F10\n" +
                std::to_string(t + 50) + " up F10\n" + std::to_string(t + 60) + " up CONTROL\n";
    return e2e::run_rara(dir, "--frames 240", keys);
}

TEST(Paths, TheFlyByShowsTheGridFromAfarThenSettlesBehindTheCar)
{
    const e2e::Run plain = race_start(false);
    ASSERT_EQ(plain.exit_code, 0) << plain.stderr_text;
    const long behind = car_pixels(plain.dir + "/lvl00_00.bmp");
    ASSERT_GT(behind, 5000); // without paths the race opens behind the car

    const e2e::Run r = race_start(true);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const long flying = car_pixels(r.dir + "/lvl00_00.bmp");
    EXPECT_LT(flying, behind / 50) << "the car far away below the flying camera";
    // High above the grid the land ends before the horizon, below the sky
    // dome's edge: there the frame's clear shows the pale sky blue of a race
    // without fog, neither black nor what earlier frames left.
    const e2e::Screenshot high = e2e::read_screenshot(r.dir + "/lvl00_00.bmp");
    int pale = 0, black = 0;
    for (int y = 0; y < high.height; ++y)
        for (int x = 0; x < high.width; ++x)
        {
            int red, green, blue;
            high.rgb(x, y, red, green, blue);
            pale += red == 200 && green == 200 && blue == 248;
            black += red + green + blue == 0;
        }
    EXPECT_GT(pale, high.width * high.height / 20);
    EXPECT_LT(black, high.width * high.height / 100);
    // Each held screenshot key writes one more file; the last is at 3.8 s.
    std::string last = r.dir + "/lvl00_00.bmp";
    for (int i = 1; i < 10; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/lvl00_%02d.bmp", i);
        if (e2e::read_file(r.dir + name).empty()) break;
        last = r.dir + name;
    }
    EXPECT_GT(car_pixels(last), behind * 7 / 10) << "behind the car for the count-down";
}
} // namespace
