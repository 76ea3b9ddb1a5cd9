// The demo stage's fly-by as a player sees it: the race opens on the grid
// seen from far ahead (the helicopter and the train pass there), the camera
// flies for the path's time, and then settles behind the player's car for
// the count-down.
#include "tests/e2e/e2e_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// Share of the pixels of the picture's lower half that are green: the land.
double green_share_below(const e2e::Screenshot& s)
{
    int n = 0;
    for (int y = s.height / 2; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
        {
            int r, g, b;
            s.rgb(x, y, r, g, b);
            n += g > r + 20 && g > b + 20;
        }
    return static_cast<double>(n) / (s.width * (s.height - s.height / 2));
}

// Screenshots at 1.5 s and, held for a while, at 3.8 s (the fly-by), and at
// 6.5 s (the count-down).
e2e::Run race_start(bool with_paths)
{
    const std::string dir = e2e::fresh_demo_copy(with_paths);
    std::string ini = e2e::read_file(dir + "/game.ini");
    const std::size_t at = ini.find("disable_overlay=0");
    if (at != std::string::npos) ini.replace(at, 17, "disable_overlay=1");
    std::ofstream(dir + "/game.ini", std::ios::binary) << ini;
    const std::string keys =
        e2e::ctrl_f10_keys(1500) + e2e::ctrl_f10_keys(3800, 100) + e2e::ctrl_f10_keys(6500);
    return e2e::run_rara(dir, "--frames 420", keys);
}

// The frame in which the count-down plays its first sample.
long count_down_frame(const std::string& log)
{
    const std::size_t at = log.find("playing strteng.wav");
    if (at == std::string::npos) return -1;
    return e2e::count(log.substr(0, at), "end of handle_game()\n");
}

TEST(Paths, TheFlyByShowsTheGridFromAfarForItsWholeTimeThenSettlesBehindTheCar)
{
    const e2e::Run plain = race_start(false);
    ASSERT_EQ(plain.exit_code, 0) << plain.stderr_text;
    const long behind = car_pixels(plain.dir + "/lvl00_00.bmp");
    ASSERT_GT(behind, 5000); // without paths the race opens behind the car

    const e2e::Run r = race_start(true);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    // The camera waits a second, then flies the path's 3 s and the second
    // the start adds, at 60 frames a second; only then does it glide behind
    // the car and the count-down begin. (Timed by the frame timer's starting
    // 0.1 s, the flight took 40 frames.)
    const long count_down = count_down_frame(r.log);
    EXPECT_GE(count_down, 60 + 240 - 2);
    EXPECT_LT(count_down, 400);
    // Each held screenshot key writes one file a frame: all but the last two
    // are taken in flight, at 1.5 s and 3.8 s; the last one at 6.5 s.
    std::vector<std::string> shots;
    for (int i = 0; i < 20; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/lvl00_%02d.bmp", i);
        if (e2e::read_file(r.dir + name).empty()) break;
        shots.push_back(r.dir + name);
    }
    ASSERT_GE(shots.size(), 6u);
    // High above the grid the land reaches the horizon, where the sky dome
    // comes down to it: the frame's clear (the pale sky blue of a race
    // without fog) shows nowhere, nor black.
    const e2e::Screenshot high = e2e::read_screenshot(shots.front());
    int pale = 0, black = 0;
    for (int y = 0; y < high.height; ++y)
        for (int x = 0; x < high.width; ++x)
        {
            int red, green, blue;
            high.rgb(x, y, red, green, blue);
            pale += red == 200 && green == 200 && blue == 248;
            black += red + green + blue == 0;
        }
    EXPECT_LT(pale, high.width * high.height / 100);
    EXPECT_LT(black, high.width * high.height / 100);
    for (std::size_t i = 0; i + 2 < shots.size(); ++i)
        EXPECT_LT(car_pixels(shots[i]), behind / 50) << "the car far below the camera, shot " << i;
    EXPECT_GT(car_pixels(shots.back()), behind * 7 / 10) << "behind the car for the count-down";
}

// High above the grid at the start of the fly-by the camera looks far over
// the circuit: in every screen mode the land beside the road goes on to the
// horizon. The road and the cars take a part of the view's lower half; the
// rest is land, not the sky picture, the frame's clear or what the loading
// screen left. (The strips beside the road alone left half of it empty.)
TEST(Paths, TheFlyByLooksOverLandUpToTheHorizonInEveryScreenMode)
{
    const char* modes[] = {"0", "1", "2", "5"}; // varno.ini [PROGRAM] RESOLUTION
    constexpr int n = sizeof modes / sizeof modes[0];
    std::vector<std::string> dirs;
    for (const char* m : modes)
    {
        dirs.push_back(e2e::fresh_demo_copy_as(std::string("_") + m, true));
        e2e::replace_in_file(dirs.back() + "/varno.ini", "RESOLUTION=2",
                             std::string("RESOLUTION=") + m);
        e2e::replace_in_file(dirs.back() + "/game.ini", "disable_overlay=0", "disable_overlay=1");
    }
    ASSERT_FALSE(testing::Test::HasFailure());
    std::vector<e2e::Run> runs(n);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back(
            [&, i] {
                runs[i] =
                    e2e::run_rara(dirs[i], "--frames 100 --skip-unseen", e2e::ctrl_f10_keys(1500));
            });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < n; ++i)
    {
        SCOPED_TRACE(std::string("RESOLUTION=") + modes[i]);
        ASSERT_EQ(runs[i].exit_code, 0) << runs[i].stderr_text;
        const e2e::Screenshot high = e2e::read_screenshot(runs[i].dir + "/lvl00_00.bmp");
        ASSERT_TRUE(high.loaded());
        EXPECT_GT(green_share_below(high), 0.6);
    }
}
} // namespace
